/*
 * Runs another program to its end while collecting its standard output and error, and kills it if
 * it lingers too long after printing a marker line. Both pipes are drained while the child runs,
 * since a full pipe would block it: on Windows by two reader threads beside a loop that watches
 * the process, elsewhere by a single poll loop. Separate helpers spread numbered jobs over threads
 * and make a temporary folder named by process id.
 */
#include "cli/child_process.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>

#include <mutex>
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>

extern char** environ;
#endif

namespace gamehost {

namespace {

// The marker counts only at the start of a line, either the first or one after a line break; text
// after it on the line does not matter. An empty marker never matches, so the grace period never
// starts.
bool HasMarker(const std::string& out, const std::string& marker) {
  return !marker.empty() &&
         (out.rfind(marker, 0) == 0 || out.find("\n" + marker) != std::string::npos);
}

}  // namespace

#if defined(_WIN32)

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures and the second fills. Empty text has returned already, because
  // the conversion rejects a length of zero.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// One argument as the C runtime's command-line parser reads it back.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  // An empty argument needs its quotes, or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    // Backslashes are literal to the parser unless a quote follows them, so each run is counted
    // before it is written.
    std::size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') ++i, ++backslashes;
    if (i == arg.size()) {
      // The closing quote comes next: a run at the end is doubled so that it does not escape that
      // quote. Two backslashes become four.
      line.append(backslashes * 2, L'\\');
      break;
    }
    // Before a quote the run is doubled and one more escapes the quote itself: one backslash and a
    // quote become three backslashes and a quote.
    if (arg[i] == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    line += arg[i];
  }
  line += L'"';
}

// Runs on a thread for each pipe until the last write end is closed. The lock is held only for the
// append, because RunChild searches the output for the marker meanwhile.
void ReadAll(HANDLE pipe, std::string* into, std::mutex* lock) {
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    std::lock_guard<std::mutex> hold(*lock);
    into->append(buffer, n);
  }
}

// Handles are made inheritable only while one child starts, so no other child gets them.
std::mutex g_starting;

}  // namespace

std::string OwnExecutable() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A result as long as the buffer means that the path was cut short.
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  return Narrow(path);
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildGrace& grace) {
  ChildResult result;
  std::wstring line;
  AppendQuoted(line, Wide(program));
  for (const std::string& a : args) AppendQuoted(line, Wide(a));

  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  PROCESS_INFORMATION pi{};
  {
    std::lock_guard<std::mutex> lock(g_starting);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
      result.startError = "cannot make a pipe";
      return result;
    }
    // CreatePipe made both ends inheritable; the child is to get only the write ends.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    // The program is taken from the first argument of the line, which must be writable:
    // CreateProcessW may change it in place.
    const BOOL ok =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The child has its own copies. With these left open, the readers would never see the end of
    // the pipes.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!ok) {
      CloseHandle(outRead);
      CloseHandle(errRead);
      result.startError =
          "cannot start " + program + " (error " + std::to_string(GetLastError()) + ")";
      return result;
    }
  }
  result.started = true;
  std::mutex lock;
  std::thread outReader(ReadAll, outRead, &result.out, &lock);
  std::thread errReader(ReadAll, errRead, &result.err, &lock);
  ULONGLONG deadline = 0;
  // Waking every 100 ms gives the chance to look for the marker and at the deadline. A deadline of
  // 0 means that the marker has not been seen yet.
  while (WaitForSingleObject(pi.hProcess, 100) == WAIT_TIMEOUT) {
    if (grace.graceSeconds <= 0) continue;
    if (deadline == 0) {
      std::lock_guard<std::mutex> hold(lock);
      if (HasMarker(result.out, grace.marker))
        deadline = GetTickCount64() + 1000ull * static_cast<ULONGLONG>(grace.graceSeconds);
    } else if (GetTickCount64() >= deadline) {
      TerminateProcess(pi.hProcess, 1);
      result.killed = true;
    }
  }
  // The readers may still be taking in the last output after the process ends; once they are
  // joined, the result is complete and needs no lock.
  outReader.join();
  errReader.join();
  CloseHandle(outRead);
  CloseHandle(errRead);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // A killed child also counts as exited here, with the code 1 given to TerminateProcess, so
  // killed is what tells the two apart.
  result.exited = true;
  result.exitCode = static_cast<int>(code);
  return result;
}

#else

std::string OwnExecutable() {
  // A link that the kernel resolves to the running program's own file.
  return "/proc/self/exe";
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildGrace& grace) {
  ChildResult result;
  // Close-on-exec from the start: a child started by another thread never holds these.
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    result.startError = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    result.startError = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made as 1 and 2 do not carry close-on-exec, so they outlive the exec while the
  // pipe's original descriptors close.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> argv;
  // The pointers borrow from program and args, which outlast the spawn; the list must end in a
  // null.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A group of its own, so that a kill reaches whatever the run started too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 stands for the child's own pid, which is why the kill below can address the group as
  // -pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  // posix_spawn returns its error number, so the message below is made from that and not from
  // errno.
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Only the child's side may hold the write ends now, or read would never report the end of the
  // output.
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    result.startError = "cannot start " + program + ": " + std::strerror(spawned);
    return result;
  }
  result.started = true;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  // Pipes not yet at their end; the loop runs until both are.
  int open = 2;
  char buffer[65536];
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> deadline;
  while (open > 0) {
    if (!deadline && grace.graceSeconds > 0 && HasMarker(result.out, grace.marker))
      deadline = Clock::now() + std::chrono::seconds(grace.graceSeconds);
    // Waits without limit before the marker is seen, and again after the kill, when only the end
    // of the pipes is left to come.
    int wait = -1;
    if (deadline && !result.killed) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) {
        kill(-pid, SIGKILL);
        result.killed = true;
      } else {
        // With a grace of 5 seconds and output arriving 2 seconds after the marker was seen, the
        // next wait is about 3000 ms: output does not extend the deadline.
        wait = static_cast<int>(left);
      }
    }
    const int ready = poll(fds, 2, wait);
    if (ready < 0) {
      // A signal cut the wait short; going round again works out the time left afresh.
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, a hang-up too: what is left in the pipe is read first, and then
      // read returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Still open only if poll itself failed.
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  // The end of the pipes is not yet the end of the process: this waits for that and collects its
  // status.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exited = WIFEXITED(status);
  // A child ended by a signal has exit code -1 and the signal's number beside it.
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

#endif

// Calls play once for each index below count and returns when all are done. The calls run at the
// same time on several threads, so play must allow for that.
void PlayInParallel(std::size_t count, int jobs, const std::function<void(std::size_t)>& play) {
  std::size_t n = jobs > 0 ? static_cast<std::size_t>(jobs) : std::thread::hardware_concurrency();
  // hardware_concurrency may be 0, hence at least one; more workers than jobs would be idle. For 3
  // jobs and 8 asked for, it is 3.
  n = std::min(std::max<std::size_t>(n, 1), std::max<std::size_t>(count, 1));
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The atomic increment gives each index to one worker, and a worker that finishes early simply
    // takes the next.
    for (std::size_t i; (i = next++) < count;) play(i);
  };
  std::vector<std::thread> workers;
  // Starts at 1 because the calling thread is a worker too.
  for (std::size_t j = 1; j < n; ++j) workers.emplace_back(work);
  work();
  for (std::thread& t : workers) t.join();
}

bool MakeScratchFolder(const std::string& kind, const std::string& what,
                       std::filesystem::path& folder, std::string& error) {
#if defined(_WIN32)
  const int pid = _getpid();
#else
  const int pid = static_cast<int>(getpid());
#endif
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  for (int n = 0; !ec && n < 100; ++n) {
    folder = base / ("gamehost-" + kind + "-" + std::to_string(pid) + "-" + std::to_string(n));
    // A folder that already exists gives false without an error, so the next number is tried; a
    // real error sets ec and ends the loop.
    if (std::filesystem::create_directory(folder, ec)) return true;
  }
  error = "cannot make a folder for " + what + " in the temporary folder";
  return false;
}

}  // namespace gamehost
