// Test verbs for runs that gamehost must refuse: exit code 1, one line on stderr naming the
// problem, and every file the run was given left as it was (its kind, its bytes, where a link
// points).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "subprocess.h"

namespace gamehost::testing {

struct FileState {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::string bytes;   // of a regular file
  std::string target;  // of a link
  bool operator==(const FileState& o) const {
    return type == o.type && bytes == o.bytes && target == o.target;
  }
};

inline FileState StateOf(const std::string& path) {
  FileState s;
  std::error_code ec;
  s.type = std::filesystem::symlink_status(path, ec).type();
  if (s.type == std::filesystem::file_type::regular) s.bytes = ReadFile(path);
  if (s.type == std::filesystem::file_type::symlink)
    s.target = std::filesystem::read_symlink(path, ec).string();
  return s;
}

inline ProcessResult Gamehost(std::vector<std::string> args) {
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args);
}

// Runs gamehost with args; expects exit code 1 and one line on stderr, "gamehost: ..." holding
// each of says, and each of untouched in the state it had before the run.
inline void ExpectRefusal(const std::vector<std::string>& args,
                          const std::vector<std::string>& says,
                          const std::vector<std::string>& untouched) {
  std::vector<FileState> before;
  for (const std::string& path : untouched) before.push_back(StateOf(path));
  ProcessResult r = Gamehost(args);
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::vector<std::string> lines = r.ErrLines();
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_EQ(lines[0].rfind("gamehost: ", 0), 0u) << lines[0];
  for (const std::string& s : says) EXPECT_NE(lines[0].find(s), std::string::npos) << lines[0];
  for (std::size_t i = 0; i < untouched.size(); ++i)
    EXPECT_TRUE(StateOf(untouched[i]) == before[i]) << untouched[i] << " was changed";
}

// The files of a folder whose names hold ".partial": what a cut-off write left behind.
inline std::vector<std::string> PartialFiles(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().find(".partial") != std::string::npos)
      out.push_back(entry.path().string());
  return out;
}

}  // namespace gamehost::testing
