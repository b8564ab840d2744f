/*
 * Compares a run's transcript with a saved one as the lines arrive, keeping only a few of the
 * run's lines. Open must succeed first, as it builds the index of line starts that the other
 * methods count from. Line stops comparing at the first mismatch but goes on counting, Finish
 * catches a run that ends early, and Report shows both sides.
 */
#include "cli/compare.h"

#include <fstream>
#include <sstream>

namespace gamehost {

bool TranscriptComparison::Open(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) {
    error = path + ": cannot read the transcript to compare with";
    return false;
  }
  goldenPath_ = path;
  text_ = text.str();
  starts_.clear();
  for (std::size_t at = 0; at < text_.size();) {
    starts_.push_back(at);
    std::size_t end = text_.find('\n', at);
    at = end == std::string::npos ? text_.size() : end + 1;
  }
  // The closing entry lets line i run from starts_[i] to starts_[i + 1], so there is one entry
  // more than lines: two lines of one letter, each with a newline, give 0, 2, 4.
  starts_.push_back(text_.size());
  return true;
}

std::string_view TranscriptComparison::GoldenLine(std::size_t i) const {
  std::size_t from = starts_[i], to = starts_[i + 1];
  if (to > from && text_[to - 1] == '\n') --to;
  if (to > from && text_[to - 1] == '\r') --to;
  return std::string_view(text_).substr(from, to - from);
}

void TranscriptComparison::Line(std::string_view line) {
  const std::size_t index = seen_++;
  if (differs_) {
    // The first differing line is already stored, so this adds at most three more.
    if (actual_.size() <= Context) actual_.emplace_back(line);
    return;
  }
  const std::size_t golden = starts_.size() - 1;
  if (index < golden && GoldenLine(index) == line) return;
  differs_ = true;
  at_ = index;
  actual_.emplace_back(line);
}

void TranscriptComparison::Finish() {
  if (!differs_ && seen_ < starts_.size() - 1) {
    differs_ = true;
    at_ = seen_;
  }
}

std::string TranscriptComparison::Report() const {
  if (!differs_)
    return "transcript: the same as " + goldenPath_ + " (" + std::to_string(seen_) + " lines)\n";
  const std::size_t golden = starts_.size() - 1;
  std::ostringstream out;
  out << "transcript: differs from " << goldenPath_ << " at line " << at_ + 1 << "\n";
  const std::size_t from = at_ >= Context ? at_ - Context : 0;
  out << "  " << goldenPath_ << ":\n";
  for (std::size_t i = from; i < golden && i <= at_ + Context; ++i)
    out << (i == at_ ? "  > " : "    ") << i + 1 << ": " << GoldenLine(i) << "\n";
  if (at_ >= golden) out << "  > (it ends after line " << golden << ")\n";
  out << "  this run:\n";
  // Lines before the difference are the saved ones.
  for (std::size_t i = from; i < at_; ++i) out << "    " << i + 1 << ": " << GoldenLine(i) << "\n";
  for (std::size_t k = 0; k < actual_.size(); ++k)
    out << (k == 0 ? "  > " : "    ") << at_ + k + 1 << ": " << actual_[k] << "\n";
  if (actual_.empty()) out << "  > (it ends after line " << seen_ << ")\n";
  return out.str();
}

}  // namespace gamehost
