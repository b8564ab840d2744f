// The few file operations that the roster needs, over the platform's own calls so that every
// failure is seen and reported (no exceptions, no stream state to forget to check).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace player::file_io {

enum class ReadStatus {
  Ok,
  Missing,     // nothing by that name (or the folder itself is missing)
  NotRegular,  // a folder, a pipe, a device: not read at all
  TooLarge,    // larger than the limit given: not read
  Failed,      // it exists but could not be opened or read
};

struct ReadOutcome {
  ReadStatus status = ReadStatus::Failed;
  std::string bytes;  // the whole file when status is Ok
  std::string error;  // the reason otherwise, for a person
};

// Reads a regular file whole; never blocks on a pipe and never follows into a folder.
ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize);

// Creates an empty file where none exists (a dangling link counts as existing). Empty on success,
// else the reason.
std::string CreateEmptyFile(const std::filesystem::path& path);

// Replaces path by a file that holds content: written to a file beside it, flushed to disk and
// renamed over it, so that path holds either its old or its new content whatever fails. Empty on
// success, else the reason; on failure path is untouched and the file beside it is removed.
// Where path is a link, the file it names is the one replaced, and the link stays.
std::string ReplaceFileContent(const std::filesystem::path& path, std::string_view content);

// The name of the file that ReplaceFileContent writes before it renames it over path.
std::filesystem::path ReplacementPath(const std::filesystem::path& path);

}  // namespace player::file_io
