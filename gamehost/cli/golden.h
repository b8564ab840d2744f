// Golden files: what a scenario's run must give again, in one of two forms, read by one reader.
//
// - The whole transcript, as --trace writes it: every host call, compared line by line.
// - A digest (the bundled scenarios' NAME.golden): the run's report as comments ("# out: " for
//   each line on stdout, "# err: " for each on stderr), then "# transcript: N lines, fnv1a64 H"
//   (the count and the 64-bit FNV-1a hash of the whole transcript file), then the calls kept
//   whole: those made while the module loads, in the first FirstTicksKept ticks, and every call
//   that shows or decides something (KeptInDigest). Small enough to review; any change of the
//   game still shows in the count or the hash.
// A digest starts with "# "; no transcript line does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/compare.h"

namespace gamehost {

inline constexpr long FirstTicksKept = 3;

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Whether a digest keeps this transcript line whole.
bool KeptInDigest(std::string_view line);

// The lines of a run's report that a digest holds, from all it printed on stdout: those before
// --check-saves' own, and not the verdict on the duties, which --strict adds whatever the game
// did.
std::vector<std::string> DigestOutLines(const std::vector<std::string>& out);
// ... and on stderr: not the notice of a gamehost that can watch the tick budget only, which
// says what the host is, not what the game did.
std::vector<std::string> DigestErrLines(const std::vector<std::string>& err);

// The digest of a run: its report lines (stdout, stderr) and its transcript file's text.
std::string DigestOf(const std::vector<std::string>& out, const std::vector<std::string>& err,
                     std::string_view transcript);

// How many transcript lines the run that a golden records made (a digest's count, a whole
// transcript's lines); 0 when it cannot be read. The best guess of how long a run will take.
std::uint64_t RecordedLines(const std::string& path);

// The lines of text, without their line ends ("\n" or "\r\n").
std::vector<std::string> SplitLines(std::string_view text);

// A run against a golden file of either form, fed as the run goes.
class GoldenCheck {
 public:
  // Reads the golden file; false with one line in error when it cannot be read or a digest is
  // malformed.
  // A window (--trace-from, --trace-to) compares only its ticks, with a whole transcript.
  bool Open(const std::string& path, std::string& error, TickWindow window = {});
  bool digest() const { return digest_; }
  // Each line of the run's transcript, in order, and the tick it was made in.
  void Line(std::string_view line, std::int64_t tick);
  // The run is over. out and err are its report lines as a digest holds them (DigestOutLines,
  // DigestErrLines), checked against a digest's.
  void Finish(const std::vector<std::string>& out, const std::vector<std::string>& err);
  bool differs() const;
  // What differs first, or that nothing does; one line first, then detail. module and scenario
  // name the run in the advice on how to find the first differing line of a digest.
  std::string Report(const std::string& module, const std::string& scenario) const;

 private:
  std::string path_;
  bool digest_ = false;
  TranscriptComparison whole_;
  // The digest's parts.
  std::vector<std::string> out_, err_, kept_;
  std::uint64_t lines_ = 0, hash_ = 0;
  // This run's.
  std::uint64_t seen_ = 0, runHash_ = 0xcbf29ce484222325ull;
  std::size_t keptSeen_ = 0;
  std::string difference_, golden_, actual_;  // the first difference found, both sides
  void Differ(std::string what, std::string golden, std::string actual);
};

}  // namespace gamehost
