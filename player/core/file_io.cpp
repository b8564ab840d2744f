#include "file_io.h"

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

std::string Describe(const std::filesystem::path& path, const char* what, int code) {
  return path.u8string() + ": " + what + ": " + std::system_category().message(code);
}

}  // namespace

std::filesystem::path ReplacementPath(const std::filesystem::path& path) {
  std::filesystem::path tmp = path;
  tmp += ".new";
  return tmp;
}

namespace {

// The file that a replacement of path must replace: through a link, the file it names. Renaming
// over the link itself would cut it and leave the linked file with the old content.
std::filesystem::path ReplacedFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  return ec ? path : target;
}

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
  bool Close() {
    if (!ok()) return true;
    const BOOL closed = ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return closed != 0;
  }

 private:
  HANDLE h_;
};

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
  ReadOutcome out;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    out.status = IsMissing(error) ? ReadStatus::Missing : ReadStatus::Failed;
    out.error = Describe(path, "cannot be read", static_cast<int>(error));
    return out;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    out.status = ReadStatus::NotRegular;
    out.error = path.u8string() + ": is a folder, not a file";
    return out;
  }
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    out.error = Describe(path, "cannot be opened", static_cast<int>(::GetLastError()));
    return out;
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    out.status = ReadStatus::NotRegular;
    out.error = path.u8string() + ": is not a regular file";
    return out;
  }
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) {
    out.error = Describe(path, "cannot be read", static_cast<int>(::GetLastError()));
    return out;
  }
  if (static_cast<std::uintmax_t>(size.QuadPart) > maxSize) {
    out.status = ReadStatus::TooLarge;
    out.error = path.u8string() + ": is " + std::to_string(size.QuadPart) +
                " bytes, too large for a roster; it is left as it is";
    return out;
  }
  out.bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < out.bytes.size()) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), out.bytes.data() + done,
                    static_cast<DWORD>(out.bytes.size() - done), &got, nullptr)) {
      out.bytes.clear();
      out.error = Describe(path, "cannot be read", static_cast<int>(::GetLastError()));
      return out;
    }
    if (got == 0) break;  // it shrank while being read: take what is there
    done += got;
  }
  out.bytes.resize(done);
  out.status = ReadStatus::Ok;
  return out;
}

std::string CreateEmptyFile(const std::filesystem::path& path) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return Describe(path, "cannot be created", static_cast<int>(::GetLastError()));
  if (!file.Close()) return Describe(path, "cannot be created", static_cast<int>(::GetLastError()));
  return {};
}

std::string ReplaceFileContent(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path replaced = ReplacedFile(path);
  const std::filesystem::path tmp = ReplacementPath(replaced);
  const auto fail = [&](const char* what) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(tmp.c_str());
    return Describe(path, what, static_cast<int>(error));
  };
  Handle file(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    return Describe(tmp, "cannot be created", static_cast<int>(::GetLastError()));
  }
  std::size_t done = 0;
  while (done < content.size()) {
    DWORD put = 0;
    if (!::WriteFile(file.get(), content.data() + done, static_cast<DWORD>(content.size() - done),
                     &put, nullptr) ||
        put == 0) {
      file.Close();
      return fail("cannot be written");
    }
    done += put;
  }
  if (!::FlushFileBuffers(file.get())) {
    file.Close();
    return fail("cannot be written");
  }
  if (!file.Close()) return fail("cannot be written");
  if (!::MoveFileExW(tmp.c_str(), replaced.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail("cannot be replaced");
  }
  return {};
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

}  // namespace

ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
  ReadOutcome out;
  // Non-blocking, so that a pipe by that name does not hang the program before it is refused.
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.ok()) {
    const int error = errno;
    out.status = error == ENOENT || error == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    out.error = Describe(path, "cannot be opened", error);
    return out;
  }
  struct stat st;
  if (::fstat(file.get(), &st) != 0) {
    out.error = Describe(path, "cannot be read", errno);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.status = ReadStatus::NotRegular;
    out.error = path.u8string() +
                (S_ISDIR(st.st_mode) ? ": is a folder, not a file" : ": is not a regular file");
    return out;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > maxSize) {
    out.status = ReadStatus::TooLarge;
    out.error = path.u8string() + ": is " + std::to_string(st.st_size) +
                " bytes, too large for a roster; it is left as it is";
    return out;
  }
  out.bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < out.bytes.size()) {
    const ssize_t got = ::read(file.get(), out.bytes.data() + done, out.bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      out.bytes.clear();
      out.error = Describe(path, "cannot be read", errno);
      return out;
    }
    if (got == 0) break;  // it shrank while being read: take what is there
    done += static_cast<std::size_t>(got);
  }
  out.bytes.resize(done);
  out.status = ReadStatus::Ok;
  return out;
}

std::string CreateEmptyFile(const std::filesystem::path& path) {
  // O_EXCL: never follow a dangling link and create a file somewhere else.
  Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.ok() || !file.Close()) return Describe(path, "cannot be created", errno);
  return {};
}

std::string ReplaceFileContent(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path replaced = ReplacedFile(path);
  const std::filesystem::path tmp = ReplacementPath(replaced);
  const auto fail = [&](const char* what) {
    const int error = errno;
    ::unlink(tmp.c_str());
    return Describe(path, what, error);
  };
  // A file left by an earlier failure is removed first; O_EXCL then makes sure that the new
  // content goes into a fresh file of our own and not through a link planted there.
  ::unlink(tmp.c_str());
  Fd file(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.ok()) return Describe(tmp, "cannot be created", errno);
  struct stat old;
  if (::stat(replaced.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(file.get(), old.st_mode & 07777);  // keep the old file's permissions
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
  if (::rename(tmp.c_str(), replaced.c_str()) != 0) return fail("cannot be replaced");
  // Make the rename itself durable; the content is already safe either way.
  Fd folder(::open(replaced.parent_path().empty() ? "." : replaced.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.ok()) ::fsync(folder.get());
  return {};
}

#endif

}  // namespace player::file_io
