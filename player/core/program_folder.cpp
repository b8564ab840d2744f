/*
 * Asks the system for the executable's path, doubling the buffer until it fits, and returns the
 * parent folder.
 */
#include "program_folder.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace player {

std::filesystem::path ProgramFolder() {
#ifdef _WIN32
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A truncated path gives n equal to the buffer size.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // cut off: try again with more room
  }
#else
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return {};
    // readlink cuts silently, so 256 bytes in a buffer of 256 may be incomplete and are read again
    // with 512.
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
#endif
  return std::filesystem::path(path).parent_path();
}

}  // namespace player
