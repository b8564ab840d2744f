// The roster of player names and its file players.txt: records of stored bytes, each ended by
// CR LF, top of the list first.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game_text.h"

namespace player {

constexpr int RosterCapacity = 51;
inline constexpr const char* RosterFileName = "players.txt";

struct Roster {
  std::array<std::string, RosterCapacity> names;    // as shown, top first (UTF-8)
  std::int16_t count = 0;                           // slots in use
  std::array<std::string, RosterCapacity> records;  // stored bytes, without the line end
  // Records read beyond the 51st: not shown, written back behind the held ones unchanged.
  std::vector<std::string> overflow;
};

// What a failed file operation leaves to show: the file and the reason, for a person.
struct FileResult {
  bool ok = true;
  std::string error;
};

// Fills an empty roster from players.txt in folder; a missing file is created empty.
FileResult ReadRoster(Roster& roster, const std::filesystem::path& folder,
                      const GlyphTable& glyphs);

// Replaces players.txt atomically; on failure the old file is untouched.
FileResult WriteRoster(const Roster& roster, const std::filesystem::path& folder);

bool ContainsName(const Roster& roster, std::string_view name);

// False (and no slot touched) when the roster already holds RosterCapacity names.
bool InsertAtTop(Roster& roster, std::string name, std::string bytes);
void ReplaceAt(Roster& roster, int index, std::string name, std::string bytes);
void RemoveAt(Roster& roster, int index);

}  // namespace player
