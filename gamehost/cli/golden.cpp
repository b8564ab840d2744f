/*
 * Writes digests of runs and checks a run against a golden file of either form. DigestOf builds
 * the text that GoldenCheck::Open later takes apart, so the comment prefixes, the hash and the
 * choice of kept lines have to agree between the two. A check goes through Open, then Line for
 * every transcript line in order, then Finish, and only then do differs and Report give the full
 * answer. For a whole transcript these steps are passed on to whole_; for a digest they count,
 * hash and compare here.
 */
#include "cli/golden.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

#include "cli/runner.h"

namespace gamehost {

namespace {

// The header starts runHash_ from the same basis written out as a number; the two must stay equal,
// or no run would match a digest's hash.
constexpr std::uint64_t FnvBasis = 0xcbf29ce484222325ull, FnvPrime = 0x100000001b3ull;

// Host calls that show or decide something; a digest keeps them at any tick.
constexpr const char* Shown[] = {"ShowPage(", "ShowCentralText(", "ShowVictory(", "LooseGame("};

// Takes the hash so far and returns it carried on, so hashing a text in pieces gives the same as
// hashing it at once. The unsigned char keeps bytes above 127 from being sign-extended, and the
// product wraps at 64 bits as FNV-1a wants.
std::uint64_t Fnv(std::uint64_t hash, std::string_view text) {
  for (unsigned char c : text) hash = (hash ^ c) * FnvPrime;
  return hash;
}

std::string Hex(std::uint64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

std::string Lines(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " line" : " lines");
}

}  // namespace

// A line is kept for its place or for its content. The number at its head is read as the tick, so
// lines of tick 3 are kept and those of tick 4 only when they contain one of the calls in Shown. A
// line without a number at its head reads as 0 and is kept too.
bool KeptInDigest(std::string_view line) {
  if (StartsWith(line, "load ")) return true;
  // strtol needs a terminated string, which a string_view does not promise; copying only the head
  // spares copying a long line.
  const std::string head(line.substr(0, 24));
  if (std::strtol(head.c_str(), nullptr, 10) <= FirstTicksKept) return true;
  for (const char* call : Shown)
    if (line.find(call) != std::string_view::npos) return true;
  return false;
}

std::vector<std::string> DigestOutLines(const std::vector<std::string>& out) {
  std::vector<std::string> lines;
  for (const std::string& line : out) {
    // Everything from the first "saves: " line on is dropped, while a "duties: " line is skipped
    // alone.
    if (StartsWith(line, "saves: ")) break;
    if (StartsWith(line, "duties: ")) continue;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> DigestErrLines(const std::vector<std::string>& err) {
  std::vector<std::string> lines;
  for (const std::string& line : err)
    if (!IsStrictMissesNotice(line)) lines.push_back(line);
  return lines;
}

std::uint64_t RecordedLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return 0;
  // A digest states its count, so only its leading comments are read; without a readable count
  // line the answer is 0.
  if (StartsWith(line, "# ")) {
    do {
      unsigned long long n = 0;
      if (std::sscanf(line.c_str(), "# transcript: %llu lines", &n) == 1) return n;
    } while (std::getline(in, line) && StartsWith(line, "# "));
    return 0;
  }
  // The first line was read whole; the last counts without its line end too.
  std::uint64_t n = 1;
  // Starting last as a line end makes a file of one line count as 1. For "a\nb\nc" the first line
  // gives 1, the rest holds one line end, and the final 'c' adds one more: 3.
  char block[1 << 16], last = '\n';
  // The last block is usually short, which makes read fail although it delivered bytes; gcount
  // keeps those from being lost.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    n += static_cast<std::uint64_t>(std::count(block, block + in.gcount(), '\n'));
    last = block[in.gcount() - 1];
  }
  return n + (last == '\n' ? 0 : 1);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  // A line end closes a line and does not open another: "a\n\nb\n" gives "a", "" and "b", with no
  // empty line at the end.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    at = end + 1;
  }
  return lines;
}

std::string DigestOf(const std::vector<std::string>& out, const std::vector<std::string>& err,
                     std::string_view transcript) {
  std::string text;
  for (const std::string& line : out) text += "# out: " + line + "\n";
  for (const std::string& line : err) text += "# err: " + line + "\n";
  const std::vector<std::string> lines = SplitLines(transcript);
  // The hash is of the transcript's bytes as they are, line ends included, while the count is of
  // the split lines.
  text += "# transcript: " + std::to_string(lines.size()) + " lines, fnv1a64 " +
          Hex(Fnv(FnvBasis, transcript)) + "\n";
  for (const std::string& line : lines)
    if (KeptInDigest(line)) text += line + "\n";
  return text;
}

bool GoldenCheck::Open(const std::string& path, std::string& error, TickWindow window) {
  path_ = path;
  std::string text;
  if (!ReadGolden(path, text, error)) return false;
  digest_ = StartsWith(text, "# ");
  if (!digest_) {
    whole_.Take(path, std::move(text), window);
    // Checked before any of the digest is parsed, since a part of a run can match neither its
    // count nor its hash.
    return true;
  }
  // A digest's count and hash are of the whole transcript.
  if (!window.whole()) {
    error = path +
            ": a digest holds the whole run; --trace-from and --trace-to compare with a "
            "whole transcript (written by --trace)";
    return false;
  }
  bool counted = false;
  std::size_t number = 0;
  for (const std::string& line : SplitLines(text)) {
    ++number;
    if (StartsWith(line, "# out: ")) {
      out_.push_back(line.substr(7));
    } else if (StartsWith(line, "# err: ")) {
      err_.push_back(line.substr(7));
    } else if (StartsWith(line, "# transcript: ")) {
      unsigned long long n = 0, h = 0;
      char tail = 0;
      // Exactly two fields may be read: a third means that something follows the hash, such as a
      // 17th digit, which %16llx leaves for tail.
      if (std::sscanf(line.c_str(), "# transcript: %llu lines, fnv1a64 %16llx%c", &n, &h, &tail) !=
          2) {
        error = path + ": line " + std::to_string(number) +
                ": not \"# transcript: N lines, fnv1a64 HASH\"";
        return false;
      }
      lines_ = n;
      hash_ = h;
      counted = true;
    } else if (StartsWith(line, "#")) {
      error = path + ": line " + std::to_string(number) +
              ": a digest's comments are \"# out: \", \"# err: \" and \"# transcript: \"";
      return false;
    } else {
      kept_.push_back(line);
    }
  }
  // Without the line, lines_ and hash_ would still be 0 and every run would seem to differ.
  if (!counted) {
    error = path + ": a digest without its \"# transcript: N lines, fnv1a64 HASH\" line";
    return false;
  }
  return true;
}

void GoldenCheck::Differ(std::string what, std::string golden, std::string actual) {
  // Only the first difference is kept; later ones are often just its consequences.
  if (!difference_.empty()) return;
  difference_ = std::move(what);
  golden_ = std::move(golden);
  actual_ = std::move(actual);
}

void GoldenCheck::Line(std::string_view line, std::int64_t tick) {
  if (!digest_) {
    whole_.Line(line, tick);
    return;
  }
  ++seen_;
  // Adds back the line end that the line came without, so that the hash covers the same bytes as
  // DigestOf's. It must happen before the return below, as lines that are not kept count as well.
  runHash_ = Fnv(Fnv(runHash_, line), "\n");
  if (!KeptInDigest(line)) return;
  // Kept calls are matched by position, so a single extra call shifts all after it; Differ then
  // names the place where the shift began.
  const std::size_t k = keptSeen_++;
  if (k >= kept_.size())
    Differ("call " + std::to_string(k + 1) + " of those it keeps (transcript line " +
               std::to_string(seen_) + " of this run)",
           "(it keeps " + std::to_string(kept_.size()) + ")", std::string(line));
  else if (kept_[k] != line)
    Differ("call " + std::to_string(k + 1) + " of those it keeps (transcript line " +
               std::to_string(seen_) + " of this run)",
           kept_[k], std::string(line));
}

void GoldenCheck::Finish(const std::vector<std::string>& out, const std::vector<std::string>& err) {
  if (!digest_) {
    whole_.Finish();
    return;
  }
  // From the most telling to the least: a missing kept call, then the count, then the hash. As
  // Differ keeps the first, the hash is named only when nothing else differed.
  if (keptSeen_ < kept_.size())
    Differ("call " + std::to_string(keptSeen_ + 1) + " of those it keeps", kept_[keptSeen_],
           "(this run kept " + std::to_string(keptSeen_) + ")");
  if (seen_ != lines_) Differ("the count of calls", Lines(lines_), Lines(seen_));
  if (runHash_ != hash_)
    Differ("the hash of the transcript", "fnv1a64 " + Hex(hash_), "fnv1a64 " + Hex(runHash_));
  // The report comes first in the file, and a changed report says most: it goes before a call.
  std::string report, golden, actual;
  for (const auto& [name, mine, theirs] :
       {std::tuple{"out", &out_, &out}, std::tuple{"err", &err_, &err}}) {
    // Runs to the longer of the two reports, so a line that only one side has is a difference too.
    for (std::size_t i = 0; i < mine->size() || i < theirs->size(); ++i) {
      const std::string a = i < mine->size() ? (*mine)[i] : "(no more lines)";
      const std::string b = i < theirs->size() ? (*theirs)[i] : "(no more lines)";
      if (a == b) continue;
      report = std::string("report line ") + std::to_string(i + 1) + " on std" + name;
      golden = a;
      actual = b;
      break;
    }
    if (!report.empty()) break;
  }
  // Writes the fields directly, because Differ would keep a difference found earlier.
  if (!report.empty()) {
    difference_ = report;
    golden_ = golden;
    actual_ = actual;
  }
}

bool GoldenCheck::differs() const {
  return digest_ ? !difference_.empty() : whole_.differs();
}

std::string GoldenCheck::Report(const std::string& module, const std::string& scenario) const {
  if (!digest_) return whole_.Report();
  if (difference_.empty())
    return "golden: the same as the digest " + path_ + " (" + Lines(seen_) + ", " +
           std::to_string(keptSeen_) + " kept, and the report)\n";
  std::string text = "golden: differs from the digest " + path_ + " in " + difference_ + "\n";
  text += "  golden:   " + golden_ + "\n";
  text += "  this run: " + actual_ + "\n";
  // A digest holds no more than a hash of the calls it left out, so finding the first differing
  // one takes two whole transcripts.
  text += "  the first differing call: write the whole transcript with both builds (gamehost run " +
          module + " --scenario " + scenario + " --trace FILE), then give the old one to the " +
          "new run's --compare\n";
  return text;
}

}  // namespace gamehost
