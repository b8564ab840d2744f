#include "file_io.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace player::file_io {

namespace {

Problem ProblemOf(int code);

Failure Fail(const std::filesystem::path& path, const char* what, int code) {
  return {ProblemOf(code), code,
          path.u8string() + ": " + what + ": " + std::system_category().message(code)};
}

Failure Fail(Problem problem, const std::filesystem::path& path, const std::string& what) {
  return {problem, 0, path.u8string() + ": " + what};
}

constexpr std::string_view ReplacementSuffix = ".tmp";

// A name beside path that no other writer picks at the same time: the process, a count and the
// clock. Creation is exclusive, so a name that is taken after all only costs another try.
std::filesystem::path ReplacementCandidate(const std::filesystem::path& path, unsigned process) {
  static std::atomic<unsigned> count{0};
  const auto now =
      static_cast<unsigned>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const unsigned tag = (process * 2654435761u) ^ (count++ * 40503u) ^ now;
  char text[16];
  std::snprintf(text, sizeof text, ".%08x", tag);
  std::filesystem::path candidate = path;
  candidate += text;
  candidate += std::string(ReplacementSuffix);
  return candidate;
}

constexpr int ReplacementTries = 100;

}  // namespace

#ifdef _WIN32

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  void Reset(HANDLE h) {
    Close();
    h_ = h;
  }
  bool Close() {
    if (!ok()) return true;
    const BOOL closed = ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return closed != 0;
  }

 private:
  HANDLE h_;
};

Problem ProblemOf(int code) {
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return Problem::Missing;
    case ERROR_ACCESS_DENIED:
      return Problem::NoPermission;
    case ERROR_WRITE_PROTECT:
      return Problem::ReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Problem::DiskFull;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Problem::InUse;
    default:
      return Problem::Other;
  }
}

int LastError() {
  return static_cast<int>(::GetLastError());
}

constexpr int MoveTries = 100;
constexpr DWORD MoveWaitMilliseconds = 10;

// Where the system ends up for path, through every symbolic link and junction on the way, in the
// plain form (C:\..., \\server\...); empty when it cannot be opened (a missing file).
std::wstring FinalPath(const std::filesystem::path& path) {
  // No access asked for, so that a program holding the file without sharing does not stop this.
  Handle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.ok()) return {};
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(file.get(), out.data(),
                                                static_cast<DWORD>(out.size()), VOLUME_NAME_DOS);
    if (n == 0) return {};
    const bool fits = n < out.size();
    out.resize(n);
    if (fits) break;
  }
  constexpr std::wstring_view Long = L"\\\\?\\";
  constexpr std::wstring_view LongUnc = L"\\\\?\\UNC\\";
  if (out.rfind(LongUnc, 0) == 0) return L"\\\\" + out.substr(LongUnc.size());
  if (out.rfind(Long, 0) == 0 && out.size() > Long.size() + 1 && out[Long.size() + 1] == L':') {
    return out.substr(Long.size());
  }
  return out;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring FullPath(const std::filesystem::path& path) {
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path.wstring();
  std::wstring out(n, L'\0');
  out.resize(::GetFullPathNameW(path.c_str(), n, out.data(), nullptr));
  return out;
}

// The file that a replacement of path must replace: through a link, the file it names. Moving
// over the link itself would cut it and leave the linked file with the old content.
std::filesystem::path ReplacedFile(const std::filesystem::path& path) {
  const std::wstring target = FinalPath(path);
  return target.empty() ? path : std::filesystem::path(target);
}

// True when another program holds path open so that it cannot be replaced: a move over it fails
// with ERROR_ACCESS_DENIED as it would for a file this user may not touch, so ask for what a move
// needs, the right to delete it.
bool HeldByAnother(const std::filesystem::path& path) {
  Handle probe(::CreateFileW(path.c_str(), DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe.ok() && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

std::filesystem::path LinkTarget(const std::filesystem::path& path) {
  const std::wstring target = FinalPath(path);
  if (target.empty() || SamePath(target, FullPath(path))) return {};
  return target;
}

ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
  ReadOutcome out;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    static_cast<Failure&>(out) = Fail(path, "cannot be read", LastError());
    return out;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    static_cast<Failure&>(out) = Fail(Problem::NotRegular, path, "is a folder, not a file");
    return out;
  }
  // Shared for deletion too, so that reading never stands in the way of a replacement.
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    static_cast<Failure&>(out) = Fail(path, "cannot be opened", LastError());
    return out;
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    static_cast<Failure&>(out) = Fail(Problem::NotRegular, path, "is not a regular file");
    return out;
  }
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) {
    static_cast<Failure&>(out) = Fail(path, "cannot be read", LastError());
    return out;
  }
  if (static_cast<std::uintmax_t>(size.QuadPart) > maxSize) {
    static_cast<Failure&>(out) =
        Fail(Problem::TooLarge, path, "is " + std::to_string(size.QuadPart) + " bytes, too large");
    return out;
  }
  out.bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < out.bytes.size()) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), out.bytes.data() + done,
                    static_cast<DWORD>(out.bytes.size() - done), &got, nullptr)) {
      out.bytes.clear();
      static_cast<Failure&>(out) = Fail(path, "cannot be read", LastError());
      return out;
    }
    if (got == 0) break;  // it shrank while being read: take what is there
    done += got;
  }
  out.bytes.resize(done);
  return out;
}

Failure CreateEmptyFile(const std::filesystem::path& path) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok() || !file.Close()) return Fail(path, "cannot be created", LastError());
  return {};
}

Failure ReplaceFileContent(const std::filesystem::path& path, std::string_view content,
                           const Precondition& holds) {
  const std::filesystem::path replaced = ReplacedFile(path);
  const DWORD old = ::GetFileAttributesW(replaced.c_str());
  if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY)) {
    return Fail(Problem::ReadOnly, path, "is read-only, so it is not replaced");
  }
  std::filesystem::path tmp;
  Handle file(INVALID_HANDLE_VALUE);
  for (int attempt = 0; attempt < ReplacementTries && !file.ok(); ++attempt) {
    tmp = ReplacementCandidate(replaced, static_cast<unsigned>(::GetCurrentProcessId()));
    // CREATE_NEW: a name that is there already, whoever made it, is never opened or removed.
    file.Reset(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok() && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!file.ok()) return Fail(tmp, "cannot be created", LastError());
  const auto fail = [&](const char* what) {
    const int error = LastError();
    file.Close();
    ::DeleteFileW(tmp.c_str());
    return Fail(path, what, error);
  };
  std::size_t done = 0;
  while (done < content.size()) {
    DWORD put = 0;
    if (!::WriteFile(file.get(), content.data() + done, static_cast<DWORD>(content.size() - done),
                     &put, nullptr)) {
      return fail("cannot be written");
    }
    if (put == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return fail("cannot be written");
    }
    done += put;
  }
  if (!::FlushFileBuffers(file.get())) return fail("cannot be written");
  if (!file.Close()) return fail("cannot be written");
  // One step, and on the disk before it returns. A program that has the old file open (another
  // Player reading it, the game, a virus scanner) holds the move off for a moment: try again
  // for up to a second before the failure is reported. That program may write the file in the
  // meantime, so the precondition is checked again before every try.
  for (int attempt = 0;; ++attempt) {
    const Failure held = holds ? holds() : Failure{};
    DWORD error = ERROR_SHARING_VIOLATION;  // held, so that it could not be checked
    if (held.ok()) {
      if (::MoveFileExW(tmp.c_str(), replaced.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {};
      }
      error = ::GetLastError();
    } else if (held.problem != Problem::InUse) {
      ::DeleteFileW(tmp.c_str());
      return held;
    }
    const bool mayPass = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!mayPass || attempt == MoveTries) {
      if (error == ERROR_ACCESS_DENIED && HeldByAnother(replaced)) error = ERROR_SHARING_VIOLATION;
      ::SetLastError(error);
      return fail("cannot be replaced");
    }
    ::Sleep(MoveWaitMilliseconds);
  }
}

#else

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  bool ok() const { return fd_ >= 0; }
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  // Some file systems report a failed write only at close.
  bool Close() {
    if (!ok()) return true;
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0;
  }

 private:
  int fd_;
};

// The file that a replacement of path must replace: through a link, the file it names. Moving
// over the link itself would cut it and leave the linked file with the old content.
std::filesystem::path ReplacedFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  return ec ? path : target;
}

Problem ProblemOf(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return Problem::Missing;
    case EACCES:
    case EPERM:
      return Problem::NoPermission;
    case EROFS:
      return Problem::ReadOnly;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the file size limit (RLIMIT_FSIZE): to the user, no more room
      return Problem::DiskFull;
    case EISDIR:
      return Problem::NotRegular;
    case ETXTBSY:
      return Problem::InUse;
    default:
      return Problem::Other;
  }
}

}  // namespace

ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
  ReadOutcome out;
  // Non-blocking, so that a pipe by that name does not hang the program before it is refused.
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.ok()) {
    static_cast<Failure&>(out) = Fail(path, "cannot be opened", errno);
    return out;
  }
  struct stat st;
  if (::fstat(file.get(), &st) != 0) {
    static_cast<Failure&>(out) = Fail(path, "cannot be read", errno);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    static_cast<Failure&>(out) =
        Fail(Problem::NotRegular, path,
             S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file");
    return out;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > maxSize) {
    static_cast<Failure&>(out) =
        Fail(Problem::TooLarge, path, "is " + std::to_string(st.st_size) + " bytes, too large");
    return out;
  }
  out.bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < out.bytes.size()) {
    const ssize_t got = ::read(file.get(), out.bytes.data() + done, out.bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      out.bytes.clear();
      static_cast<Failure&>(out) = Fail(path, "cannot be read", errno);
      return out;
    }
    if (got == 0) break;  // it shrank while being read: take what is there
    done += static_cast<std::size_t>(got);
  }
  out.bytes.resize(done);
  return out;
}

Failure CreateEmptyFile(const std::filesystem::path& path) {
  // O_EXCL: never follow a dangling link and create a file somewhere else.
  Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.ok() || !file.Close()) return Fail(path, "cannot be created", errno);
  return {};
}

std::filesystem::path LinkTarget(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return {};
  std::filesystem::path target = std::filesystem::read_symlink(path, ec);
  return ec ? std::filesystem::path("?") : target;
}

Failure ReplaceFileContent(const std::filesystem::path& path, std::string_view content,
                           const Precondition& holds) {
  const std::filesystem::path replaced = ReplacedFile(path);
  struct stat old;
  const bool hadOld = ::stat(replaced.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // Read-only by its mode counts for root as well, who could write it anyway: the user who set
  // the mode meant it to stay.
  if (hadOld && ((old.st_mode & 0222) == 0 ||
                 ::faccessat(AT_FDCWD, replaced.c_str(), W_OK, AT_EACCESS) != 0)) {
    return Fail(Problem::ReadOnly, path, "is read-only, so it is not replaced");
  }
  std::filesystem::path tmp;
  Fd file(-1);
  for (int attempt = 0; attempt < ReplacementTries && !file.ok(); ++attempt) {
    tmp = ReplacementCandidate(replaced, static_cast<unsigned>(::getpid()));
    // O_EXCL: a name that is there already, whoever made it, is never opened or removed, and
    // no link planted there is followed.
    file.Reset(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.ok() && errno != EEXIST) break;
  }
  if (!file.ok()) return Fail(tmp, "cannot be created", errno);
  const auto fail = [&](const char* what) {
    const int error = errno;
    file.Close();
    ::unlink(tmp.c_str());
    return Fail(path, what, error);
  };
  // The new file keeps the old one's permissions.
  if (hadOld && ::fchmod(file.get(), old.st_mode & 07777) != 0) {
    return fail("cannot take the old file's permissions");
  }
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = ::write(file.get(), content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return fail("cannot be written");
    }
    done += static_cast<std::size_t>(put);
  }
  if (::fsync(file.get()) != 0) return fail("cannot be written");
  if (!file.Close()) return fail("cannot be written");
  if (holds) {
    const Failure held = holds();
    if (!held.ok()) {
      ::unlink(tmp.c_str());
      return held;
    }
  }
  if (::rename(tmp.c_str(), replaced.c_str()) != 0) return fail("cannot be replaced");
  // Make the rename itself durable; the content is already safe either way.
  Fd folder(::open(replaced.parent_path().empty() ? "." : replaced.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.ok()) ::fsync(folder.get());
  return {};
}

#endif

}  // namespace player::file_io
