// The roster of player names and its file players.txt: records of stored bytes, top of the list
// first, each written with CR LF behind it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game_text.h"

namespace player {

namespace file_io {
enum class Problem;
}

constexpr int RosterCapacity = 51;
inline constexpr const char* RosterFileName = "players.txt";

// players.txt as a roster last read or wrote it, to tell a change made outside the program.
struct RosterFileStamp {
  bool known = false;          // false: nothing read yet, and nothing is checked
  std::string bytes;           // its content
  std::filesystem::path link;  // what it links to, empty when it is no link
};

struct Roster {
  std::array<std::string, RosterCapacity> names;    // as shown, top first (UTF-8)
  std::int16_t count = 0;                           // slots in use
  std::array<std::string, RosterCapacity> records;  // stored bytes, without the line end
  // Records read that the list does not show, in the order they stood in the file: those with no
  // readable name and those beyond the 51st. They are the user's, so every rewrite puts them
  // back, byte for byte, behind the shown ones.
  std::vector<std::string> unshown;
  // Set when players.txt exists but could not be read: WriteRoster then refuses to replace it,
  // so that a file this program does not understand is never overwritten by an empty roster.
  bool fileUnread = false;
  RosterFileStamp onDisk;  // set by ReadRoster and by each WriteRoster
};

// Why players.txt could not be read or written.
enum class RosterProblem {
  None,
  // The file itself (file_io::Problem):
  Missing,
  NotRegular,
  TooLarge,
  NoPermission,
  ReadOnly,
  DiskFull,
  InUse,
  Other,
  // A write refused before the file was touched:
  ChangedOutside,   // players.txt no longer holds what this roster read or last wrote
  WouldBeTooLarge,  // the new file would be larger than MaxRosterFileSize, which no read takes
  NotRead,          // it could not be read, so it is not replaced (fileUnread)
};

// The roster's name for a problem of a file operation.
RosterProblem ProblemOfFile(file_io::Problem problem);

// What a failed file operation leaves to show: why, the system's error number, and the file and
// the reason in words, for a person who reads logs.
struct FileResult {
  bool ok = true;
  std::string error;
  RosterProblem problem = RosterProblem::None;
  int code = 0;
  bool creating = false;  // ReadRoster failed to make the missing players.txt, not to read one
};

// A players.txt larger than this is no roster (51 names take a few kilobytes): it is left alone.
constexpr std::uintmax_t MaxRosterFileSize = 1 << 20;

// Fills the roster (emptied first) from players.txt in folder; a missing file is created empty.
// On failure the roster is empty and the reason is given. When the file exists but cannot be
// read (not a regular file, no access, larger than MaxRosterFileSize) fileUnread is set.
FileResult ReadRoster(Roster& roster, const std::filesystem::path& folder,
                      const GlyphTable& glyphs);

// Replaces players.txt atomically: the new content goes to a file beside it, is flushed to disk
// and then moved over it. On failure the old file is untouched and the reason is given. Refused
// without touching the file when the roster's onDisk is known and players.txt no longer matches
// it, and when the content would be larger than MaxRosterFileSize. On success onDisk is the new
// content.
FileResult WriteRoster(Roster& roster, const std::filesystem::path& folder);

// The reader and writer without the file: the roster (emptied first) from the file's bytes, and
// the bytes that WriteRoster puts into the file. A record ends at a CR, an LF or a CR LF, and the
// bytes behind the last line end are a record too, so a file another program wrote (LF line ends,
// no final line end) reads as it looks. A blank record holds nothing and is dropped; every other
// one is shown or kept in `unshown`. The writer ends each record with CR LF: the shown ones in
// list order, then the unshown ones.
void ParseRoster(std::string_view fileBytes, const GlyphTable& glyphs, Roster& roster);
std::string RosterFileContent(const Roster& roster);

bool ContainsName(const Roster& roster, std::string_view name);

// False (and no slot touched) when the roster already holds RosterCapacity names.
bool InsertAtTop(Roster& roster, std::string name, std::string bytes);
// Both do nothing for an index outside 0 to count - 1.
void ReplaceAt(Roster& roster, int index, std::string name, std::string bytes);
void RemoveAt(Roster& roster, int index);

}  // namespace player
