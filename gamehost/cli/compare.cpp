/*
 * Checks a run's transcript against a saved one and stops comparing at the first difference. The
 * saved text is kept whole in one string, with offsets marking its lines, and each line of the run
 * is matched by its index among the lines inside the tick window. The saved text must be loaded
 * before the first line of the run is passed in, and the end of the run must be signalled before
 * the verdict is read, since only then does a run that is too short count as different.
 */
#include "cli/compare.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "boundary/escape.h"
#include "boundary/host.h"

namespace gamehost {

namespace {

// A golden line as it reaches the terminal: the host writes only printable ASCII, so a line
// with any other byte is no transcript's, and is shown escaped rather than sent as it is.
std::string Shown(std::string_view line) {
  // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
  // unsigned, they fail the second.
  const bool plain =
      std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  return plain ? std::string(line) : Escaped(line);
}

}  // namespace

bool ReadGolden(const std::string& path, std::string& text, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  // A missing path passes this test and is reported when the open fails below.
  if (fs::exists(st) && !fs::is_regular_file(st)) {
    error = path + ": " + (fs::is_directory(st) ? "it is a folder" : "it is not a regular file") +
            ", not a transcript to compare with";
    return false;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > MaxGoldenBytes) {
    error = path + ": " + std::to_string(size) + " bytes is more than a transcript to compare " +
            "with may hold (" + std::to_string(MaxGoldenBytes) + ")";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the transcript to compare with";
    return false;
  }
  // Read to the bound and no further, whatever the file became after it was looked at.
  text.assign(ec ? 0 : static_cast<std::size_t>(size), '\0');
  // When the file still has the size found above, this read does not reach its end, so the loop
  // below runs at least once and notices any growth. A shorter file ends the stream here and the
  // loop is skipped.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  char chunk[1 << 16];
  while (in && text.size() <= MaxGoldenBytes) {
    in.read(chunk, sizeof chunk);
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end of the file sets eof and fail but not bad, so a normal end is no error here.
  if (in.bad() || text.size() > MaxGoldenBytes) {
    error = path + ": cannot read the transcript to compare with" +
            (text.size() > MaxGoldenBytes
                 ? " (it grew past " + std::to_string(MaxGoldenBytes) + " bytes)"
                 : std::string());
    return false;
  }
  return true;
}

std::int64_t TickOfLine(std::string_view line) {
  if (line.compare(0, 5, "load ") == 0) return 0;
  std::int64_t tick = 0;
  std::size_t i = 0;
  // At most 18 digits are taken, which cannot overflow 64 bits. With a longer number the next
  // character is a digit, not a space, so the result is -1; "120 x" gives 120.
  for (; i < line.size() && i < 18 && line[i] >= '0' && line[i] <= '9'; ++i)
    tick = tick * 10 + (line[i] - '0');
  return i > 0 && i < line.size() && line[i] == ' ' ? tick : -1;
}

bool TranscriptComparison::Open(const std::string& path, std::string& error, TickWindow window) {
  std::string text;
  if (!ReadGolden(path, text, error)) return false;
  Take(path, std::move(text), window);
  return true;
}

void TranscriptComparison::Take(const std::string& path, std::string text, TickWindow window) {
  text_ = std::move(text);
  goldenPath_ = path;
  window_ = window;
  starts_.clear();
  ends_.clear();
  numbers_.clear();
  // The whole transcript: each line ends where the next starts, and is numbered by its place.
  // A window: the kept lines' ends and numbers too.
  const bool whole = window_.whole();
  std::size_t number = 0;
  for (std::size_t at = 0; at < text_.size();) {
    const std::size_t end = text_.find('\n', at);
    const std::size_t next = end == std::string::npos ? text_.size() : end + 1;
    ++number;
    if (whole) {
      starts_.push_back(at);
    } else if (window_.Holds(TickOfLine(std::string_view(text_).substr(at, next - at)))) {
      starts_.push_back(at);
      ends_.push_back(next);
      numbers_.push_back(number);
    }
    at = next;
  }
  // This closing entry gives the last line its end; for an empty file it is the only entry, which
  // makes zero lines.
  if (whole) starts_.push_back(text_.size());
}

std::size_t TranscriptComparison::GoldenLines() const {
  return ends_.empty() && !starts_.empty() ? starts_.size() - 1 : starts_.size();
}

// Needs i below GoldenLines(). Drops one line feed and then one carriage return, so a file saved
// with CRLF line ends still matches. The view points into text_.
std::string_view TranscriptComparison::GoldenLine(std::size_t i) const {
  std::size_t from = starts_[i], to = ends_.empty() ? starts_[i + 1] : ends_[i];
  if (to > from && text_[to - 1] == '\n') --to;
  if (to > from && text_[to - 1] == '\r') --to;
  return std::string_view(text_).substr(from, to - from);
}

std::size_t TranscriptComparison::GoldenNumber(std::size_t i) const {
  return numbers_.empty() ? i + 1 : numbers_[i];
}

void TranscriptComparison::Line(std::string_view line, std::int64_t tick) {
  if (!window_.Holds(tick)) return;
  // Lines are counted even after a difference, so lines() covers the whole run.
  const std::size_t index = seen_++;
  if (differs_) {
    if (actual_.size() <= Context) actual_.emplace_back(line);
    return;
  }
  if (index < GoldenLines() && GoldenLine(index) == line) return;
  differs_ = true;
  at_ = index;
  actual_.emplace_back(line);
}

void TranscriptComparison::Finish() {
  // Here actual_ stays empty, which Report shows as the run ending early.
  if (!differs_ && seen_ < GoldenLines()) {
    differs_ = true;
    at_ = seen_;
  }
}

std::string TranscriptComparison::Report() const {
  if (!differs_)
    return "transcript: the same as " + goldenPath_ + " (" + std::to_string(seen_) + " lines" +
           (window_.whole() ? "" : " of the ticks compared") + ")\n";
  const std::size_t golden = GoldenLines();
  const std::size_t goldenAt =
      at_ < golden ? GoldenNumber(at_) : (golden ? GoldenNumber(golden - 1) : 0) + 1;
  std::ostringstream out;
  out << "transcript: differs from " << goldenPath_ << " at line " << goldenAt << "\n";
  const std::size_t from = at_ >= Context ? at_ - Context : 0;
  out << "  " << goldenPath_ << ":\n";
  for (std::size_t i = from; i < golden && i <= at_ + Context; ++i)
    out << (i == at_ ? "  > " : "    ") << GoldenNumber(i) << ": " << Shown(GoldenLine(i)) << "\n";
  if (at_ >= golden)
    out << "  > (it ends after line " << (golden ? GoldenNumber(golden - 1) : 0) << ")\n";
  out << "  this run:\n";
  // Lines before the difference are the saved ones.
  for (std::size_t i = from; i < at_; ++i)
    out << "    " << i + 1 << ": " << Shown(GoldenLine(i)) << "\n";
  for (std::size_t k = 0; k < actual_.size(); ++k)
    out << (k == 0 ? "  > " : "    ") << at_ + k + 1 << ": " << Shown(actual_[k]) << "\n";
  if (actual_.empty()) out << "  > (it ends after line " << seen_ << ")\n";
  return out.str();
}

}  // namespace gamehost
