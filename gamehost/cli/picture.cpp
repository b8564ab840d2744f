/*
 * Draws the course of a game as one SVG text: title, legend, a strength chart with zone bands and
 * event marks, then small maps. Drawing appends markup to one string while each section takes the
 * y where it may begin and returns the y where it ended, so the total height is known only after
 * the body is built. The chart sets the time scale that its clusters, ticks and marks all read, so
 * it must do so before any of them is computed. Free helpers format numbers, escape text, estimate
 * text boxes and thin out lines. The functions at the end offer the same formatting, colours and
 * font to other code.
 */
#include "cli/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

namespace gamehost {

namespace {

constexpr double W = PictureWidth;
// Text is never measured, only estimated from this advance. Title repeats the 0.6 in its own sums,
// so the two must change together.
constexpr double CharWidth = 0.6;  // the advance of a monospaced font, in em
// Svg puts this unescaped into a double-quoted attribute, so it must not contain a double quote.
constexpr const char* Font = "DejaVu Sans Mono, monospace";
// Okabe and Ito's colours, told apart with every common kind of colour blindness; the dashes
// tell the lines apart in grey too.
constexpr const char* NationColours[] = {"#0072B2", "#E69F00", "#009E73", "#CC79A7",
                                         "#56B4E9", "#D55E00", "#F0E442", "#000000"};
// An empty pattern means a solid line. Drawing leaves the dash attribute out for it.
constexpr const char* NationDashes[] = {"", "9 4", "2 3", "9 3 2 3"};
constexpr const char* ContestedColour = "#8C8C8C";
constexpr const char* EmptyColour = "#EEEEEE";
constexpr const char* InkColour = "#222222";
constexpr const char* GridColour = "#E4E4E4";

constexpr double ChartHeight = 220;
constexpr double BandHeight = 14, BandGap = 4;
constexpr double LaneHeight = 15;  // one row of mark labels
constexpr double MapGap = 20, MapMaxHeight = 250;
// What is left after a margin of 20 on both sides and two gaps, split in three. Maps sets columns
// a slot and a gap apart.
constexpr double MapSlot = (W - 40 - 2 * MapGap) / 3;  // three maps to a row
constexpr std::size_t MaxKey = 24;                     // characters of a key shown in a label
constexpr std::size_t MaxZoneName = 16;
// Outcomes are kept even beyond this number. The limit thins out only the other kinds.
constexpr std::size_t MaxMarks = 200;     // distinct keys marked; the rest are counted
constexpr std::size_t MaxLabelParts = 3;  // keys named in one label; the rest are counted

// Coordinates are written in tenths of a pixel, formatted from integers: the Linux and the
// Windows host write the very same file.
std::string Tenths(std::int64_t t) {
  // The sign is taken off first, because -5 / 10 is 0 and would lose it: -5 gives "-0.5". A whole
  // number gets no decimal part, so 120 gives "12".
  const std::int64_t a = t < 0 ? -t : t;
  std::string s = (t < 0 ? "-" : "") + std::to_string(a / 10);
  if (a % 10) s += "." + std::to_string(a % 10);
  return s;
}

// Halves round away from zero: 1.25 becomes 13 and is written as "1.3".
std::int64_t ToTenths(double v) {
  return std::llround(v * 10);
}

std::string Num(double v) {
  return Tenths(ToTenths(v));
}

// The length of the UTF-8 sequence at s[i] if it encodes a character that XML allows, else 0:
// no overlong form, no surrogate, nothing past U+10FFFF, not U+FFFE or U+FFFF, no control
// character but the tab and the line breaks.
std::size_t XmlCharLength(const std::string& s, std::size_t i) {
  // The top bits of the first byte give the length: 110 for two bytes, 1110 for three, 11110 for
  // four. A stray continuation byte matches none of them and yields 0.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
  const std::size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  // Keeps the payload bits of the first byte: the mask is 0x1F for two bytes, 0x0F for three and
  // 0x07 for four.
  std::uint32_t cp = c & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b >> 6) != 2) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by length: the lowest code point that needs that many bytes. A smaller value is an
  // overlong form.
  constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE ||
      cp == 0xFFFF)
    return 0;
  return len;
}

// Text as XML character data: markup escaped, control characters and bytes that are not a
// character XML allows replaced, so that whatever a module or a scenario named, the file parses.
std::string Escape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t len = XmlCharLength(s, i);
    if (len == 0 || c == 0x7F || (len == 1 && c < 0x20)) {
      out += '?';
      ++i;
      continue;
    }
    if (len > 1) {
      out.append(s, i, len);
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&apos;";
    } else {
      out += static_cast<char>(c);
    }
    i += len;
  }
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes, thus one for each character of
// well-formed text.
std::size_t Glyphs(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) >> 6) != 2;
  return n;
}

// Cuts to at most `glyphs` characters, the two dots included: a limit of 16 keeps 14 characters
// and adds "..". The limit must be at least 2, because the subtraction below is unsigned.
std::string Shorten(const std::string& s, std::size_t glyphs) {
  if (Glyphs(s) <= glyphs) return s;
  std::string out;
  std::size_t n = 0;
  for (char c : s) {
    // Only a byte that starts a character can end the loop, so a multi-byte character is kept
    // whole or dropped whole.
    if ((static_cast<unsigned char>(c) >> 6) != 2 && ++n > glyphs - 2) break;
    out += c;
  }
  return out + "..";
}

double TextWidth(const std::string& s, double size) {
  return static_cast<double>(Glyphs(s)) * CharWidth * size;
}

struct Box {
  double x0, y0, x1, y1;
  // Boxes closer than `pad` count as overlapping, and a gap of exactly `pad` does not. The lanes
  // of mark labels pass 8 to keep their words apart.
  bool Overlaps(const Box& o, double pad = 1) const {
    return x0 < o.x1 + pad && o.x0 < x1 + pad && y0 < o.y1 + pad && o.y0 < y1 + pad;
  }
  bool Inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

enum class Anchor { Start, Middle, End };

// The box a line of text covers, from its anchor point on the baseline.
Box TextBox(double x, double y, const std::string& s, double size, Anchor a) {
  const double w = TextWidth(s, size);
  const double x0 = a == Anchor::Start ? x : a == Anchor::Middle ? x - w / 2 : x - w;
  // Takes 0.8 of the size above the baseline and 0.25 below: at size 10 and y 100 the box runs
  // from 92 to 102.5.
  return {x0, y - 0.8 * size, x0 + w, y + 0.25 * size};
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about `parts`, at least 1.
double NiceStep(double span, double parts) {
  // The floor of 1 keeps the step positive for an empty span, so loops that advance by it end.
  const double raw = std::max(span / parts, 1.0);
  double decade = 1;  // by multiplying, not by a logarithm, whose last bit varies by library
  while (decade * 10 <= raw) decade *= 10;
  // Rounds up to the next of 1, 2, 5 or 10 decades. A span of 730 in 5 parts gives 146, so the
  // decade is 100 and the step 200; a raw step of 600 passes 500 and becomes 1000.
  for (double m : {1.0, 2.0, 5.0})
    if (m * decade >= raw) return m * decade;
  return 10 * decade;
}

bool IsOutcome(MissionEvent::Kind kind) {
  return kind == MissionEvent::Kind::Victory || kind == MissionEvent::Kind::Defeat;
}

using Point = std::pair<std::int64_t, std::int64_t>;  // in tenths of a pixel

// Keeps the points that a line through the others would miss by more than `tolerance` tenths
// of a pixel (Douglas and Peucker), in integers: the same points on every platform.
std::vector<Point> Simplify(const std::vector<Point>& p, std::int64_t tolerance) {
  // Without an inner point there is nothing to drop.
  if (p.size() < 3) return p;
  std::vector<bool> keep(p.size(), false);
  keep.front() = keep.back() = true;
  // A stack of index pairs takes the place of recursion. Each split point lies strictly between
  // the ends of its span, so spans shrink and the loop ends.
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, p.size() - 1}};
  while (!spans.empty()) {
    auto [a, b] = spans.back();
    spans.pop_back();
    const std::int64_t dx = p[b].first - p[a].first, dy = p[b].second - p[a].second;
    const std::int64_t length2 = dx * dx + dy * dy;
    // Along one span the distance from the line grows with the cross product (with the
    // distance from the start where the span has no length).
    std::int64_t worst = -1;
    std::size_t at = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      const std::int64_t ex = p[i].first - p[a].first, ey = p[i].second - p[a].second;
      const std::int64_t cross = dx * ey - dy * ex;
      const std::int64_t d = length2 > 0 ? (cross < 0 ? -cross : cross) : ex * ex + ey * ey;
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    // The cross product is the distance times the length of the span, so comparing squares needs
    // no root. On a span from (0,0) to (100,0) with tolerance 3, a point 4 off gives 400 squared =
    // 160000 against 90000 and is kept; one 3 off only equals the limit and is dropped. The
    // squares must fit in 64 bits, so coordinates have to stay at the size of a drawing.
    const bool far = length2 > 0 ? worst * worst > tolerance * tolerance * length2
                                 : worst > tolerance * tolerance;
    if (worst >= 0 && far) {
      keep[at] = true;
      spans.push_back({a, at});
      spans.push_back({at, b});
    }
  }
  std::vector<Point> out;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (keep[i]) out.push_back(p[i]);
  return out;
}

// Holds the state of one picture while it is built. It keeps a reference to the course, which must
// outlive it, and Svg is meant to run once, since the body is appended to and never cleared.
class Drawing {
 public:
  // Builds two inverse tables, so that colours and drawing order follow the nations' numbers and
  // not their position in the course. For nations {7, 2, 5} order_ is {1, 2, 0} and rank_ is {2,
  // 0, 1}.
  explicit Drawing(const Course& c) : c_(c) {
    std::vector<std::size_t> order(c.nations.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&c](std::size_t a, std::size_t b) { return c.nations[a] < c.nations[b]; });
    rank_.resize(c.nations.size());
    for (std::size_t r = 0; r < order.size(); ++r) rank_[order[r]] = r;
    order_ = order;
  }

  // The sections run first and fill out_, because the header needs the final height.
  std::string Svg() {
    double y = Title();
    y = Legend(y + 8);
    // One sample has no course over time to plot, so the chart is skipped. Legend tests the same
    // condition and then leaves out the entries for bands and marks.
    if (c_.samples.size() > 1) y = Chart(y + 6);
    y = Maps(y + 10);
    const double height = std::ceil(y + 12);
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    head += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(W) + "\" height=\"" +
            Num(height) + "\" viewBox=\"0 0 " + Num(W) + " " + Num(height) + "\" font-family=\"" +
            Font + "\" data-module=\"" + Escape(c_.module) + "\">\n";
    head += "<title>" + Escape(c_.scenario + ": " + c_.result) + "</title>\n";
    head += "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
    return head + out_ + "</svg>\n";
  }

 private:
  // Takes an index into the nations, not a nation's number. Callers with a zone holder must rule
  // out negative values first.
  const char* Colour(int nation) const { return NationColours[rank_[nation] % 8]; }
  // Colours repeat after eight places and dashes after four: places 1 and 5 share a dash but
  // differ in colour.
  const char* Dash(int nation) const { return NationDashes[rank_[nation] % 4]; }
  std::string NationName(int nation) const {
    const std::int32_t n = c_.nations[nation];
    return "nation " + std::to_string(n) + (n == c_.localNation ? " (local)" : "");
  }

  // Escapes `s` but writes `attributes` as they are, so callers escape any name in them and begin
  // them with a space. Line and Rect add that space themselves.
  void Text(double x, double y, const std::string& s, double size, Anchor a,
            const std::string& attributes = {}) {
    // In the order of the Anchor enumerators, which index it.
    static const char* const anchors[] = {"start", "middle", "end"};
    out_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + Num(size) + "\"";
    if (a != Anchor::Start)
      out_ += std::string(" text-anchor=\"") + anchors[static_cast<int>(a)] + "\"";
    out_ += attributes + ">" + Escape(s) + "</text>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const std::string& attributes) {
    out_ += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
            Num(y2) + "\" " + attributes + "/>\n";
  }
  void Rect(double x, double y, double w, double h, const std::string& attributes) {
    out_ += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
            Num(h) + "\" " + attributes + "/>\n";
  }

  double Title() {
    // The limit is the number of characters that fit between the margins: each takes 0.6 times the
    // font size, so 10.8 pixels at size 18.
    const std::string name = Shorten(c_.scenario, static_cast<std::size_t>((W - 40) / (0.6 * 18)));
    Text(20, 30, name, 18, Anchor::Start, " font-weight=\"bold\" class=\"title\"");
    std::string sub = "module " + c_.module + ": " + c_.result;
    if (c_.samples.size() == 1) sub += "; no tick played";
    Text(20, 50, Shorten(sub, static_cast<std::size_t>((W - 40) / (0.6 * 12))), 12, Anchor::Start,
         " class=\"result\"");
    return 54;
  }

  // One row after another of swatches and their words.
  double Legend(double top) {
    // A swatch is drawn around its own origin, with y 0 on the baseline, and moved into place by a
    // translate. That way it need not know its row.
    struct Item {
      std::string swatch;  // drawn at (x, baseline) by Place
      std::string text;
    };
    std::vector<Item> items;
    for (std::size_t n : order_) {
      const int i = static_cast<int>(n);
      // A solid line gets no dash attribute at all.
      std::string dash = *Dash(i) ? std::string(" stroke-dasharray=\"") + Dash(i) + "\"" : "";
      // Without a chart a nation is only dots on a map.
      items.push_back(
          {c_.samples.size() > 1
               ? std::string("<line x1=\"0\" y1=\"-4\" x2=\"24\" y2=\"-4\" stroke=\"") + Colour(i) +
                     "\" stroke-width=\"2.5\"" + dash + "/>"
               : std::string("<circle cx=\"12\" cy=\"-4\" r=\"3\" fill=\"") + Colour(i) + "\"/>",
           NationName(i)});
    }
    if (c_.samples.size() > 1) {
      items.push_back({std::string("<rect x=\"4\" y=\"-10\" width=\"16\" height=\"10\" fill=\"") +
                           ContestedColour + "\"/>",
                       "zone contested"});
      items.push_back({std::string("<rect x=\"4\" y=\"-10\" width=\"16\" height=\"10\" fill=\"") +
                           EmptyColour + "\" stroke=\"#BBBBBB\"/>",
                       "zone empty"});
      items.push_back(
          {"<line x1=\"12\" y1=\"-12\" x2=\"12\" y2=\"2\" " + MarkStyle(false, false) + "/>",
           "page"});
      items.push_back(
          {"<line x1=\"12\" y1=\"-12\" x2=\"12\" y2=\"2\" " + MarkStyle(true, false) + "/>",
           "message"});
      items.push_back(
          {"<line x1=\"12\" y1=\"-12\" x2=\"12\" y2=\"2\" " + MarkStyle(false, true) + "/>",
           "outcome"});
    }
    items.push_back({"<circle cx=\"12\" cy=\"-4\" r=\"1.5\" fill=\"#555555\"/>", "unit"});
    items.push_back(
        {"<rect x=\"9\" y=\"-7\" width=\"6\" height=\"6\" fill=\"#FFFFFF\" "
         "stroke=\"#333333\" stroke-width=\"0.8\"/>",
         "building"});
    double x = 20, baseline = top + 12;
    out_ += "<g class=\"legend\">\n";
    for (const Item& item : items) {
      // The swatch takes 28 pixels and the text its estimated width. "zone empty" has 10
      // characters, thus 66 pixels at size 11; the item is 94 wide and the next begins 108 further
      // on.
      const double w = 28 + TextWidth(item.text, 11);
      // An item that would pass the right margin starts a new row, so the height of the legend
      // depends on the number of nations. Chart and Maps move down with the returned y.
      if (x + w > W - 20) {
        x = 20;
        baseline += 17;
      }
      out_ += "<g transform=\"translate(" + Num(x) + "," + Num(baseline) + ")\">" + item.swatch +
              "</g>\n";
      Text(x + 28, baseline, item.text, 11, Anchor::Start);
      x += w + 14;
    }
    out_ += "</g>\n";
    return baseline + 4;
  }

  static std::string MarkStyle(bool message, bool outcome) {
    // An outcome wins over a message, so the first argument has no effect when the second is true.
    if (outcome) return "stroke=\"#000000\" stroke-width=\"2\"";
    return std::string("stroke=\"#444444\" stroke-width=\"1.2\" stroke-dasharray=\"") +
           (message ? "1.5 2.5" : "5 3") + "\"";
  }

  // Strength over game time, the zone bands beneath, the marks through both.
  double Chart(double top) {
    double maxZone = 0;
    for (const Zone& z : c_.zones)
      maxZone = std::max(maxZone, TextWidth(Shorten(z.name, MaxZoneName), 11));
    // Leaves room for the zone names, which end just left of the axis, and at least 76 for the
    // strength figures. A name of 16 characters takes 105.6 pixels and gives 133.6.
    left_ = std::max(76.0, 20 + maxZone + 8);
    right_ = W - 28;
    // Needs at least one sample, which Svg makes sure of.
    t0_ = c_.samples.front().time;
    double t1 = t0_;
    for (const CourseSample& s : c_.samples) t1 = std::max<double>(t1, s.time);
    // An event may come later than the last sample, and the axis has to reach it.
    for (const MissionEvent& e : c_.events) t1 = std::max<double>(t1, e.time);
    // The real end, before the widening below. The time ticks stop here and not in the extra room.
    tLast_ = t1;
    // X divides by the length of the time span, which must not be zero.
    if (t1 <= t0_) t1 = t0_ + 1;
    // A little room after the end, so that the state at the last sample shows in the bands.
    t1_ = t1 + (t1 - t0_) * 0.015;

    // Must come after left_, right_, t0_ and t1_ are set, because clusters form by pixel distance
    // through X. It also sets leftOut_, which is read further down.
    const std::vector<Cluster> clusters = Clusters();
    std::vector<std::vector<Box>> lanes;
    std::vector<std::pair<std::size_t, double>> placed;  // lane and x of each cluster's label
    for (const Cluster& k : clusters) {
      const double w = TextWidth(k.label, 11);
      // The label is centred on its mark but shifted to stay clear of the axis and the picture's
      // right edge. The mark itself stays at k.x, and a short line joins the two later.
      const double x = std::clamp(k.x, left_ + w / 2, W - 4 - w / 2);
      // All boxes share the same height range, so only their horizontal distance decides the
      // overlap.
      const Box box{x - w / 2, 0, x + w / 2, 1};
      // The label goes into the first lane where no label is closer than 8 pixels, and a new lane
      // opens when there is none. The number of lanes then sets how far down the chart begins.
      std::size_t lane = 0;
      while (lane < lanes.size() &&
             std::any_of(lanes[lane].begin(), lanes[lane].end(),
                         [&box](const Box& o) { return o.Overlaps(box, 8); }))
        ++lane;
      if (lane == lanes.size()) lanes.emplace_back();
      lanes[lane].push_back(box);
      // One entry per cluster, in the same order, so that the drawing loop below can use a single
      // index for both.
      placed.push_back({lane, x});
    }
    const double chartTop =
        top + 6 + LaneHeight * static_cast<double>(lanes.size()) + (lanes.empty() ? 0 : 6);
    const double chartBottom = chartTop + ChartHeight;
    const double bandsTop = chartBottom + 14;
    // The last band has no gap after it: three zones take 3 * 18 - 4 = 50 pixels.
    const double bandsBottom =
        c_.zones.empty()
            ? chartBottom
            : bandsTop + static_cast<double>(c_.zones.size()) * (BandHeight + BandGap) - BandGap;

    // Starts at 1 so that yMax is never zero, even when no nation has any strength.
    std::int64_t maxStrength = 1;
    for (const CourseSample& s : c_.samples)
      for (const ArmyTotals& a : s.armies) maxStrength = std::max(maxStrength, a.strength);
    const double yStep = NiceStep(static_cast<double>(maxStrength), 5);
    // Rounds the top up to a whole step: a maximum of 730 has steps of 200 and an axis to 800.
    const double yMax = std::ceil(static_cast<double>(maxStrength) / yStep) * yStep;
    // SVG's y grows downwards, so strength is subtracted from the bottom edge.
    auto Y = [&](double v) { return chartBottom - v / yMax * ChartHeight; };

    // The plot's edges and value ranges go into data attributes, so that a reader of the file can
    // turn pixels back into time and strength.
    out_ += "<g id=\"strength\" data-left=\"" + Num(left_) + "\" data-right=\"" + Num(right_) +
            "\" data-top=\"" + Num(chartTop) + "\" data-bottom=\"" + Num(chartBottom) +
            "\" data-time-from=\"" + Num(t0_) + "\" data-time-to=\"" + Num(t1_) +
            "\" data-strength-to=\"" + Num(yMax) + "\">\n";
    // Grid and axes.
    const double xStep = TimeStep();
    // Begins at the first multiple of the step that is not before t0_: from 30 in steps of 100 the
    // first tick is 100. The small allowance keeps the last tick despite rounding in the repeated
    // sums.
    for (double t = std::ceil(t0_ / xStep) * xStep; t <= tLast_ + 1e-9; t += xStep) {
      Line(X(t), chartTop, X(t), bandsBottom, std::string("stroke=\"") + GridColour + "\"");
      Line(X(t), bandsBottom, X(t), bandsBottom + 4, std::string("stroke=\"") + InkColour + "\"");
      Text(X(t), bandsBottom + 16, Num(t), 11, Anchor::Middle, " class=\"time-tick\"");
    }
    for (double v = 0; v <= yMax + 1e-9; v += yStep) {
      if (v > 0) Line(left_, Y(v), right_, Y(v), std::string("stroke=\"") + GridColour + "\"");
      Line(left_ - 4, Y(v), left_, Y(v), std::string("stroke=\"") + InkColour + "\"");
      Text(left_ - 7, Y(v) + 4, Num(v), 11, Anchor::End, " class=\"strength-tick\"");
    }
    Line(left_, chartTop, left_, chartBottom, std::string("stroke=\"") + InkColour + "\"");
    Line(left_, chartBottom, right_, chartBottom, std::string("stroke=\"") + InkColour + "\"");
    const double middle = (chartTop + chartBottom) / 2;
    Text(16, middle, "strength (sum over living units)", 11, Anchor::Middle,
         " transform=\"rotate(-90 16 " + Num(middle) + ")\" class=\"axis-title\"");
    Text((left_ + right_) / 2, bandsBottom + 34,
         "game time (time units; one tick is " + std::to_string(c_.timePerTick) + ")", 11,
         Anchor::Middle, " class=\"axis-title\"");

    // One line per nation, drawn in the order of their numbers.
    for (std::size_t n : order_) {
      std::vector<Point> points;
      for (const CourseSample& s : c_.samples)
        points.push_back(
            {ToTenths(X(s.time)), ToTenths(Y(static_cast<double>(s.Army(n).strength)))});
      std::string pts;
      // Drops points that lie within 0.3 of a pixel of the simplified line, so a long game does
      // not write one point per sample.
      for (const auto& [px, py] : Simplify(points, 3))
        pts += (pts.empty() ? "" : " ") + Tenths(px) + "," + Tenths(py);
      const int i = static_cast<int>(n);
      out_ += std::string("<polyline class=\"strength\" data-nation=\"") +
              std::to_string(c_.nations[n]) + "\" fill=\"none\" stroke=\"" + Colour(i) +
              "\" stroke-width=\"2\" stroke-linejoin=\"round\"" +
              (*Dash(i) ? std::string(" stroke-dasharray=\"") + Dash(i) + "\"" : "") +
              " points=\"" + pts + "\"/>\n";
    }
    out_ += "</g>\n";

    // Zone bands: runs of one holder, each to the next sample that differs.
    out_ += "<g id=\"zones\">\n";
    for (std::size_t z = 0; z < c_.zones.size(); ++z) {
      const double by = bandsTop + static_cast<double>(z) * (BandHeight + BandGap);
      Text(left_ - 7, by + 11, Shorten(c_.zones[z].name, MaxZoneName), 11, Anchor::End,
           " class=\"zone-name\"");
      std::size_t from = 0;
      // Runs one past the last sample to close the final run, so the bound has to be tested before
      // samples[i] is read. Holders 0, 0, 1, 1 at times 0, 10, 20, 30 give one band from 0 to 20
      // and one from 20 to t1_.
      for (std::size_t i = 1; i <= c_.samples.size(); ++i) {
        const int holder = c_.samples[from].Holder(z);
        if (i < c_.samples.size() && c_.samples[i].Holder(z) == holder) continue;
        const double ta = c_.samples[from].time;
        const double tb = i < c_.samples.size() ? c_.samples[i].time : t1_;
        // A holder of 0 or more is an index into the nations, -1 means nobody, and any other value
        // is contested. The test comes first because only an index may be used for the lookup or
        // for Colour.
        const std::string who = holder >= 0    ? std::to_string(c_.nations[holder])
                                : holder == -1 ? "nobody"
                                               : "contested";
        const char* fill = holder >= 0    ? Colour(holder)
                           : holder == -1 ? EmptyColour
                                          : ContestedColour;
        // The width is held at zero or more, since SVG does not allow a negative one.
        Rect(X(ta), by, std::max(X(tb) - X(ta), 0.0), BandHeight,
             "class=\"band\" data-zone=\"" + Escape(c_.zones[z].name) + "\" data-holder=\"" + who +
                 "\" data-time-from=\"" + Num(ta) + "\" data-time-to=\"" + Num(tb) + "\" fill=\"" +
                 fill + "\"");
        from = i;
      }
    }
    out_ += "</g>\n";

    // Marks: a line through the chart and the bands at each event, its label above.
    out_ += leftOut_ ? "<g id=\"marks\" data-left-out=\"" + std::to_string(leftOut_) + "\">\n"
                     : std::string("<g id=\"marks\">\n");
    for (std::size_t k = 0; k < clusters.size(); ++k) {
      const Cluster& cl = clusters[k];
      const auto [lane, lx] = placed[k];
      // Lane 0 lies next to the chart and higher lanes stack upwards: the baselines are 10, 25 and
      // 40 pixels above its top.
      const double baseline = chartTop - 6 - LaneHeight * static_cast<double>(lane) - 4;
      Line(cl.x, baseline + 3, cl.x, chartTop, "stroke=\"#999999\" stroke-width=\"0.8\"");
      // Joins a label that was shifted sideways to its mark.
      if (std::fabs(lx - cl.x) > 0.5)
        Line(lx, baseline + 3, cl.x, baseline + 3, "stroke=\"#999999\" stroke-width=\"0.8\"");
      // Events of a cluster draw their lines on the same x, one over another, so that each keeps
      // its own kind, key, time and tick in the file.
      for (const MissionEvent* e : cl.events) {
        const bool outcome = IsOutcome(e->kind);
        Line(cl.x, chartTop, cl.x, bandsBottom,
             "class=\"mark\" data-kind=\"" + std::string(EventWord(e->kind)) + "\" data-key=\"" +
                 Escape(e->key) + "\" data-time=\"" + std::to_string(e->time) + "\" data-tick=\"" +
                 std::to_string(e->tick) + "\" " +
                 MarkStyle(e->kind == MissionEvent::Kind::Message, outcome));
      }
      Text(lx, baseline, cl.label, 11, Anchor::Middle,
           std::string(" class=\"mark-label\"") + (cl.outcome ? " font-weight=\"bold\"" : ""));
    }
    out_ += "</g>\n";
    if (leftOut_ > 0)
      Text(left_, bandsBottom + 16,
           std::to_string(leftOut_) + " more distinct pages and messages are not marked (" +
               std::to_string(MaxMarks) + " at most; the timeline table lists them all)",
           11, Anchor::Start, " class=\"marks-left-out\"");
    // The axis title has its baseline at 34 below the bands; this leaves room for its descenders.
    return bandsBottom + 40;
  }

  // A group of events that share one label. Its x is that of its first event, and the pointers
  // lead into the events of the course, which must not change meanwhile.
  struct Cluster {
    double x;
    std::vector<const MissionEvent*> events;
    std::string label;
    bool outcome = false;
  };

  // The first of each kind and key, gathered where they fall on one pixel.
  std::vector<Cluster> Clusters() {
    std::map<std::pair<int, std::string>, std::size_t> seen;  // -> index in firsts
    std::vector<const MissionEvent*> firsts;
    std::vector<int> repeats;
    for (const MissionEvent& e : c_.events) {
      // The map stores the index that the event will have if it is new. A repeat leaves the map
      // alone and finds the index of the first one, whose count then goes up.
      auto [it, fresh] = seen.insert({{static_cast<int>(e.kind), e.key}, firsts.size()});
      if (fresh) {
        firsts.push_back(&e);
        repeats.push_back(1);
      } else {
        ++repeats[it->second];
      }
    }
    std::vector<std::size_t> byTime(firsts.size());
    std::iota(byTime.begin(), byTime.end(), 0);
    // Stable, so events at the same time keep their order in the course, and their labels read the
    // same on every platform.
    std::stable_sort(byTime.begin(), byTime.end(), [&firsts](std::size_t a, std::size_t b) {
      return firsts[a]->time < firsts[b]->time;
    });
    // A drawing of a long game full of distinct keys keeps its size: the outcomes and marks
    // spread evenly over the time, MaxMarks in all, and says how many it left out.
    leftOut_ = 0;
    if (firsts.size() > MaxMarks) {
      std::size_t outcomes = 0;
      for (const MissionEvent* e : firsts) outcomes += IsOutcome(e->kind);
      const std::size_t others = firsts.size() - outcomes;
      // Outcomes are served first and the others share what is left, possibly nothing.
      const std::size_t room = MaxMarks > outcomes ? MaxMarks - outcomes : 0;
      std::vector<std::size_t> kept;
      // With 1000 firsts, 20 of them outcomes, 980 others share 180 places. The one at j = 0 is
      // kept, then the one at j = 6, where 6 * 180 / 980 first reaches 1, and so on to 180;
      // leftOut_ becomes 800. The division is reached only for an event that is not an outcome, so
      // `others` is at least 1 there.
      std::size_t j = 0, taken = 0;
      for (std::size_t i : byTime) {
        if (IsOutcome(firsts[i]->kind)) {
          kept.push_back(i);
          continue;
        }
        // The j-th of the others is kept when it starts a new share of room.
        if (taken < room && j * room / others >= taken) {
          kept.push_back(i);
          ++taken;
        }
        // Counts only the events that are not outcomes, kept or not.
        ++j;
      }
      leftOut_ = firsts.size() - kept.size();
      byTime = std::move(kept);
    }
    std::vector<Cluster> clusters;
    std::vector<std::size_t> parts;  // of each cluster's label
    for (std::size_t i : byTime) {
      const MissionEvent& e = *firsts[i];
      const double x = X(e.time);
      // Distance is measured from the cluster's first event, so close events cannot chain into an
      // ever wider group: at x 100, 101 and 102 the third opens a new one. This relies on the
      // order by time.
      if (clusters.empty() || x - clusters.back().x > 1.5) {
        clusters.push_back({x, {}, {}, false});
        parts.push_back(0);
      }
      Cluster& k = clusters.back();
      k.events.push_back(&e);
      k.outcome = k.outcome || IsOutcome(e.kind);
      // Counts on past the limit, for the "more" text below. The event was already added, so it
      // still gets its line: five keys name three and end in " and 2 more".
      if (++parts.back() > MaxLabelParts) continue;
      std::string part = IsOutcome(e.kind)
                             ? EventWord(e.kind)
                             : std::string(EventWord(e.kind)) + " " + Shorten(e.key, MaxKey);
      // The count covers all events of this kind and key in the whole game, though only the first
      // is marked.
      if (repeats[i] > 1) part += " (x" + std::to_string(repeats[i]) + ")";
      k.label += (k.label.empty() ? "" : ", ") + part;
    }
    for (std::size_t k = 0; k < clusters.size(); ++k)
      if (parts[k] > MaxLabelParts)
        clusters[k].label += " and " + std::to_string(parts[k] - MaxLabelParts) + " more";
    return clusters;
  }

  // Linear from time to pixels. Valid only once Chart has set the four fields, with t1_ above t0_.
  double X(double t) const { return left_ + (t - t0_) / (t1_ - t0_) * (right_ - left_); }

  // Time ticks far enough apart for their labels.
  double TimeStep() const {
    double step = NiceStep(tLast_ - t0_, 10);
    for (;;) {
      // Takes the end of larger magnitude as the widest label.
      const double widest = TextWidth(Num(std::max(std::fabs(tLast_), std::fabs(t0_))), 11);
      if (X(t0_ + step) - X(t0_) >= widest + 12) return step;
      // Goes to the next size up: 1 becomes 2, 2 becomes 5 and 5 becomes 10. The spacing grows
      // with the step, so the loop ends.
      step = NiceStep(step * 1.5, 1);
    }
  }

  // Small maps, three to a row, all at the scale of the largest extent.
  double Maps(double top) {
    if (c_.maps.empty()) return top;
    // Begins inside out, so that the first point taken sets all four edges.
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    auto take = [&](double x, double y, double r) {
      x0 = std::min(x0, x - r);
      y0 = std::min(y0, y - r);
      x1 = std::max(x1, x + r);
      y1 = std::max(y1, y + r);
    };
    for (const Zone& z : c_.zones) take(z.x, z.y, z.radius);
    for (const CourseMap& m : c_.maps)
      for (const CourseMap::Dot& d : m.dots) take(d.x, d.y, 0);
    // Still inside out means there was neither a zone nor a dot. An area of 500 around the origin
    // stands in.
    if (x0 > x1) take(0, 0, 500);
    // The fixed 50 keeps the extent above zero even for a single dot, as the scale divides by it.
    // An extent of 1000 gets a margin of 110 on each side.
    const double margin = std::max(x1 - x0, y1 - y0) * 0.06 + 50;
    x0 -= margin;
    y0 -= margin;
    x1 += margin;
    y1 += margin;
    // The smaller of the two ratios fits the area into the slot both ways, with one scale for both
    // axes.
    const double scale = std::min(MapSlot / (x1 - x0), MapMaxHeight / (y1 - y0));
    const double mw = (x1 - x0) * scale, mh = (y1 - y0) * scale;

    double y = top;
    for (std::size_t i = 0; i < c_.maps.size(); ++i) {
      const std::size_t column = i % 3;
      // A new row starts below the caption, the map and a gap of 16. The first map stays in the
      // row at `top`.
      if (column == 0 && i > 0) y += 18 + mh + 16;
      const double slotX = 20 + static_cast<double>(column) * (MapSlot + MapGap);
      const double bx = slotX + (MapSlot - mw) / 2, by = y + 18;
      DrawMap(c_.maps[i], i, Box{bx, by, bx + mw, by + mh}, x0, y0, scale);
    }
    return y + 18 + mh;
  }

  void DrawMap(const CourseMap& m, std::size_t index, const Box& box, double x0, double y0,
               double scale) {
    auto px = [&](double x) { return box.x0 + (x - x0) * scale; };
    auto py = [&](double y) { return box.y0 + (y - y0) * scale; };
    const std::string caption = m.tick == 0 ? m.caption + ": time " + std::to_string(m.time)
                                            : m.caption + ": after tick " + std::to_string(m.tick) +
                                                  ", time " + std::to_string(m.time);
    out_ += "<g class=\"map\" data-caption=\"" + Escape(m.caption) + "\" data-tick=\"" +
            std::to_string(m.tick) + "\">\n";
    Text(box.x0, box.y0 - 6, caption, 11, Anchor::Start, " class=\"map-caption\"");
    // The index makes the id unique in the document, so that each map is clipped by its own frame.
    const std::string clip = "map" + std::to_string(index);
    out_ += "<clipPath id=\"" + clip + "\"><rect x=\"" + Num(box.x0) + "\" y=\"" + Num(box.y0) +
            "\" width=\"" + Num(box.x1 - box.x0) + "\" height=\"" + Num(box.y1 - box.y0) +
            "\"/></clipPath>\n";
    Rect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0, "fill=\"#FAFAF7\" stroke=\"#888888\"");
    out_ += "<g clip-path=\"url(#" + clip + ")\">\n";
    for (const Zone& z : c_.zones)
      out_ += "<circle cx=\"" + Num(px(z.x)) + "\" cy=\"" + Num(py(z.y)) + "\" r=\"" +
              Num(std::max(z.radius * scale, 1.0)) +
              "\" fill=\"#000000\" fill-opacity=\"0.05\" stroke=\"#666666\" "
              "stroke-dasharray=\"3 2\"/>\n";
    // Units as dots, one per pixel and nation: a path of zero-length strokes per nation.
    std::map<std::pair<int, bool>, std::set<std::pair<int, int>>> cells;
    for (const CourseMap::Dot& d : m.dots)
      cells[{d.nation, d.building}].insert(
          {static_cast<int>(std::lround(px(d.x))), static_cast<int>(std::lround(py(d.y)))});
    for (std::size_t n : order_)
      for (bool building : {false, true}) {
        auto it = cells.find({static_cast<int>(n), building});
        if (it == cells.end()) continue;
        // A unit is a round cap on a stroke of no length; a building a small square, outlined.
        std::string d;
        // The absolute M starts each shape at its own centre. The relative moves then draw a
        // square of 6 pixels around it, or a stroke of no length whose cap shows as a dot.
        for (const auto& [cx, cy] : it->second)
          d += "M" + std::to_string(cx) + " " + std::to_string(cy) +
               (building ? "m-3 -3h6v6h-6z" : "h0");
        const std::string colour = Colour(static_cast<int>(n));
        out_ += std::string("<path class=\"") + (building ? "buildings" : "units") +
                "\" data-nation=\"" + std::to_string(c_.nations[n]) + "\" d=\"" + d + "\" " +
                (building ? "fill=\"" + colour + "\" stroke=\"#333333\" stroke-width=\"0.8\""
                          : "fill=\"none\" stroke=\"" + colour +
                                "\" stroke-width=\"3\" stroke-linecap=\"round\"") +
                "/>\n";
      }
    out_ += "</g>\n";

    // Labels: the scale bar first, then zone names, then groups, each where it hits no other.
    std::vector<Box> taken;
    // A quarter of the map's width in map units, rounded up: a width of 1220 gives 305 and a bar
    // of 500.
    const double barUnits = NiceStep((box.x1 - box.x0) / scale / 4, 1);
    const double barX = box.x0 + 8, barY = box.y1 - 8;
    Line(barX, barY, barX + barUnits * scale, barY, "stroke=\"#444444\" stroke-width=\"1.5\"");
    const std::string barText = Num(barUnits) + " map units";
    Text(barX, barY - 4, barText, 9, Anchor::Start, " class=\"scale\"");
    // The bar and its text are entered before any name, so that later labels keep clear of them.
    taken.push_back(TextBox(barX, barY - 4, barText, 9, Anchor::Start));
    taken.push_back({barX, barY - 2, barX + barUnits * scale, barY + 2});
    const Box inner{box.x0 + 2, box.y0 + 2, box.x1 - 2, box.y1 - 2};
    // Tries the offsets in order and takes the first that lies inside the frame and hits nothing
    // placed so far. If none fits, the label is left out and takes no space. Whoever comes first
    // therefore wins, which is why zones go before groups.
    auto place = [&](double x, double y, const std::string& s, double size,
                     const std::vector<std::tuple<double, double, Anchor>>& tries,
                     const std::string& attributes) {
      for (const auto& [dx, dy, a] : tries) {
        const Box b = TextBox(x + dx, y + dy, s, size, a);
        if (!b.Inside(inner)) continue;
        if (std::any_of(taken.begin(), taken.end(), [&b](const Box& o) { return o.Overlaps(b); }))
          continue;
        taken.push_back(b);
        Text(x + dx, y + dy, s, size, a, attributes);
        return;
      }
    };
    // paint-order puts the white outline beneath the letters, so names stay readable over dots and
    // circles.
    const std::string halo = " stroke=\"#FFFFFF\" stroke-width=\"3\" paint-order=\"stroke\"";
    for (const Zone& z : c_.zones) {
      const double r = std::max(z.radius * scale, 1.0);
      // In order of preference: above the circle, below it, to its right, to its left, and last in
      // its centre.
      place(px(z.x), py(z.y), Shorten(z.name, MaxZoneName), 10,
            {{0, -r - 3, Anchor::Middle},
             {0, r + 10, Anchor::Middle},
             {r + 3, 4, Anchor::Start},
             {-r - 3, 4, Anchor::End},
             {0, 4, Anchor::Middle}},
            " class=\"zone-label\" font-weight=\"bold\" fill=\"#555555\"" + halo);
    }
    for (const CourseMap::GroupLabel& g : m.groups) {
      // Six heights with two sides each, nearest the group's own line first and the right side
      // before the left.
      std::vector<std::tuple<double, double, Anchor>> tries;
      for (double dy : {4.0, -8.0, 16.0, -20.0, 28.0, -32.0})
        for (Anchor a : {Anchor::Start, Anchor::End})
          tries.push_back({a == Anchor::Start ? 6 : -6, dy, a});
      place(px(g.x), py(g.y), Shorten(g.name, MaxZoneName), 10, tries,
            " class=\"group-label\" fill=\"" + std::string(InkColour) + "\"" + halo +
                " data-group=\"" + Escape(g.name) + "\"");
    }
    out_ += "</g>\n";
  }

  const Course& c_;
  std::size_t leftOut_ = 0;         // distinct keys not marked
  std::vector<std::size_t> rank_;   // by nation index: its place in number order
  std::vector<std::size_t> order_;  // nation indices in number order
  // The markup of the body, without the header and the closing tag that Svg adds.
  std::string out_;
  // The chart's horizontal edges and time range, set by Chart and read by X and TimeStep.
  double left_ = 0, right_ = 0, t0_ = 0, t1_ = 1, tLast_ = 0;
};

}  // namespace

// Each call builds a new Drawing, so no state passes from one picture to the next.
std::string PictureSvg(const Course& course) {
  return Drawing(course).Svg();
}

std::string SvgEscaped(const std::string& text) {
  return Escape(text);
}

std::string SvgNumber(double v) {
  return Num(v);
}

// Matches the picture when `i` is the nation's place in number order, not its index in the course.
// Index 9 wraps round to colour 1.
const char* SeriesColour(std::size_t i) {
  return NationColours[i % std::size(NationColours)];
}

// May return an empty string, which stands for a solid line.
const char* SeriesDash(std::size_t i) {
  return NationDashes[i % std::size(NationDashes)];
}

const char* PictureFont() {
  return Font;
}

}  // namespace gamehost
