#include "roster.h"

#include <system_error>
#include <utility>

#include "file_io.h"

namespace player {

namespace {

FileResult Failed(const file_io::Failure& failure) {
  return {false, failure.error, ProblemOfFile(failure.problem), failure.code};
}

std::filesystem::path LinkOf(const std::filesystem::path& path) {
  return file_io::LinkTarget(path);
}

// Whether path still holds what stamp says: the same link, if any, and the same bytes. A file
// that another program holds without sharing cannot be read, which is no change: InUse.
file_io::Failure StillHolds(const std::filesystem::path& path, const RosterFileStamp& stamp) {
  const file_io::ReadOutcome now = file_io::ReadWholeFile(path, MaxRosterFileSize);
  if (now.problem == file_io::Problem::InUse) return now;
  if (LinkOf(path) != stamp.link || !now.ok() || now.bytes != stamp.bytes) {
    return {file_io::Problem::Changed, 0,
            path.u8string() + ": changed since it was read, so it is not replaced"};
  }
  return {};
}

// count as far as it can be trusted: a slot at or beyond RosterCapacity is never touched.
int HeldCount(const Roster& roster) {
  return roster.count < 0 ? 0 : roster.count > RosterCapacity ? RosterCapacity : roster.count;
}

bool IsHeld(const Roster& roster, int index) {
  return index >= 0 && index < HeldCount(roster);
}

}  // namespace

RosterProblem ProblemOfFile(file_io::Problem problem) {
  switch (problem) {
    case file_io::Problem::None:
      return RosterProblem::None;
    case file_io::Problem::Missing:
      return RosterProblem::Missing;
    case file_io::Problem::NotRegular:
      return RosterProblem::NotRegular;
    case file_io::Problem::TooLarge:
      return RosterProblem::TooLarge;
    case file_io::Problem::NoPermission:
      return RosterProblem::NoPermission;
    case file_io::Problem::ReadOnly:
      return RosterProblem::ReadOnly;
    case file_io::Problem::DiskFull:
      return RosterProblem::DiskFull;
    case file_io::Problem::InUse:
      return RosterProblem::InUse;
    case file_io::Problem::Changed:
      return RosterProblem::ChangedOutside;
    case file_io::Problem::Other:
      break;
  }
  return RosterProblem::Other;
}

void ParseRoster(std::string_view fileBytes, const GlyphTable& glyphs, Roster& roster) {
  roster = Roster{};
  std::size_t start = 0;
  while (start < fileBytes.size()) {
    std::size_t end = fileBytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = fileBytes.size();
    const std::string_view record = fileBytes.substr(start, end - start);
    start = end + 1;
    if (end < fileBytes.size() && fileBytes[end] == '\r' && start < fileBytes.size() &&
        fileBytes[start] == '\n') {
      ++start;
    }
    if (record.empty()) continue;  // a blank line
    std::string name = DecodeName(record, glyphs);
    if (!name.empty() && roster.count < RosterCapacity) {
      roster.names[roster.count] = std::move(name);
      roster.records[roster.count] = std::string(record);
      ++roster.count;
    } else {
      // The list cannot show these, but they are the user's: they go back into the file.
      roster.unshown.emplace_back(record);
    }
  }
}

std::string RosterFileContent(const Roster& roster) {
  std::string content;
  for (int i = 0; i < HeldCount(roster); ++i) content += roster.records[i] + "\r\n";
  for (const std::string& record : roster.unshown) content += record + "\r\n";
  return content;
}

FileResult ReadRoster(Roster& roster, const std::filesystem::path& folder,
                      const GlyphTable& glyphs) {
  roster = Roster{};
  const std::filesystem::path path = folder / RosterFileName;
  const std::filesystem::path link = LinkOf(path);
  file_io::ReadOutcome file = file_io::ReadWholeFile(path, MaxRosterFileSize);
  if (file.ok()) {
    ParseRoster(file.bytes, glyphs, roster);
    roster.onDisk = {true, std::move(file.bytes), link};
    return {};
  }
  if (file.problem == file_io::Problem::Missing) {
    const file_io::Failure created = file_io::CreateEmptyFile(path);
    if (!created.ok()) {
      FileResult result = Failed(created);
      result.creating = true;
      return result;
    }
    roster.onDisk = {true, {}, link};
    return {};
  }
  roster.fileUnread = true;
  return Failed(file);
}

FileResult WriteRoster(Roster& roster, const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / RosterFileName;
  if (roster.fileUnread) {
    return {false, path.u8string() + ": could not be read, so it is not replaced",
            RosterProblem::NotRead};
  }
  std::string content = RosterFileContent(roster);
  // The next start would refuse a larger file, and the roster with it.
  if (content.size() > MaxRosterFileSize) {
    return {false,
            path.u8string() + ": would be " + std::to_string(content.size()) +
                " bytes, more than a roster may hold",
            RosterProblem::WouldBeTooLarge};
  }
  // Checked right before the move, and again before each further try of it: a program that
  // holds the file off may write it meanwhile.
  file_io::Precondition unchanged;
  if (roster.onDisk.known) unchanged = [&] { return StillHolds(path, roster.onDisk); };
  // Written beside the old file and moved over it: deleting the old file first would leave
  // no roster at all if the write then failed (a full disk, a crash).
  const file_io::Failure replaced = file_io::ReplaceFileContent(path, content, unchanged);
  if (!replaced.ok()) return Failed(replaced);
  roster.onDisk = {true, std::move(content), LinkOf(path)};
  return {};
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
