#include "cli/check_saves.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <system_error>

#include "boundary/crt_rand.h"
#include "boundary/host_call.h"
#include "game/crash_guard.h"
#include "game/save_game.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace gamehost {

namespace fs = std::filesystem;

namespace {

// "@N" numbers an address by when the transcript first saw it, and the two games have seen
// different addresses before: each side is numbered anew by first use within the stretch.
class Renumbering {
 public:
  // The line with its "@N" renumbered; the line itself when it holds none.
  const std::string& Apply(const std::string& line) {
    // The result refers to the argument or to text_, so it holds only until the next call on the
    // same object; Verify gives each side its own.
    if (line.find('@') == std::string::npos) return line;
    text_.clear();
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] != '@' || i + 1 >= line.size() ||
          !std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
        text_ += line[i++];
        continue;
      }
      std::size_t end = i + 1;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      // The size is read before the insertion, and emplace leaves a known address at its old
      // number: "@40 @7 @40" becomes "@1 @2 @1".
      auto found = numbers_.emplace(line.substr(i, end - i), static_cast<int>(numbers_.size()) + 1);
      text_ += '@';
      text_ += std::to_string(found.first->second);
      i = end;
    }
    return text_;
  }

 private:
  std::map<std::string, int> numbers_;
  std::string text_;
};

#if defined(_WIN32)
// Windows will not delete a module file while it is loaded, so the copy of a run that crashed in
// it stays behind: the next run removes the folders of runs that are no more.
void RemoveCopiesOfEndedRuns(const fs::path& base) {
  const std::string prefix = "gamehost-check-saves-";
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // This run makes its folder after; one of its number is an ended run's (numbers come back).
    const DWORD pid = std::strtoul(name.c_str() + prefix.size(), nullptr, 10);
    HANDLE process = pid == GetCurrentProcessId() ? nullptr : OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process) {
      const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
      CloseHandle(process);
      if (running) continue;
    }
    std::error_code ignored;
    fs::remove_all(e.path(), ignored);
  }
}
#endif

}  // namespace

SaveCheck::~SaveCheck() {
  RemoveOnCrash(nullptr, nullptr);
  std::error_code ignored;
  if (!copyDir_.empty()) fs::remove_all(copyDir_, ignored);
}

bool SaveCheck::Prepare(const std::string& modulePath, const Scenario& scenario, std::int64_t every,
                        std::string& error) {
  scenario_ = scenario;
  every_ = every;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
#if defined(_WIN32)
  if (!ec) RemoveCopiesOfEndedRuns(base);
#endif
  for (int attempt = 0; attempt < 100 && copyDir_.empty() && !ec; ++attempt) {
    fs::path dir =
        base / ("gamehost-check-saves-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
    if (fs::create_directory(dir, ec)) copyDir_ = dir.string();
  }
  if (copyDir_.empty()) {
    error = "--check-saves: cannot make a folder for a second copy of the module";
    return false;
  }
  // The same file name: a save names its module by it.
  copyPath_ = (fs::path(copyDir_) / fs::path(modulePath).filename()).string();
  RemoveOnCrash(copyPath_.c_str(), copyDir_.c_str());
  if (!fs::copy_file(modulePath, copyPath_, ec)) {
    error = "--check-saves: cannot copy " + modulePath + " into " + copyDir_;
    return false;
  }
  return true;
}

void SaveCheck::Line(std::string_view line) {
  if (snapped_) lines_.emplace_back(line);
}

void SaveCheck::Snapshot(const Session& game) {
  snapText_ = SaveGameText(game);
  snapTick_ = game.host.world.tick();
  snapped_ = true;
  lines_.clear();
}

bool SaveCheck::AfterTick(Session& game) {
  const std::int64_t tick = game.host.world.tick();
  if (snapped_ && tick - snapTick_ >= every_ && !Verify(game)) return false;
  if (tick % every_ == 0) Snapshot(game);
  return true;
}

void SaveCheck::Finish(Session& game) {
  if (snapped_ && !differs() && game.host.world.tick() > snapTick_) Verify(game);
  snapped_ = false;
}

bool SaveCheck::Verify(Session& game) {
  ++checks_;
  const std::uint32_t randOfGame = CrtRandState();
  const std::int64_t ticks = game.host.world.tick() - snapTick_;
  const std::string saveName = "the game saved after tick " + std::to_string(snapTick_);
  std::vector<std::string> loadedLines;
  std::string error;
  // A crash of the copy reports the copy's own calls, and the main game's ring comes back after.
  const detail::CallState ringOfGame = detail::calls;
  for (RecentCall& c : detail::calls.recent) c = RecentCall{};
  const std::string label = "the copy loaded from " + saveName + " by --check-saves";
  SetGameLabel(label.c_str());
  {
    Session loaded;
    loaded.host.keepEvents = false;
    loaded.host.onWarning = [](const std::string&) {};
    if (!loaded.Start(copyPath_, scenario_, error) ||
        !LoadGameText(loaded, snapText_, saveName, error)) {
      difference_ = "saves: " + saveName + " does not load into a fresh module: " + error + "\n";
    } else {
      loaded.host.transcript.ToMemory();
      for (std::int64_t i = 0; i < ticks && !loaded.stopped(); ++i) loaded.PlayTick();
      loadedLines = loaded.host.transcript.lines();
    }
  }
  SetGameLabel(nullptr);
  std::copy(std::begin(ringOfGame.recent), std::end(ringOfGame.recent), detail::calls.recent);
  detail::calls.recentNext = ringOfGame.recentNext;
  SetActiveHost(&game.host);
  SetCrtRandState(randOfGame);
  if (!difference_.empty()) return false;

  Renumbering unbroken, loaded;
  std::size_t n = 0;
  while (n < lines_.size() && n < loadedLines.size() &&
         unbroken.Apply(lines_[n]) == loaded.Apply(loadedLines[n]))
    ++n;
  if (n == lines_.size() && n == loadedLines.size()) return true;
  // The tick of the line, and which call of that tick it is.
  const std::string& at = n < lines_.size() ? lines_[n] : loadedLines[n];
  const std::string tick = at.substr(0, at.find(' '));
  std::size_t call = 1;
  for (std::size_t i = n; i > 0 && lines_[i - 1].compare(0, tick.size() + 1, tick + " ") == 0; --i)
    ++call;
  difference_ = "saves: " + saveName + ", loaded into a fresh module, differs from the unbroken " +
                "game at tick " + tick + ", host call " + std::to_string(call) + " of the tick\n";
  difference_ += "  unbroken: " + (n < lines_.size() ? lines_[n] : "(no more calls)") + "\n";
  difference_ +=
      "  loaded:   " + (n < loadedLines.size() ? loadedLines[n] : "(no more calls)") + "\n";
  return false;
}

std::string SaveCheck::Report() const {
  return difference_;
}

}  // namespace gamehost
