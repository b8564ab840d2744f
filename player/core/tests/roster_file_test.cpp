// players.txt: reading, writing, and what is left when either fails.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "file_io.h"
#include "roster.h"
#include "test_folder.h"
#include "test_glyphs.h"

namespace player {
namespace {

using testing::Hex;
using testing::ReadBytes;
using testing::WriteBytes;

class RosterFile : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_ / RosterFileName; }

  FileResult Read() { return ReadRoster(roster_, folder_.path(), glyphs_); }
  FileResult Write() { return WriteRoster(roster_, folder_.path()); }

  std::vector<std::string> Names() const {
    return {roster_.names.begin(), roster_.names.begin() + roster_.count};
  }
  std::vector<std::string> Records() const {
    return {roster_.records.begin(), roster_.records.begin() + roster_.count};
  }

  // A roster file of n names "name0" ... that this program could have written.
  static std::string FileOfNames(int n, std::string_view prefix = "name") {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += std::string(prefix) + std::to_string(i) + "\r\n";
    return bytes;
  }

  testing::TempFolder folder_;
  const GlyphTable glyphs_ = testing::GlyphsWith({{32, "啊"}, {300, "埃"}});
  Roster roster_;
};

TEST_F(RosterFile, ReadsAndRewrites) {
  static const struct {
    const char* name;
    std::optional<std::string> file;  // nullopt: no players.txt
    std::vector<std::string> names;
    std::vector<std::string> records;
    std::string rewritten;
  } cases[] = {
      {"missing file", std::nullopt, {}, {}, ""},
      {"empty file", "", {}, {}, ""},
      {"two names", "ab\r\ncd\r\n", {"ab", "cd"}, {"ab", "cd"}, "ab\r\ncd\r\n"},
      {"blank line between two names",
       "ab\r\n\r\ncd\r\n",
       {"ab", "cd"},
       {"ab", "cd"},
       "ab\r\ncd\r\n"},
      {"last name without line end", "ab\r\ncd", {"ab"}, {"ab"}, "ab\r\n"},
      {"lf line ends only", "ab\ncd\n", {}, {}, ""},
      {"cr without lf", "ab\rcd\r\n", {"ab", "cd"}, {"ab", "cd"}, "ab\r\ncd\r\n"},
      {"cr without lf at the very end", "ab\r\ncd\r", {"ab", "cd"}, {"ab", "cd"}, "ab\r\ncd\r\n"},
      {"gb2312 bytes only",
       "ab\r\n\xB0\xA1\xB0\xA2\r\ncd\r\n",
       {"ab", "cd"},
       {"ab", "cd"},
       "ab\r\ncd\r\n"},
      {"stray 0x90 kept in the record",
       "a\x90"
       "b\r\n",
       {"ab"},
       {"a\x90"
        "b"},
       "a\x90"
       "b\r\n"},
      {"game code names",
       "\x91\xA0\x92\xAC\r\nx\x91\xA0\r\n",
       {"啊埃", "x啊"},
       {"\x91\xA0\x92\xAC", "x\x91\xA0"},
       "\x91\xA0\x92\xAC\r\nx\x91\xA0\r\n"},
      {"lf inside a record", "a\nb\r\n", {"a\nb"}, {"a\nb"}, "a\nb\r\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(File());
    if (c.file) WriteBytes(File(), *c.file);
    const FileResult read = Read();
    EXPECT_TRUE(read.ok) << c.name << ": " << read.error;
    EXPECT_EQ(Names(), c.names) << c.name;
    EXPECT_EQ(Records(), c.records) << c.name;
    EXPECT_TRUE(roster_.overflow.empty()) << c.name;
    ASSERT_TRUE(std::filesystem::is_regular_file(File())) << c.name;
    if (!c.file) {
      EXPECT_EQ(std::filesystem::file_size(File()), 0u) << c.name;
    }
    const FileResult write = Write();
    EXPECT_TRUE(write.ok) << c.name << ": " << write.error;
    EXPECT_EQ(Hex(ReadBytes(File())), Hex(c.rewritten)) << c.name;
  }
}

TEST_F(RosterFile, DeletingTheOnlyNameLeavesAnEmptyFile) {
  WriteBytes(File(), "ab\r\n");
  ASSERT_TRUE(Read().ok);
  RemoveAt(roster_, 0);
  ASSERT_TRUE(Write().ok);
  EXPECT_EQ(std::filesystem::file_size(File()), 0u);
}

TEST_F(RosterFile, ChangesReachTheFileInRosterOrder) {
  WriteBytes(File(), "ab\r\ncd\r\n");
  ASSERT_TRUE(Read().ok);
  ASSERT_TRUE(InsertAtTop(roster_, "啊", "\x91\xA0"));
  ReplaceAt(roster_, 2, "x", "x");
  ASSERT_TRUE(Write().ok);
  EXPECT_EQ(Hex(ReadBytes(File())), Hex("\x91\xA0\r\nab\r\nx\r\n"));
}

TEST_F(RosterFile, RecordsBeyondTheCapacityAreKeptBehindTheHeldOnes) {
  const std::string file = FileOfNames(RosterCapacity + 3);
  WriteBytes(File(), file);
  ASSERT_TRUE(Read().ok);
  EXPECT_EQ(roster_.count, RosterCapacity);
  EXPECT_EQ(roster_.names[RosterCapacity - 1], "name50");
  EXPECT_EQ(roster_.overflow, (std::vector<std::string>{"name51", "name52", "name53"}));
  EXPECT_FALSE(InsertAtTop(roster_, "new", "new"));

  ASSERT_TRUE(Write().ok);
  EXPECT_EQ(ReadBytes(File()), file);

  // After a delete the next read holds one more of them; none is lost.
  RemoveAt(roster_, 0);
  ASSERT_TRUE(Write().ok);
  ASSERT_TRUE(Read().ok);
  EXPECT_EQ(roster_.count, RosterCapacity);
  EXPECT_EQ(roster_.names[0], "name1");
  EXPECT_EQ(roster_.overflow, (std::vector<std::string>{"name52", "name53"}));
}

TEST_F(RosterFile, ReadingEmptiesTheRosterFirst) {
  ASSERT_TRUE(InsertAtTop(roster_, "stale", "stale"));
  roster_.overflow.push_back("stale");
  WriteBytes(File(), "ab\r\n");
  ASSERT_TRUE(Read().ok);
  EXPECT_EQ(Names(), std::vector<std::string>{"ab"});
  EXPECT_TRUE(roster_.overflow.empty());
}

TEST_F(RosterFile, RandomBytesUnderTheLimitAreReadAndKept) {
  std::mt19937 random(4);
  std::string file(MaxRosterFileSize / 2, '\0');
  for (char& b : file) b = static_cast<char>(random());
  WriteBytes(File(), file);
  ASSERT_TRUE(Read().ok);
  const std::vector<std::string> names = Names();
  const std::vector<std::string> overflow = roster_.overflow;
  EXPECT_EQ(roster_.count, RosterCapacity);
  EXPECT_GT(overflow.size(), 100u);
  // A rewrite keeps every record that was read: reading it again gives the same roster.
  ASSERT_TRUE(Write().ok);
  ASSERT_TRUE(Read().ok);
  EXPECT_EQ(Names(), names);
  EXPECT_EQ(roster_.overflow, overflow);
}

// Inputs that are no roster: an error, a roster that refuses to be written, and the thing itself
// left exactly as it was.
TEST_F(RosterFile, NoRosterIsReadAndNothingIsReplaced) {
  std::mt19937 random(7);
  std::string noise(50u << 20, '\0');
  for (char& b : noise) b = static_cast<char>(random());

  static const struct {
    const char* name;
    void (*make)(const std::filesystem::path& file, const std::string& noise);
  } cases[] = {
      {"a folder named players.txt",
       [](const std::filesystem::path& file, const std::string&) {
         std::filesystem::create_directory(file);
         WriteBytes(file / "inside", "kept");
       }},
      {"a link that loops (fails for root too)",
       [](const std::filesystem::path& file, const std::string&) {
         std::filesystem::create_symlink(file.filename(), file);
       }},
      {"a pipe", [](const std::filesystem::path& file,
                    const std::string&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"50 MB of random bytes", [](const std::filesystem::path& file,
                                   const std::string& noise) { WriteBytes(file, noise); }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(File());
    c.make(File(), noise);
    const auto status = std::filesystem::symlink_status(File()).type();

    const FileResult read = Read();
    EXPECT_FALSE(read.ok) << c.name;
    EXPECT_NE(read.error.find(RosterFileName), std::string::npos) << c.name << ": " << read.error;
    EXPECT_EQ(roster_.count, 0) << c.name;
    EXPECT_TRUE(roster_.fileUnread) << c.name;

    ASSERT_TRUE(InsertAtTop(roster_, "ab", "ab"));
    const FileResult write = Write();
    EXPECT_FALSE(write.ok) << c.name;
    EXPECT_FALSE(write.error.empty()) << c.name;
    EXPECT_EQ(std::filesystem::symlink_status(File()).type(), status) << c.name;
    EXPECT_FALSE(std::filesystem::exists(file_io::ReplacementPath(File()))) << c.name;
  }
  // What the last case left must still be the very same bytes.
  EXPECT_TRUE(ReadBytes(File()) == noise);
  std::filesystem::remove_all(File());
}

TEST_F(RosterFile, FileWithoutReadPermissionIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  WriteBytes(File(), "ab\r\n");
  std::filesystem::permissions(File(), std::filesystem::perms::none);
  EXPECT_FALSE(Read().ok);
  EXPECT_TRUE(roster_.fileUnread);
  EXPECT_FALSE(Write().ok);
  std::filesystem::permissions(File(), std::filesystem::perms::owner_read);
  EXPECT_EQ(ReadBytes(File()), "ab\r\n");
}

// A players.txt that links to the roster kept elsewhere: the rewrite reaches that roster, and
// the link stays a link.
TEST_F(RosterFile, RewriteGoesThroughALinkToTheLinkedFile) {
  std::filesystem::create_directory(folder_ / "kept");
  const std::filesystem::path kept = folder_ / "kept" / "roster";
  WriteBytes(kept, "ab\r\n");
  std::filesystem::permissions(kept, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  std::filesystem::create_symlink("kept/roster", File());
  ASSERT_TRUE(Read().ok);
  ASSERT_TRUE(InsertAtTop(roster_, "cd", "cd"));
  const FileResult write = Write();
  EXPECT_TRUE(write.ok) << write.error;
  EXPECT_TRUE(std::filesystem::is_symlink(File()));
  EXPECT_EQ(ReadBytes(kept), "cd\r\nab\r\n");
  EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  EXPECT_FALSE(std::filesystem::exists(file_io::ReplacementPath(File())));
  EXPECT_FALSE(std::filesystem::exists(file_io::ReplacementPath(kept)));
}

TEST_F(RosterFile, FolderThatCannotHoldTheFile) {
  // A folder below a regular file cannot be created or written, whoever asks.
  WriteBytes(folder_ / "plain", "x");
  static const struct {
    const char* name;
    const char* folder;
  } cases[] = {{"below a regular file", "plain/sub"}, {"missing folder", "missing/sub"}};
  for (const auto& c : cases) {
    const std::filesystem::path folder = folder_ / c.folder;
    Roster roster;
    const FileResult read = ReadRoster(roster, folder, glyphs_);
    EXPECT_FALSE(read.ok) << c.name;
    EXPECT_FALSE(roster.fileUnread) << c.name << ": there was no file to lose";
    ASSERT_TRUE(InsertAtTop(roster, "ab", "ab"));
    const FileResult write = WriteRoster(roster, folder);
    EXPECT_FALSE(write.ok) << c.name;
    EXPECT_NE(write.error.find(RosterFileName), std::string::npos) << c.name << ": " << write.error;
  }
  EXPECT_EQ(ReadBytes(folder_ / "plain"), "x");
}

class RosterFileFailure : public RosterFile {
 protected:
  const std::string old_ = "old\r\nnames\r\n";

  void SetUp() override {
    WriteBytes(File(), old_);
    ASSERT_TRUE(Read().ok);
    ASSERT_EQ(roster_.count, 2);
    // A full roster of long names, a few kilobytes, so that a write can fail half-way.
    while (InsertAtTop(roster_, std::string(100, 'n'), std::string(100, 'n'))) {
    }
  }

  void ExpectOldFileUntouched(const FileResult& write) {
    EXPECT_FALSE(write.ok);
    EXPECT_NE(write.error.find(RosterFileName), std::string::npos) << write.error;
    EXPECT_EQ(ReadBytes(File()), old_);
    EXPECT_FALSE(std::filesystem::exists(file_io::ReplacementPath(File())));
  }
};

TEST_F(RosterFileFailure, NewFileCannotBeCreated) {
  // A non-empty folder where the new file would go cannot be removed or opened, even by root.
  const std::filesystem::path blocker = file_io::ReplacementPath(File());
  std::filesystem::create_directory(blocker);
  WriteBytes(blocker / "inside", "x");
  const FileResult write = Write();
  EXPECT_FALSE(write.ok);
  EXPECT_EQ(ReadBytes(File()), old_);
  EXPECT_EQ(ReadBytes(blocker / "inside"), "x");
}

TEST_F(RosterFileFailure, ReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  std::filesystem::permissions(
      folder_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const FileResult write = Write();
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all);
  ExpectOldFileUntouched(write);
}

// The file size limit of the process makes the kernel cut the write off after 1000 bytes, for
// root as well: a real write failing half-way on a real file system.
TEST_F(RosterFileFailure, WriteFailsHalfWay) {
  ASSERT_GT(RosterFileContent(roster_).size(), 4000u);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  ::signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of ending the process
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const FileResult write = Write();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, SIG_DFL);
  ExpectOldFileUntouched(write);
  EXPECT_NE(write.error.find("written"), std::string::npos) << write.error;
}

// A small tmpfs filled up to its last page: the write runs out of space part of the way through.
// Mounting needs the right to, and is done in a mount namespace of this process only.
TEST_F(RosterFileFailure, DiskFullHalfWay) {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "no right to mount a small file system here";
  }
  const std::filesystem::path disk = folder_ / "disk";
  std::filesystem::create_directory(disk);
  ASSERT_EQ(::mount("player_core_test", disk.c_str(), "tmpfs", 0, "size=64k"), 0)
      << std::strerror(errno);
  WriteBytes(disk / RosterFileName, old_);
  {
    // Fill the disk, then free one page: the new file gets 4096 bytes and needs more.
    std::FILE* filler = std::fopen((disk / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
    const auto size = std::filesystem::file_size(disk / "filler");
    std::filesystem::resize_file(disk / "filler", size - size % 4096 - 4096);
  }
  const FileResult write = WriteRoster(roster_, disk);
  EXPECT_FALSE(write.ok);
  EXPECT_NE(write.error.find("written"), std::string::npos) << write.error;
  EXPECT_EQ(ReadBytes(disk / RosterFileName), old_);
  EXPECT_FALSE(std::filesystem::exists(file_io::ReplacementPath(disk / RosterFileName)));
  ::umount(disk.c_str());
}

}  // namespace
}  // namespace player
