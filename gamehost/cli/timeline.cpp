#include "cli/timeline.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace gamehost {

namespace {

// A field with a comma, a quote or a line break is quoted, its quotes doubled. A text that a
// spreadsheet would take for a formula (it starts with =, +, -, @, a tab or a carriage return)
// is quoted too, with a single quote put before it, so that it stays text.
void Field(std::string& line, const std::string& text, bool number = false) {
  if (!line.empty()) line += ',';
  const bool formula = !number && !text.empty() &&
                       std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) {
    line += text;
    return;
  }
  line += '"';
  if (formula) line += '\'';
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

void Field(std::string& line, long long v) {
  Field(line, std::to_string(v), true);
}

}  // namespace

void AppendCsvField(std::string& line, const std::string& text) {
  Field(line, text);
}

std::string TimelineCsv(const Course& c) {
  // Nations in number order, whatever the order they were first seen in.
  std::vector<std::size_t> order(c.nations.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&c](std::size_t a, std::size_t b) { return c.nations[a] < c.nations[b]; });

  std::string text, line;
  for (const char* name : {"tick", "time", "kind", "key"}) Field(line, name);
  for (std::size_t n : order) {
    Field(line, "nation " + std::to_string(c.nations[n]) + " units");
    Field(line, "nation " + std::to_string(c.nations[n]) + " strength");
  }
  for (const std::string& g : c.groups) Field(line, "group " + g);
  for (const Zone& z : c.zones)
    for (std::size_t n : order)
      Field(line, "zone " + z.name + " nation " + std::to_string(c.nations[n]));
  Field(line, "triggers set");
  text += line + "\n";

  auto figures = [&](const CourseSample& s) {
    for (std::size_t n : order) {
      Field(line, s.Army(n).units);
      Field(line, s.Army(n).strength);
    }
    for (std::int32_t count : s.groups) Field(line, count);
    for (std::size_t z = 0; z < c.zones.size(); ++z)
      for (std::size_t n : order) Field(line, s.InZone(z, n));
    std::string set;
    for (std::uint8_t t : s.triggers) set += (set.empty() ? "" : " ") + std::to_string(t);
    Field(line, set);
    text += line + "\n";
  };
  // An event happens during its tick, the sample is taken after it: the events of a tick come
  // before its sample. Their figures are left empty: the table has the samples' figures only.
  const std::size_t figureColumns =
      2 * order.size() + c.groups.size() + c.zones.size() * order.size() + 1;
  std::size_t e = 0;
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const CourseSample& s = c.samples[i];
    const bool last = i + 1 == c.samples.size();
    for (; e < c.events.size() && (last || c.events[e].tick <= s.tick); ++e) {
      const MissionEvent& ev = c.events[e];
      line.clear();
      Field(line, ev.tick);
      Field(line, ev.time);
      Field(line, EventWord(ev.kind));
      Field(line, ev.key);
      text += line + std::string(figureColumns, ',') + "\n";
    }
    line.clear();
    Field(line, s.tick);
    Field(line, s.time);
    Field(line, "sample");
    Field(line, "");
    figures(s);
  }
  line.clear();
  Field(line, c.resultTick);
  Field(line, c.resultTime);
  Field(line, "result");
  Field(line, c.resultKind);
  figures(c.samples.back());
  return text;
}

}  // namespace gamehost
