#include "game/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace gamehost {

namespace fs = std::filesystem;

namespace {

// A write past the file size limit fails with EFBIG instead of ending the process, so that the
// failure is reported and the partial file removed.
void NoSignalOnFileSizeLimit() {
#if defined(SIGXFSZ)
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// A path as the person gave it on the command line, as every other message names a file.
std::string Named(const std::string& path) {
  return path + ": ";
}

// Why nothing may be written at path because of what is there now; empty for a regular file
// or nothing at all.
std::string WhatIsThere(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  const char* kind = nullptr;
  switch (st.type()) {
    case fs::file_type::not_found:
    case fs::file_type::none:
    case fs::file_type::regular:
      return {};
    case fs::file_type::symlink:
      return Named(path) + "it is a symbolic link; the host writes no output through a link";
    case fs::file_type::directory:
      kind = "a folder";
      break;
    case fs::file_type::character:
    case fs::file_type::block:
      kind = "a device";
      break;
    case fs::file_type::fifo:
      kind = "a named pipe";
      break;
    default:
      kind = "something else";
      break;
  }
  return Named(path) + "it is " + kind + ", not a regular file";
}

std::string Resolved(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  std::string s = ec ? path : p.lexically_normal().string();
#if defined(_WIN32)
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
  return s;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (Resolved(a) == Resolved(b)) return true;
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

std::string Reason(int code) {
  return std::strerror(code);
}

}  // namespace

void RunFiles::AddInput(const std::string& path) {
  files_.push_back({path, {}, true});
}

bool RunFiles::AddOutput(const std::string& path, const std::string& what, std::string& error) {
  files_.push_back({path, what, false});
  return Check(path, &files_.back(), error);
}

bool RunFiles::MayWrite(const std::string& path, std::string& error) const {
  const Entry* self = nullptr;
  for (const Entry& e : files_)
    if (!e.input && e.path == path) self = &e;
  return Check(path, self, error);
}

bool RunFiles::Check(const std::string& path, const Entry* self, std::string& error) const {
  error = WhatIsThere(path);
  if (!error.empty()) return false;
  for (const Entry& e : files_) {
    if (&e == self || !SameFile(path, e.path)) continue;
    if (e.input) {
      error = Named(path) + "the run reads this file; an output may not replace an input";
    } else {
      const std::string what = self ? self->what : "an output";
      error = Named(path) + e.what + " and " + what + " would be one file";
    }
    return false;
  }
  return true;
}

std::FILE* OpenOutputFile(const std::string& path, std::string& error, bool keepContent,
                          bool* created) {
  NoSignalOnFileSizeLimit();
  error = WhatIsThere(path);
  if (!error.empty()) return nullptr;
  std::error_code ec;
  const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  if (created) *created = !existed;
#if defined(_WIN32)
  std::FILE* file = std::fopen(path.c_str(), keepContent && existed ? "r+b" : "wb");
  if (!file) error = Named(path) + "cannot create the file (" + Reason(errno) + ")";
  return file;
#else
  // Not truncated on open: what is found there is looked at first. Not blocking: a FIFO put in
  // its place meanwhile would wait for a reader.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int code = errno;
    error = WhatIsThere(path);
    if (error.empty()) error = Named(path) + "cannot create the file (" + Reason(code) + ")";
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = Named(path) + "it is not a regular file";
    return nullptr;
  }
  // An empty file is left as it is: truncating one, however needlessly, makes some file systems
  // (ext4) write the whole file out when it is closed.
  if ((st.st_size != 0 && !keepContent && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, 0) != 0) {
    error = Named(path) + "cannot write the file (" + Reason(errno) + ")";
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    error = Named(path) + "cannot write the file (" + Reason(errno) + ")";
    close(fd);
  }
  return file;
#endif
}

bool ReplaceFileWith(const std::string& path, std::string_view text, std::string& error) {
  NoSignalOnFileSizeLimit();
  error = WhatIsThere(path);
  if (!error.empty()) return false;
  // A fresh file beside the target, never one found there: O_EXCL neither follows a link nor
  // opens what another run left.
  std::string partial;
  int fd = -1;
  for (int n = 0; n < 100 && fd < 0; ++n) {
    partial = path + ".partial" + (n ? "." + std::to_string(n) : std::string());
#if defined(_WIN32)
    fd = _open(partial.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = Named(path) + "cannot write the file (" + Reason(errno) + ")";
    return false;
  }
  int code = 0;
  for (std::size_t done = 0; done < text.size() && !code;) {
#if defined(_WIN32)
    const int wrote = _write(fd, text.data() + done, static_cast<unsigned>(text.size() - done));
#else
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
#endif
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) code = wrote < 0 ? errno : ENOSPC;
    if (wrote > 0) done += static_cast<std::size_t>(wrote);
  }
  // On the disk before it replaces the old file: a crash just after the rename must not leave
  // an empty file where a whole one was.
#if defined(_WIN32)
  if (!code && _commit(fd) != 0) code = errno;
  if (_close(fd) != 0 && !code) code = errno;
#else
  if (!code && fsync(fd) != 0) code = errno;
  if (close(fd) != 0 && !code) code = errno;
#endif
  if (!code) {
    error = WhatIsThere(path);  // still nothing but a file there
    if (!error.empty()) {
      std::remove(partial.c_str());
      return false;
    }
#if defined(_WIN32)
    // The Windows runtime's rename refuses to replace an existing file.
    if (!MoveFileExA(partial.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      code = EACCES;
#else
    if (std::rename(partial.c_str(), path.c_str()) != 0) code = errno;
#endif
  }
  if (code) {
    std::remove(partial.c_str());
    error = Named(path) + "cannot write the file (" + Reason(code) + ")";
    return false;
  }
#if !defined(_WIN32)
  // The rename itself on the disk too.
  std::error_code ec;
  const fs::path folder = fs::absolute(path, ec).parent_path();
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
#endif
  return true;
}

}  // namespace gamehost
