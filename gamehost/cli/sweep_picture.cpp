/*
 * Sums the games of a sweep into victory tallies and draws these as an SVG text. The constructor
 * does all the counting, by the values of the first two cell keys; Svg then chooses between lines
 * and a heat map by how many values of the second key occur. The drawing methods append their
 * elements to one shared string and hand back the y they have reached, so each part starts below
 * the one before. The svg element's head needs the final height and is therefore built last and
 * put in front.
 */
#include "cli/sweep_picture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "cli/picture.h"

namespace gamehost {

namespace {

constexpr double W = PictureWidth;
constexpr double Left = 80, Right = W - 30, ChartHeight = 260;
constexpr const char* InkColour = "#222222";
constexpr const char* GridColour = "#E4E4E4";

// Every game counts in games, whatever its outcome, so crashes, hangs and errors lower the rate
// just as defeats do.
struct Tally {
  std::int64_t victories = 0, games = 0;
};

class SweepDrawing {
 public:
  SweepDrawing(const SweepIdentity& id, const std::vector<SweepGame>& games) : id_(id) {
    const std::vector<std::size_t> keys = id.grid.CellKeys();
    if (keys.size() > 0) x_ = static_cast<int>(keys[0]);
    if (keys.size() > 1) s_ = static_cast<int>(keys[1]);
    others_ = keys.size() > 2;
    for (const SweepGame& g : games) {
      const std::vector<std::int64_t> v = id.grid.Values(g.index);
      // Without a cell key to read, the value is 0 for every game: a sweep over world.seed alone
      // ends up in the single tally {0, 0}.
      const std::int64_t x = x_ >= 0 ? v[static_cast<std::size_t>(x_)] : 0;
      const std::int64_t s = s_ >= 0 ? v[static_cast<std::size_t>(s_)] : 0;
      Tally& t = tally_[{s, x}];
      ++t.games;
      t.victories += g.outcome == SweepGame::Outcome::Victory;
      xs_.insert(x);
      series_.insert(s);
      ++games_;
    }
  }

  std::string Svg() {
    double y = Title();
    // Counts the values found among the games, not those the grid lists, so a part of a sweep may
    // be drawn as lines where the whole gives a heat map.
    const bool heat = s_ >= 0 && series_.size() > MaxSweepLines;
    y = heat ? HeatMap(y + 16) : Lines(y + 8);
    const double height = std::ceil(y + 12);
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    head += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + SvgNumber(W) + "\" height=\"" +
            SvgNumber(height) + "\" viewBox=\"0 0 " + SvgNumber(W) + " " + SvgNumber(height) +
            "\" font-family=\"" + PictureFont() + "\" data-module=\"" + SvgEscaped(id_.module) +
            "\" data-kind=\"" + (heat ? "heat-map" : "lines") + "\">\n";
    head +=
        "<title>" + SvgEscaped("sweep of " + id_.scenario + ": " + id_.grid.Spec()) + "</title>\n";
    head += "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
    return head + out_ + "</svg>\n";
  }

 private:
  // Only a reference: the identity must outlive the drawing.
  const SweepIdentity& id_;
  int x_ = -1, s_ = -1;  // key indices; -1: none
  bool others_ = false;
  // A pair that no game was played for has no entry, so a tally found here has at least one game
  // and the rate's division is sound.
  std::map<std::pair<std::int64_t, std::int64_t>, Tally> tally_;  // by series value, x value
  std::set<std::int64_t> xs_, series_;
  std::int64_t games_ = 0;
  std::string out_;

  std::string KeyName(int k) const {
    return k < 0 ? std::string() : id_.grid.keys[static_cast<std::size_t>(k)].key;
  }

  // Escapes s but writes attributes as they are: a caller must pass finished markup with a leading
  // space, and escape any foreign text in it.
  void Text(double x, double y, const std::string& s, double size, const char* anchor,
            const std::string& attributes = {}) {
    out_ += "<text x=\"" + SvgNumber(x) + "\" y=\"" + SvgNumber(y) + "\" font-size=\"" +
            SvgNumber(size) + "\"" +
            (std::string(anchor) == "start" ? "" : std::string(" text-anchor=\"") + anchor + "\"") +
            attributes + ">" + SvgEscaped(s) + "</text>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const std::string& attributes) {
    out_ += "<line x1=\"" + SvgNumber(x1) + "\" y1=\"" + SvgNumber(y1) + "\" x2=\"" +
            SvgNumber(x2) + "\" y2=\"" + SvgNumber(y2) + "\" " + attributes + "/>\n";
  }

  double Title() {
    Text(20, 30, "sweep of " + id_.scenario, 18, "start", " font-weight=\"bold\" class=\"title\"");
    std::string sub =
        "module " + id_.module + ": " + std::to_string(games_) + " games, " + id_.grid.Spec();
    Text(20, 50, sub, 12, "start", " class=\"result\"");
    return 54;
  }

  // Where value v of the first key stands across the chart.
  double XOf(std::int64_t v) const {
    // Needs at least one x value; the callers meet this by calling it while looping over xs_.
    // Places go by value, not by rank: with 0, 1 and 4, the 1 stands a quarter of the way across.
    // A single value goes to the middle, which also avoids dividing by zero.
    const double lo = static_cast<double>(*xs_.begin()), hi = static_cast<double>(*xs_.rbegin());
    if (hi == lo) return (Left + Right) / 2;
    return Left + (static_cast<double>(v) - lo) / (hi - lo) * (Right - Left);
  }

  double Lines(double top) {
    // The legend: one swatch a line, when there are lines to tell apart.
    double y = top + 12;
    std::size_t i = 0;
    if (s_ >= 0) {
      double x = 20;
      for (std::int64_t s : series_) {
        const std::string label = KeyName(s_) + " = " + std::to_string(s);
        // An estimate, as no font is measured here: 0.6 of the font size for each byte of the
        // label, plus the swatch and gaps. A label of 20 bytes takes 34 + 132 + 16 = 182.
        const double width = 34 + 0.6 * 11 * static_cast<double>(label.size()) + 16;
        if (x + width > W - 20) x = 20, y += 16;
        Line(x, y - 4, x + 24, y - 4, Stroke(i));
        Text(x + 30, y, label, 11, "start", " class=\"legend\"");
        x += width;
        ++i;
      }
      y += 10;
    }
    const double chartTop = y + 6, bottom = chartTop + ChartHeight;
    // y grows downwards in SVG, so a rate of 1 lands on chartTop and a rate of 0 on bottom.
    auto yOf = [&](double rate) { return bottom - rate * ChartHeight; };
    for (int p = 0; p <= 100; p += 25) {
      Line(Left, yOf(p / 100.0), Right, yOf(p / 100.0),
           std::string("stroke=\"") + GridColour + "\" stroke-width=\"1\"");
      Text(Left - 6, yOf(p / 100.0) + 4, std::to_string(p) + "%", 10, "end",
           " class=\"axis\" fill=\"" + std::string(InkColour) + "\"");
    }
    // Ticks of the first key: every value while they fit, else every n-th.
    const std::size_t fit = static_cast<std::size_t>((Right - Left) / 48) + 1;
    // Division rounded up, so that the labels never outnumber fit: with room for 10 and 25 values
    // it is 34 / 10 = 3, and every third value is labelled.
    const std::size_t every = (xs_.size() + fit - 1) / fit;
    std::size_t k = 0;
    for (std::int64_t v : xs_)
      if (k++ % every == 0)
        Text(XOf(v), bottom + 14, x_ >= 0 ? std::to_string(v) : "all games", 10, "middle",
             " class=\"axis\"");
    Text((Left + Right) / 2, bottom + 32,
         x_ >= 0 ? KeyName(x_) + (others_ ? " (further keys summed over)" : "")
                 : "every game together",
         12, "middle", " class=\"axis-title\"");
    Text(20, chartTop + ChartHeight / 2, "victory rate", 12, "middle",
         " class=\"axis-title\" transform=\"rotate(-90 20 " +
             SvgNumber(chartTop + ChartHeight / 2) + ")\"");

    // Starts again at 0 and walks series_ in the legend's order, which is what makes each line's
    // colour and dash match its swatch.
    i = 0;
    for (std::int64_t s : series_) {
      std::string band, upper, lower, line, dots;
      for (std::int64_t x : xs_) {
        const auto it = tally_.find({s, x});
        // The point is left out, and the line and band run straight on to the next x that has
        // games.
        if (it == tally_.end()) continue;
        double low = 0, high = 1;
        WilsonInterval(it->second.victories, it->second.games, low, high);
        const double rate =
            static_cast<double>(it->second.victories) / static_cast<double>(it->second.games);
        // The upper edge is built left to right and the lower one right to left, by putting each
        // new point in front. Joined, they go once round the band: for x values 1, 2, 3 the path
        // visits 1, 2, 3 above, then 3, 2, 1 below, and Z closes it.
        upper += (upper.empty() ? "M" : "L") + SvgNumber(XOf(x)) + " " + SvgNumber(yOf(high));
        lower = "L" + SvgNumber(XOf(x)) + " " + SvgNumber(yOf(low)) + lower;
        line += (line.empty() ? "M" : "L") + SvgNumber(XOf(x)) + " " + SvgNumber(yOf(rate));
        dots += "<circle cx=\"" + SvgNumber(XOf(x)) + "\" cy=\"" + SvgNumber(yOf(rate)) +
                "\" r=\"3\" fill=\"" + SeriesColour(i) + "\" data-x=\"" + std::to_string(x) +
                "\" data-rate=\"" + SvgNumber(rate * 100) + "\" data-low=\"" +
                SvgNumber(low * 100) + "\" data-high=\"" + SvgNumber(high * 100) + "\"/>\n";
      }
      const std::string data = s_ >= 0 ? " data-series=\"" + std::to_string(s) + "\"" : "";
      // A lone point's band is a stroke, which a path of one point would not show.
      out_ += "<path class=\"interval\"" + data + " d=\"" + upper + lower + "Z\" fill=\"" +
              SeriesColour(i) + "\" fill-opacity=\"0.18\" stroke=\"" + SeriesColour(i) +
              "\" stroke-opacity=\"0.3\" stroke-width=\"" + (xs_.size() == 1 ? "6" : "0.5") +
              "\"/>\n";
      out_ +=
          "<path class=\"rate\"" + data + " d=\"" + line + "\" fill=\"none\" " + Stroke(i) + "/>\n";
      out_ += "<g class=\"points\"" + data + ">\n" + dots + "</g>\n";
      ++i;
    }
    return bottom + 36;
  }

  static std::string Stroke(std::size_t i) {
    const std::string dash =
        *SeriesDash(i) ? std::string(" stroke-dasharray=\"") + SeriesDash(i) + "\"" : std::string();
    return std::string("stroke=\"") + SeriesColour(i) + "\" stroke-width=\"2\"" + dash;
  }

  // The rate from white (0%) to the picture's first colour (100%).
  static std::string Shade(double rate) {
    // The rate must lie in 0..1, or the digits would index outside Hex. At 0.5 the channels are
    // 127.5, 184.5 and 216.5, rounded to 128, 185 and 217: #80B9D9.
    const int from[3] = {0xFF, 0xFF, 0xFF}, to[3] = {0x00, 0x72, 0xB2};
    static const char Hex[] = "0123456789ABCDEF";
    std::string out = "#";
    for (int c = 0; c < 3; ++c) {
      const long v = std::lround(from[c] + (to[c] - from[c]) * rate);
      out += Hex[v >> 4];
      out += Hex[v & 15];
    }
    return out;
  }

  double HeatMap(double top) {
    const double cellW = (Right - Left) / static_cast<double>(xs_.size());
    // The rows share a height of 360 within limits: 7 rows get 22 each, 30 rows get 12, and 200
    // rows get the least, 4, which makes the map 800 high.
    const double cellH = std::max(4.0, std::min(22.0, 360.0 / static_cast<double>(series_.size())));
    const double bottom = top + cellH * static_cast<double>(series_.size());
    std::size_t row = 0;
    // Keeps row labels at least 12 apart: each row is labelled at a height of 22, every third at
    // 4.
    const std::size_t every = static_cast<std::size_t>(std::ceil(12 / cellH));
    // Walks the values backwards so that the greatest is on top and the axis rises upwards.
    for (auto s = series_.rbegin(); s != series_.rend(); ++s, ++row) {
      const double y = top + cellH * static_cast<double>(row);
      if (row % every == 0)
        Text(Left - 6, y + cellH / 2 + 4, std::to_string(*s), 10, "end", " class=\"axis\"");
      std::size_t col = 0;
      for (std::int64_t x : xs_) {
        // col advances before the check for a missing tally, so a gap keeps its column and later
        // cells stay in place.
        const double cx = Left + cellW * static_cast<double>(col++);
        const auto it = tally_.find({*s, x});
        if (it == tally_.end()) continue;
        const double rate =
            static_cast<double>(it->second.victories) / static_cast<double>(it->second.games);
        out_ += "<rect class=\"cell\" x=\"" + SvgNumber(cx) + "\" y=\"" + SvgNumber(y) +
                "\" width=\"" + SvgNumber(cellW) + "\" height=\"" + SvgNumber(cellH) +
                "\" fill=\"" + Shade(rate) + "\" data-x=\"" + std::to_string(x) +
                "\" data-series=\"" + std::to_string(*s) + "\" data-rate=\"" +
                SvgNumber(rate * 100) + "\"/>\n";
        // The percentage is written only where it fits, and in white once the shade behind it is
        // dark.
        if (cellW >= 40 && cellH >= 14)
          Text(cx + cellW / 2, y + cellH / 2 + 4, SvgNumber(rate * 100) + "%", 10, "middle",
               std::string(" class=\"cell-label\" fill=\"") +
                   (rate > 0.55 ? "#FFFFFF" : InkColour) + "\"");
      }
    }
    const std::size_t fit = static_cast<std::size_t>((Right - Left) / 48) + 1;
    const std::size_t everyX = (xs_.size() + fit - 1) / fit;
    std::size_t k = 0;
    for (std::int64_t x : xs_) {
      // Columns are equally wide whatever their values, so the label is placed by its rank, half a
      // cell in, and not through XOf.
      if (k % everyX == 0)
        Text(Left + cellW * (static_cast<double>(k) + 0.5), bottom + 14, std::to_string(x), 10,
             "middle", " class=\"axis\"");
      ++k;
    }
    Text((Left + Right) / 2, bottom + 32,
         KeyName(x_) + (others_ ? " (further keys summed over)" : ""), 12, "middle",
         " class=\"axis-title\"");
    Text(
        20, (top + bottom) / 2, KeyName(s_), 12, "middle",
        " class=\"axis-title\" transform=\"rotate(-90 20 " + SvgNumber((top + bottom) / 2) + ")\"");
    // The scale: the rate's shades from 0% to 100%.
    const double sy = bottom + 46;
    // Each swatch shows the rate at its middle, 5%, 15% and so on to 95%. Ten of width 24 make the
    // 240 that the right-hand label below is aligned to.
    for (int p = 0; p < 10; ++p)
      out_ += "<rect class=\"scale\" x=\"" + SvgNumber(Left + 24.0 * p) + "\" y=\"" +
              SvgNumber(sy) + "\" width=\"24\" height=\"10\" fill=\"" + Shade((p + 0.5) / 10) +
              "\"/>\n";
    Text(Left, sy + 24, "0%", 10, "start", " class=\"axis\"");
    Text(Left + 240, sy + 24, "100% victories", 10, "end", " class=\"axis\"");
    return sy + 28;
  }
};

}  // namespace

std::string SweepPictureSvg(const SweepIdentity& id, const std::vector<SweepGame>& games) {
  return SweepDrawing(id, games).Svg();
}

}  // namespace gamehost
