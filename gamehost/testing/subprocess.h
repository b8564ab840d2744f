// Test verbs for running a real executable (gamehost itself) and for scratch files: what a
// person would do at a shell, with the output kept apart by stream.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace gamehost::testing {

struct ProcessResult {
  bool exited = false;  // false: it ended by a signal (a crash), or could not be started
  int exitCode = -1;
  int signal = 0;
  long peakMemoryKb = 0;  // the most memory it held at once (resident)
  std::string out, err;

  std::vector<std::string> ErrLines() const { return SplitLines(err); }
  std::vector<std::string> OutLines() const { return SplitLines(out); }
  static std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "gamehost-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    WriteFile(path_ / name, text);
    return File(name);
  }

 private:
  std::filesystem::path path_;
};

// The command line that runs argv as the unprivileged user nobody when this process is root,
// for a case that root's privileges would hide (root reads every file); argv itself otherwise.
// What the command reads must be reachable for that user.
inline std::vector<std::string> AsUnprivilegedUser(std::vector<std::string> argv) {
  if (geteuid() != 0) return argv;
  argv.insert(argv.begin(),
              {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  return argv;
}

// Runs argv[0] with the arguments, waits for it, and returns how it ended and what it wrote. In
// folder cwd, if one is given; a run longer than timeoutSeconds (if not 0) is killed, and its
// result says so in err.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd = {},
                                int timeoutSeconds = 0) {
  ProcessResult result;
  ScratchDir scratch;
  const std::string outPath = scratch.File("stdout"), errPath = scratch.File("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.err = "cannot start " + argv[0];
    return result;
  }
  int status = 0;
  struct rusage usage {};
  bool killed = false;
  for (int waited = 0;; ++waited) {
    pid_t done = wait4(pid, &status, timeoutSeconds > 0 ? WNOHANG : 0, &usage);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (done == 0) {
      if (waited >= timeoutSeconds * 100) {
        kill(pid, SIGKILL);
        killed = true;
        timeoutSeconds = 0;
        continue;
      }
      usleep(10000);
    }
  }
  result.peakMemoryKb = usage.ru_maxrss;
  result.exited = WIFEXITED(status);
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  if (killed) result.err += "(killed: it ran longer than the test allows)\n";
  return result;
}

}  // namespace gamehost::testing
