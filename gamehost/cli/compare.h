// --compare GOLDEN: the transcript of a run, line by line as it is made, against a saved one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gamehost {

// The ticks a transcript keeps (--trace-from, --trace-to); the load is tick 0.
struct TickWindow {
  std::int64_t from = 0;
  std::int64_t to = INT64_MAX;
  bool whole() const { return from <= 0 && to == INT64_MAX; }
  bool Holds(std::int64_t tick) const { return tick >= from && tick <= to; }
};

// The tick a transcript line was written in: 0 for "load ...", -1 for a line of neither form.
std::int64_t TickOfLine(std::string_view line);

// A golden transcript is read whole into memory: larger files are refused, as are anything but
// regular files (a named pipe would never end, a device never stop).
constexpr std::uintmax_t MaxGoldenBytes = std::uintmax_t{1} << 30;
// Reads a golden file whole within that bound; false with a one-line error when it cannot.
bool ReadGolden(const std::string& path, std::string& text, std::string& error);

class TranscriptComparison {
 public:
  // Reads the saved transcript, keeping only its lines of the window's ticks; false with a
  // one-line error when it cannot. An empty file is the transcript of a module that made no call.
  bool Open(const std::string& path, std::string& error, TickWindow window = {});
  // The same for a saved transcript already read (ReadGolden) from path.
  void Take(const std::string& path, std::string text, TickWindow window = {});
  // Each line of the run's transcript, in order, and the tick it was made in: lines outside the
  // window are not compared.
  void Line(std::string_view line, std::int64_t tick);
  // The run is over: lines the saved transcript has beyond it are a difference too.
  void Finish();
  bool differs() const { return differs_; }
  std::size_t lines() const { return seen_; }
  // Where they first differ, with a few lines of each side around it. Golden lines are numbered
  // as in their file, the run's as in a transcript of the same window.
  std::string Report() const;

 private:
  static constexpr std::size_t Context = 3;
  std::string goldenPath_;
  std::string text_;
  TickWindow window_;
  // Where each kept line of text_ begins; for the whole transcript one past the end last, else
  // where each ends (ends_) and its number in the file (numbers_).
  std::vector<std::size_t> starts_, ends_, numbers_;
  std::size_t seen_ = 0;
  bool differs_ = false;
  std::size_t at_ = 0;               // index of the first differing line
  std::vector<std::string> actual_;  // the run's lines from there, up to Context + 1
  std::size_t GoldenLines() const;
  std::string_view GoldenLine(std::size_t i) const;
  std::size_t GoldenNumber(std::size_t i) const;
};

}  // namespace gamehost
