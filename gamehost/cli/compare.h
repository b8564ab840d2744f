// --compare GOLDEN: the transcript of a run, line by line as it is made, against a saved one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gamehost {

class TranscriptComparison {
 public:
  // Reads the saved transcript; false with a one-line error when it cannot.
  bool Open(const std::string& path, std::string& error);
  // Each line of the run's transcript, in order.
  void Line(std::string_view line);
  // The run is over: lines the saved transcript has beyond it are a difference too.
  void Finish();
  bool differs() const { return differs_; }
  std::size_t lines() const { return seen_; }
  // Where they first differ, with a few lines of each side around it.
  std::string Report() const;

 private:
  static constexpr std::size_t Context = 3;
  std::string goldenPath_;
  std::string text_;
  std::vector<std::size_t> starts_;  // where each line of text_ begins; one past the end last
  std::size_t seen_ = 0;
  bool differs_ = false;
  std::size_t at_ = 0;               // index of the first differing line
  std::vector<std::string> actual_;  // the run's lines from there, up to Context + 1
  std::string_view GoldenLine(std::size_t i) const;
};

}  // namespace gamehost
