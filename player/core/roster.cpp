#include "roster.h"

#include <utility>

#include "file_io.h"

namespace player {

namespace {

// count as far as it can be trusted: a slot at or beyond RosterCapacity is never touched.
int HeldCount(const Roster& roster) {
  return roster.count < 0 ? 0 : roster.count > RosterCapacity ? RosterCapacity : roster.count;
}

bool IsHeld(const Roster& roster, int index) {
  return index >= 0 && index < HeldCount(roster);
}

}  // namespace

void ParseRoster(std::string_view fileBytes, const GlyphTable& glyphs, Roster& roster) {
  roster = Roster{};
  std::size_t start = 0;
  // Bytes behind the last CR belong to no record and are not read.
  for (std::size_t cr = fileBytes.find('\r'); cr != std::string_view::npos;
       cr = fileBytes.find('\r', start)) {
    const std::string_view record = fileBytes.substr(start, cr - start);
    start = cr + 1;
    if (start < fileBytes.size() && fileBytes[start] == '\n') ++start;
    std::string name = DecodeName(record, glyphs);
    if (name.empty()) continue;  // blank, or nothing the game code can read
    if (roster.count < RosterCapacity) {
      roster.names[roster.count] = std::move(name);
      roster.records[roster.count] = std::string(record);
      ++roster.count;
    } else {
      // The roster cannot show these, but they are the user's: they go back into the file.
      roster.overflow.emplace_back(record);
    }
  }
}

std::string RosterFileContent(const Roster& roster) {
  std::string content;
  for (int i = 0; i < HeldCount(roster); ++i) content += roster.records[i] + "\r\n";
  for (const std::string& record : roster.overflow) content += record + "\r\n";
  return content;
}

FileResult ReadRoster(Roster& roster, const std::filesystem::path& folder,
                      const GlyphTable& glyphs) {
  roster = Roster{};
  const std::filesystem::path path = folder / RosterFileName;
  file_io::ReadOutcome file = file_io::ReadWholeFile(path, MaxRosterFileSize);
  switch (file.status) {
    case file_io::ReadStatus::Ok:
      ParseRoster(file.bytes, glyphs, roster);
      return {};
    case file_io::ReadStatus::Missing: {
      std::string error = file_io::CreateEmptyFile(path);
      if (error.empty()) return {};
      return {false, std::move(error)};
    }
    case file_io::ReadStatus::NotRegular:
    case file_io::ReadStatus::TooLarge:
    case file_io::ReadStatus::Failed:
      break;
  }
  roster.fileUnread = true;
  return {false, std::move(file.error)};
}

FileResult WriteRoster(const Roster& roster, const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / RosterFileName;
  if (roster.fileUnread) {
    return {false, path.u8string() + ": could not be read, so it is not replaced"};
  }
  // Written beside the old file and renamed over it: deleting the old file first would leave
  // no roster at all if the write then failed (a full disk, a crash).
  std::string error = file_io::ReplaceFileContent(path, RosterFileContent(roster));
  if (error.empty()) return {};
  return {false, std::move(error)};
}

bool ContainsName(const Roster& roster, std::string_view name) {
  for (int i = 0; i < HeldCount(roster); ++i) {
    if (roster.names[i] == name) return true;
  }
  return false;
}

bool InsertAtTop(Roster& roster, std::string name, std::string bytes) {
  if (roster.count < 0 || roster.count >= RosterCapacity) return false;
  for (int i = roster.count; i >= 1; --i) {
    roster.names[i] = std::move(roster.names[i - 1]);
    roster.records[i] = std::move(roster.records[i - 1]);
  }
  roster.names[0] = std::move(name);
  roster.records[0] = std::move(bytes);
  ++roster.count;
  return true;
}

void ReplaceAt(Roster& roster, int index, std::string name, std::string bytes) {
  if (!IsHeld(roster, index)) return;
  roster.names[index] = std::move(name);
  roster.records[index] = std::move(bytes);
}

void RemoveAt(Roster& roster, int index) {
  if (!IsHeld(roster, index)) return;
  const int count = HeldCount(roster);
  for (int i = index; i + 1 < count; ++i) {
    roster.names[i] = std::move(roster.names[i + 1]);
    roster.records[i] = std::move(roster.records[i + 1]);
  }
  roster.count = static_cast<std::int16_t>(count - 1);
  roster.names[count - 1].clear();
  roster.records[count - 1].clear();
}

}  // namespace player
