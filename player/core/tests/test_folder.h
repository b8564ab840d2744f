// A fresh folder per test, removed with everything in it (permissions restored first); and a
// way to run part of a test as an unprivileged user.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace player::testing {

// A new folder under the system's temporary folder, made exclusively.
inline std::filesystem::path MakeTempFolder(std::string_view prefix = "player_core_") {
  static std::atomic<unsigned> count{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        (std::string(prefix) + std::to_string(now % 1000000007) + "_" + std::to_string(count++));
    std::error_code ec;
    if (std::filesystem::create_directory(path, ec)) return path;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "player_core_") : path_(MakeTempFolder(prefix)) {}
  ~TempFolder() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
      if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
        // A read-only file cannot be removed on Windows.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.u8string());
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifndef _WIN32
// Runs `body` in a child process and returns what it returned, or "child failed". With
// `unprivileged`, as user and group nobody (65534) when this process runs as root (as CI does),
// so that permissions bind whoever runs the tests.
inline std::string RunInChild(const std::function<std::string()>& body, bool unprivileged = false) {
  int fds[2];
  if (::pipe(fds) != 0) return "child failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(2);
    }
    const std::string result = body();
    const char* at = result.data();
    std::size_t left = result.size();
    while (left > 0) {
      const ssize_t put = ::write(fds[1], at, left);
      if (put <= 0) ::_exit(3);
      at += put;
      left -= static_cast<std::size_t>(put);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buf[4096];
  for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;) result.append(buf, buf + got);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "child failed";
}

inline std::string RunUnprivileged(const std::function<std::string()>& body) {
  return RunInChild(body, true);
}

// Lets user nobody into the folder (and read what is in it where the mode allows).
inline void OpenToEveryone(const std::filesystem::path& folder) {
  std::filesystem::permissions(folder, std::filesystem::perms::all);
}
#endif

}  // namespace player::testing
