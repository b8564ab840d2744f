#include "program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace player {
namespace {

// The folder that the system says this test program lies in holds this test program.
TEST(ProgramFolder, HoldsTheRunningProgram) {
  const std::filesystem::path folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.is_absolute()) << folder;
  const std::filesystem::path self =
      std::filesystem::path(::testing::internal::GetArgvs().at(0)).filename();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / self)) << folder << " " << self;
}

}  // namespace
}  // namespace player
