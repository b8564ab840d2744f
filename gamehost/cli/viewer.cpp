#include "cli/viewer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "boundary/escape.h"
#include "cli/runner.h"
#include "game/output_file.h"

namespace gamehost {

extern const char ViewerTemplate[];  // cli/viewer/viewer.html, built in

namespace {

// Where the template takes the run's data, inside its <script type="application/json">.
constexpr std::string_view DataMark = "{{RUN}}";

// The length of the UTF-8 sequence at s[i], or 0 when it is not one: overlong forms, surrogates
// and code points past U+10FFFF are not.
std::size_t Utf8Length(std::string_view s, std::size_t i, std::uint32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = byte(0);
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  code = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(k) >> 6) != 2) return 0;
    code = (code << 6) | (byte(k) & 0x3F);
  }
  constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

void AppendJsonString(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  const auto escape = [&out](std::uint32_t code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 0xF];
  };
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t code = 0;
    const std::size_t len = Utf8Length(s, i, code);
    if (len == 0) {
      escape(0xFFFD);
      ++i;
      continue;
    }
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code < 0x20 || code == '<' || code == '>' || code == '&' || code == 0x2028 ||
               code == 0x2029) {
      escape(code);
    } else {
      out.append(s, i, len);
    }
    i += len;
  }
  out += '"';
}

// v in decimal at at, which has room for 20 characters; the end. Nearly all numbers of a page
// are differences of a single digit.
inline char* Decimal(char* at, std::int64_t v) {
  if (v >= 0 && v < 10) {
    *at = static_cast<char>('0' + v);
    return at + 1;
  }
  if (v < 0 && v > -10) {
    at[0] = '-';
    at[1] = static_cast<char>('0' - v);
    return at + 2;
  }
  return std::to_chars(at, at + 20, v).ptr;
}

// Numbers, strings and arrays of them, written as JSON at the end of out.
class Json {
 public:
  explicit Json(std::string& out) : out_(out) {}
  Json& Null() {
    Comma();
    out_ += "null";
    return *this;
  }
  Json& Key(std::string_view key) {
    Comma();
    AppendJsonString(out_, key);
    out_ += ':';
    first_ = true;
    return *this;
  }
  Json& Num(std::int64_t v) {
    Comma();
    char digits[24];
    out_.append(digits, static_cast<std::size_t>(Decimal(digits, v) - digits));
    return *this;
  }
  Json& Str(std::string_view s) {
    Comma();
    AppendJsonString(out_, s);
    return *this;
  }
  Json& Open(char bracket) {
    Comma();
    out_ += bracket;
    first_ = true;
    return *this;
  }
  Json& Close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  // An array of n numbers, value(i) each: written through a buffer, as most of a page is these.
  template <typename Value>
  Json& Numbers(std::size_t n, Value value) {
    Open('[');
    char buffer[4096];
    char* at = buffer;
    for (std::size_t i = 0; i < n; ++i) {
      if (at > buffer + sizeof buffer - 24) {
        out_.append(buffer, static_cast<std::size_t>(at - buffer));
        at = buffer;
      }
      if (i > 0) *at++ = ',';
      at = Decimal(at, static_cast<std::int64_t>(value(i)));
    }
    out_.append(buffer, static_cast<std::size_t>(at - buffer));
    return Close(']');
  }

 private:
  void Comma() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string& out_;
  bool first_ = true;
};

// The units on the map at one sample, compactly: ids as differences from the one before,
// nations as runs (nation, count), places as the way each unit went since the sample before
// (from 0,0 for a unit not on the map then), and the positions in the list of the buildings.
// Units are in the order of their ids in both samples. ways is room for the ways, kept from
// frame to frame.
void WriteFrame(Json& j, const CourseSample& s, const CourseSample* before,
                std::vector<std::pair<std::int64_t, std::int64_t>>& ways) {
  const std::vector<CourseSample::MapUnit>& units = s.units;
  j.Open('{').Key("id").Numbers(units.size(), [&units](std::size_t i) {
    return units[i].id - (i > 0 ? units[i - 1].id : 0);
  });
  j.Key("n").Open('[');
  for (std::size_t i = 0; i < s.units.size();) {
    std::size_t k = i;
    while (k < s.units.size() && s.units[k].nation == s.units[i].nation) ++k;
    j.Num(s.units[i].nation).Num(static_cast<std::int64_t>(k - i));
    i = k;
  }
  // The way of each unit since the sample before, or its place.
  ways.resize(units.size());
  const std::vector<CourseSample::MapUnit> none;
  const std::vector<CourseSample::MapUnit>& earlier = before ? before->units : none;
  // Mostly the same units as before: the one at k is then the unit itself.
  const CourseSample::MapUnit* k = earlier.data();
  const CourseSample::MapUnit* const end = k + earlier.size();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const CourseSample::MapUnit& u = units[i];
    while (k != end && k->id < u.id) ++k;
    if (k != end && k->id == u.id)
      ways[i] = {std::int64_t{u.x} - k->x, std::int64_t{u.y} - k->y};
    else
      ways[i] = {u.x, u.y};
  }
  j.Close(']').Key("x").Numbers(units.size(), [&](std::size_t i) { return ways[i].first; });
  j.Key("y").Numbers(units.size(), [&](std::size_t i) { return ways[i].second; });
  j.Key("b").Open('[');
  for (std::size_t i = 0; i < s.units.size(); ++i)
    if (s.units[i].building) j.Num(static_cast<std::int64_t>(i));
  j.Close(']').Key("g").Open('[');
  for (const CourseSample::GroupPlace& g : s.groupPlaces)
    if (g.shown)
      j.Open('[').Num(g.x).Num(g.y).Close(']');
    else
      j.Null();
  j.Close(']').Close('}');
}

void AppendRunJson(std::string& out, const Course& c) {
  Json j(out);
  j.Open('{');
  j.Key("version").Str(Version);
  j.Key("module").Str(c.module);
  j.Key("scenario").Str(c.scenario);
  j.Key("result").Str(c.result);
  j.Key("outcome").Str(c.resultKind);
  j.Key("resultTick").Num(c.resultTick);
  j.Key("resultTime").Num(c.resultTime);
  j.Key("localNation").Num(c.localNation);
  j.Key("nations").Open('[');
  for (std::int32_t n : c.nations) j.Num(n);
  j.Close(']').Key("zones").Open('[');
  for (const Zone& z : c.zones)
    j.Open('{')
        .Key("name")
        .Str(z.name)
        .Key("x")
        .Num(z.x)
        .Key("y")
        .Num(z.y)
        .Key("r")
        .Num(z.radius)
        .Close('}');
  j.Close(']').Key("groups").Open('[');
  for (const std::string& g : c.groups) j.Str(g);
  j.Close(']');

  j.Key("ticks").Open('[');
  for (const CourseSample& s : c.samples) j.Num(s.tick);
  j.Close(']').Key("times").Open('[');
  for (const CourseSample& s : c.samples) j.Num(s.time);
  // Strength and units by nation index, and each zone's holder: a nation index, -1 for nobody,
  // -2 for more than one nation.
  j.Close(']').Key("strength").Open('[');
  for (const CourseSample& s : c.samples) {
    j.Open('[');
    for (std::size_t n = 0; n < c.nations.size(); ++n) j.Num(s.Army(n).strength);
    j.Close(']');
  }
  j.Close(']').Key("holders").Open('[');
  for (const CourseSample& s : c.samples) {
    j.Open('[');
    for (std::size_t z = 0; z < c.zones.size(); ++z) j.Num(s.Holder(z));
    j.Close(']');
  }
  j.Close(']').Key("frames").Open('[');
  std::vector<std::pair<std::int64_t, std::int64_t>> ways;
  for (std::size_t i = 0; i < c.samples.size(); ++i)
    WriteFrame(j, c.samples[i], i > 0 ? &c.samples[i - 1] : nullptr, ways);
  j.Close(']');

  j.Key("events").Open('[');
  for (const MissionEvent& e : c.events)
    j.Open('[').Num(e.tick).Num(e.time).Str(EventWord(e.kind)).Str(e.key).Close(']');
  j.Close(']');

  // The module's cost: the time of the call in each sample's tick (-1: not timed), and the ten
  // slowest of them.
  j.Key("cost").Open('[');
  std::vector<std::size_t> timed;
  for (const CourseSample& s : c.samples) {
    j.Num(s.callNanos);
    if (s.callNanos >= 0) timed.push_back(static_cast<std::size_t>(&s - c.samples.data()));
  }
  const std::size_t top = std::min<std::size_t>(10, timed.size());
  const auto slower = [&c](std::size_t a, std::size_t b) {
    return c.samples[a].callNanos != c.samples[b].callNanos
               ? c.samples[a].callNanos > c.samples[b].callNanos
               : a < b;
  };
  std::partial_sort(timed.begin(), timed.begin() + static_cast<std::ptrdiff_t>(top), timed.end(),
                    slower);
  j.Close(']').Key("slowest").Open('[');
  for (std::size_t i = 0; i < top; ++i)
    j.Open('[').Num(c.samples[timed[i]].tick).Num(c.samples[timed[i]].callNanos).Close(']');
  j.Close(']').Close('}');
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

std::string ViewerHtml(const Course& course) {
  const std::string_view page = ViewerTemplate;
  const std::size_t at = page.find(DataMark);
  // Grown once, not doubled: some 20 bytes for a unit in a sample.
  std::size_t guess = page.size() + 4096;
  for (const CourseSample& s : course.samples) guess += 64 + 20 * s.units.size();
  std::string out;
  out.reserve(guess);
  out.append(page.substr(0, at));
  AppendRunJson(out, course);
  out.append(page.substr(at + DataMark.size()));
  return out;
}

bool ClaimViewerFile(const std::string& path, RunFiles& files, std::string& error) {
  if (!files.AddOutput(path, "the page", error)) return false;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (access(folder.string().c_str(), W_OK) == 0) return true;
  error = Escaped(path) + ": cannot create the file (" + std::strerror(errno) + ")";
  return false;
}

}  // namespace gamehost
