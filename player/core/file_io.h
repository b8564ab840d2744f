// The few file operations that the roster needs, over the platform's own calls so that every
// failure is seen and reported (no exceptions, no stream state to forget to check).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace player::file_io {

// Why an operation failed, in terms that a person can be told.
enum class Problem {
  None,
  Missing,       // nothing by that name, or its folder is missing
  NotRegular,    // a folder, a pipe, a device: not read at all
  TooLarge,      // larger than the limit given: not read
  NoPermission,  // the system refuses the access
  ReadOnly,      // the file, or the disk it is on, is read-only
  DiskFull,      // no space (or no room for one more file, or past the file size limit) left
  InUse,         // another program holds it open (Windows)
  Changed,       // it no longer holds what the caller expects (a failed precondition)
  Other,         // any other failure of the system: see code
};

struct Failure {
  Problem problem = Problem::None;
  int code = 0;       // the system's error number (errno, or GetLastError on Windows), 0 if none
  std::string error;  // the file, the step and the system's reason, for a person who reads logs
  bool ok() const { return problem == Problem::None; }
};

struct ReadOutcome : Failure {
  std::string bytes;  // the whole file when ok()
};

// Reads a regular file whole; never blocks on a pipe and never follows into a folder.
ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize);

// Creates an empty file where none exists (a dangling link counts as existing).
Failure CreateEmptyFile(const std::filesystem::path& path);

// What path leads to when it is a link, empty when it is none: on Linux the link's own text ("?"
// when it cannot be read), on Windows the file at the end of every link and junction on the way,
// as the system resolves them.
std::filesystem::path LinkTarget(const std::filesystem::path& path);

// What must still be true of the old file when it is replaced: checked right before each try of
// the move, with the new file already written beside it. ok() lets the try go on; a failure
// stops the replacement and is returned, except InUse (the file is held and cannot be checked),
// which waits and tries again like a held move.
using Precondition = std::function<Failure()>;

// Replaces path by a file that holds content: written to a file of its own beside it (a fresh
// name, created exclusively, so that two programs writing at once never share one), flushed to
// disk and moved over path in one step, so that path holds either its old or its new content
// whatever fails. On failure path is untouched and the file beside it is removed. Where path is
// a link, the file it names is the one replaced, and the link stays. A path whose file is
// read-only (to this user, or by its mode) is refused as ReadOnly and left as it is. On Windows a
// move held off by another program is tried again for up to a second, and a file still held then
// fails as InUse; on Linux nothing holds a rename off, and holds runs once.
Failure ReplaceFileContent(const std::filesystem::path& path, std::string_view content,
                           const Precondition& holds = {});

}  // namespace player::file_io
