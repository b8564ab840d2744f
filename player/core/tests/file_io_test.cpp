// The precondition of a replacement: when it is checked, and what a failed one leaves.
#include "file_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace player::file_io {
namespace {

namespace fs = std::filesystem;

class Replacement : public ::testing::Test {
 protected:
  // Every file in the folder but the replaced one.
  std::vector<std::string> Beside() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
      if (entry.path() != path_) names.push_back(entry.path().filename().u8string());
    }
    return names;
  }

  const testing::TempFolder temp_{"player_file_io_"};
  const fs::path path_ = temp_ / "players.txt";
};

// Checked as late as it can be: the new file written beside, the old one still in place.
TEST_F(Replacement, PreconditionIsCheckedWithTheNewFileWrittenBeside) {
  testing::WriteBytes(path_, "old\r\n");
  int calls = 0;
  const Failure replaced = ReplaceFileContent(path_, "new\r\n", [&] {
    ++calls;
    EXPECT_EQ(testing::ReadBytes(path_), "old\r\n");
    const std::vector<std::string> beside = Beside();
    EXPECT_EQ(beside.size(), 1u);
    if (!beside.empty()) {
      EXPECT_EQ(testing::ReadBytes(temp_ / beside[0]), "new\r\n");
    }
    return Failure{};
  });
  EXPECT_TRUE(replaced.ok()) << replaced.error;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(testing::ReadBytes(path_), "new\r\n");
  EXPECT_TRUE(Beside().empty());
}

TEST_F(Replacement, FailedPreconditionIsReturnedAndLeavesTheOldFile) {
  testing::WriteBytes(path_, "old\r\n");
  const Failure replaced = ReplaceFileContent(path_, "new\r\n", [] {
    return Failure{Problem::Changed, 0, "changed"};
  });
  EXPECT_EQ(replaced.problem, Problem::Changed);
  EXPECT_EQ(replaced.error, "changed");
  EXPECT_EQ(testing::ReadBytes(path_), "old\r\n");
  EXPECT_TRUE(Beside().empty());
}

#ifdef _WIN32
// A file that cannot be checked because another program holds it is waited for like a held move.
TEST_F(Replacement, PreconditionHeldOffIsTriedAgain) {
  testing::WriteBytes(path_, "old\r\n");
  int calls = 0;
  const Failure replaced = ReplaceFileContent(path_, "new\r\n", [&] {
    return ++calls < 3 ? Failure{Problem::InUse, ERROR_SHARING_VIOLATION, "held"} : Failure{};
  });
  EXPECT_TRUE(replaced.ok()) << replaced.error;
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(testing::ReadBytes(path_), "new\r\n");

  const Failure givenUp = ReplaceFileContent(path_, "newer\r\n", [] {
    return Failure{Problem::InUse, ERROR_SHARING_VIOLATION, "held"};
  });
  EXPECT_EQ(givenUp.problem, Problem::InUse);
  EXPECT_EQ(testing::ReadBytes(path_), "new\r\n");
  EXPECT_TRUE(Beside().empty());
}
#endif

}  // namespace
}  // namespace player::file_io
