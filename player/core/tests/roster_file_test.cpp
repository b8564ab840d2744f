// players.txt: reading, writing, and what is left when either fails.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#endif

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

  // The names in the folder other than players.txt and what `kept` lists: a file that a
  // replacement left behind would show here.
  std::set<std::string> Strays(const std::set<std::string>& kept = {}) const {
    std::set<std::string> strays;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().u8string();
      if (name != RosterFileName && kept.count(name) == 0) strays.insert(name);
    }
    return strays;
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
  // Random bytes one past the largest roster that is read: what matters is the size.
  std::mt19937 random(7);
  std::string noise(static_cast<std::size_t>(MaxRosterFileSize) + 1, '\0');
  for (char& b : noise) b = static_cast<char>(random());

  static const struct {
    const char* name;
    void (*make)(const std::filesystem::path& file, const std::string& noise);
    RosterProblem problem;
  } cases[] = {
      {"a folder named players.txt",
       [](const std::filesystem::path& file, const std::string&) {
         std::filesystem::create_directory(file);
         WriteBytes(file / "inside", "kept");
       },
       RosterProblem::NotRegular},
#ifndef _WIN32
      {"a link that loops (fails for root too)",
       [](const std::filesystem::path& file, const std::string&) {
         std::filesystem::create_symlink(file.filename(), file);
       },
       RosterProblem::Other},
      {"a pipe",
       [](const std::filesystem::path& file, const std::string&) {
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       },
       RosterProblem::NotRegular},
#endif
      {"random bytes one past the size limit",
       [](const std::filesystem::path& file, const std::string& noise) { WriteBytes(file, noise); },
       RosterProblem::TooLarge},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(File());
    c.make(File(), noise);
    const auto status = std::filesystem::symlink_status(File()).type();

    const FileResult read = Read();
    EXPECT_FALSE(read.ok) << c.name;
    EXPECT_EQ(read.problem, c.problem) << c.name << ": " << read.error;
    EXPECT_NE(read.error.find(RosterFileName), std::string::npos) << c.name << ": " << read.error;
    EXPECT_EQ(roster_.count, 0) << c.name;
    EXPECT_TRUE(roster_.fileUnread) << c.name;

    ASSERT_TRUE(InsertAtTop(roster_, "ab", "ab"));
    const FileResult write = Write();
    EXPECT_FALSE(write.ok) << c.name;
    EXPECT_EQ(write.problem, RosterProblem::NotRead) << c.name;
    EXPECT_EQ(std::filesystem::symlink_status(File()).type(), status) << c.name;
    EXPECT_EQ(Strays(), std::set<std::string>{}) << c.name;
  }
  // What the last case left must still be the very same bytes.
  EXPECT_TRUE(ReadBytes(File()) == noise);
  std::filesystem::remove_all(File());
}

#ifndef _WIN32
TEST_F(RosterFile, FileWithoutReadPermissionIsNotReplaced) {
  WriteBytes(File(), "ab\r\n");
  testing::OpenToEveryone(folder_.path());
  std::filesystem::permissions(File(), std::filesystem::perms::none);
  const std::string outcome = testing::RunUnprivileged([this] {
    const FileResult read = Read();
    const bool unread = roster_.fileUnread;
    const FileResult write = Write();
    return std::to_string(read.ok) + std::to_string(read.problem == RosterProblem::NoPermission) +
           std::to_string(unread) + std::to_string(write.problem == RosterProblem::NotRead);
  });
  EXPECT_EQ(outcome, "0111") << "read ok, no permission, unread, not replaced";
  std::filesystem::permissions(File(), std::filesystem::perms::owner_read);
  EXPECT_EQ(ReadBytes(File()), "ab\r\n");
}
#endif

#ifndef _WIN32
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
  EXPECT_EQ(Strays({"kept"}), std::set<std::string>{});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "kept"),
                          std::filesystem::directory_iterator()),
            1);
}
#endif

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
    EXPECT_EQ(Strays(), std::set<std::string>{});
  }
};

// A read-only players.txt in a folder that can be written: the user meant it to stay.
TEST_F(RosterFileFailure, ReadOnlyFile) {
  std::filesystem::permissions(File(), std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  const FileResult write = Write();
  EXPECT_EQ(write.problem, RosterProblem::ReadOnly) << write.error;
  ExpectOldFileUntouched(write);
}

#ifndef _WIN32
TEST_F(RosterFileFailure, ReadOnlyFolder) {
  testing::OpenToEveryone(folder_.path());
  std::filesystem::permissions(File(), std::filesystem::perms::all);
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
  const std::string outcome = testing::RunUnprivileged([this] {
    const FileResult write = Write();
    return std::to_string(write.ok) + std::to_string(write.problem == RosterProblem::NoPermission) +
           " " + write.error;
  });
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(outcome.substr(0, 2), "01") << outcome;
  EXPECT_NE(outcome.find(RosterFileName), std::string::npos) << outcome;
  EXPECT_EQ(ReadBytes(File()), old_);
  EXPECT_EQ(Strays(), std::set<std::string>{});
}

// The change of the new file's mode to the old one's fails (a seccomp filter makes fchmod
// fail with EPERM in a child process): reported, and the old file stays.
TEST_F(RosterFileFailure, ModeThatCannotBeSet) {
  const std::string outcome = testing::RunInChild([this]() -> std::string {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fchmod, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      return "no filter";
    }
    const FileResult write = Write();
    return std::to_string(write.ok) + std::to_string(write.problem == RosterProblem::NoPermission) +
           " " + write.error;
  });
  EXPECT_EQ(outcome.substr(0, 2), "01") << outcome;
  EXPECT_NE(outcome.find("permissions"), std::string::npos) << outcome;
  EXPECT_EQ(ReadBytes(File()), old_);
  EXPECT_EQ(Strays(), std::set<std::string>{});
}
#endif

#ifndef _WIN32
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
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk),
                          std::filesystem::directory_iterator()),
            2)
      << "players.txt and the filler only";
  ::umount(disk.c_str());
}

#endif

// --- a file the next start must still read ---------------------------------------------------

TEST_F(RosterFile, WriteThatTheNextReadWouldRefuseIsRefused) {
  WriteBytes(File(), "ab\r\n");
  ASSERT_TRUE(Read().ok);
  // "ab\r\n" and a record of n bytes with its line end: the file is n + 6 bytes.
  static const struct {
    std::size_t fileSize;
    bool written;
  } cases[] = {{MaxRosterFileSize - 1, true},
               {MaxRosterFileSize, true},
               {MaxRosterFileSize + 1, false},
               {2 * MaxRosterFileSize, false}};
  for (const auto& c : cases) {
    const std::string before = ReadBytes(File());
    Roster next = roster_;
    ASSERT_TRUE(InsertAtTop(next, "long", std::string(c.fileSize - 6, 'x')));
    const FileResult write = WriteRoster(next, folder_.path());
    EXPECT_EQ(write.ok, c.written) << c.fileSize;
    if (!c.written) {
      EXPECT_EQ(write.problem, RosterProblem::WouldBeTooLarge) << c.fileSize;
      EXPECT_EQ(ReadBytes(File()), before) << c.fileSize;
      continue;
    }
    EXPECT_EQ(std::filesystem::file_size(File()), c.fileSize);
    Roster reread;
    EXPECT_TRUE(ReadRoster(reread, folder_.path(), glyphs_).ok) << c.fileSize;
    EXPECT_EQ(reread.count, 2) << c.fileSize;
    RemoveAt(next, 0);  // back to "ab" alone
    ASSERT_TRUE(WriteRoster(next, folder_.path()).ok);
    roster_ = next;
  }
  EXPECT_EQ(Strays(), std::set<std::string>{});
}

// --- two programs on one folder --------------------------------------------------------------

// Writers replace the file over and over while a reader looks at it: every look finds one whole
// roster that some writer wrote, no write fails, and nothing is left beside it. A file the user
// named players.txt.new is no business of the writers.
TEST_F(RosterFile, WritersAtOnceNeverShowAHalfWrittenFile) {
  WriteBytes(folder_ / "players.txt.new", "the user's own\r\n");
  constexpr int Writers = 4;
  constexpr int Writes = 150;
  const auto Name = [](int w, int i) {
    return "writer" + std::to_string(w) + "name" + std::to_string(i);
  };
  std::set<std::string> wholeFiles = {"ab\r\n"};
  for (int w = 0; w < Writers; ++w) {
    std::string content;
    for (int i = 0; i < 40; ++i) content += Name(w, i) + "\r\n";
    wholeFiles.insert(content);
  }
  WriteBytes(File(), "ab\r\n");
  std::atomic<int> running{Writers};
  std::atomic<int> failures{0};
  std::vector<std::string> errors(Writers);
  std::vector<std::thread> writers;
  for (int w = 0; w < Writers; ++w) {
    writers.emplace_back([&, w] {
      Roster roster;
      for (int i = 0; i < 40; ++i) roster.names[i] = roster.records[i] = Name(w, i);
      roster.count = 40;
      for (int i = 0; i < Writes; ++i) {
        roster.onDisk = {};  // each writer stands for a program that does not see the others
        const FileResult write = WriteRoster(roster, folder_.path());
        if (!write.ok) {
          ++failures;
          errors[w] = write.error;
        }
      }
      --running;
    });
  }
  int looks = 0;
  int torn = 0;
  std::string example;
  while (running > 0) {
    const file_io::ReadOutcome look = file_io::ReadWholeFile(File(), MaxRosterFileSize);
#ifdef _WIN32
    // A reader holds off a replacement while it has the file open; one that never lets go (no
    // program reads the roster without a pause) would starve the writers' retries.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The moment a file is moved over it, Windows may refuse to open players.txt at all.
    if (!look.ok()) continue;
#endif
    const std::string& bytes = look.bytes;
    ++looks;
    if (wholeFiles.count(bytes) == 0) {
      ++torn;
      example = bytes.substr(0, 40);
    }
  }
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(torn, 0) << "in " << looks << " looks, e.g. '" << example << "'";
  EXPECT_EQ(failures, 0) << errors[0] << errors[1] << errors[2] << errors[3];
  EXPECT_EQ(ReadBytes(folder_ / "players.txt.new"), "the user's own\r\n");
  EXPECT_EQ(Strays({"players.txt.new"}), std::set<std::string>{});
}

// --- a roster changed outside while it is held -----------------------------------------------

TEST_F(RosterFile, WriteOverAFileChangedSinceItWasReadIsRefused) {
  static const struct {
    const char* name;
    void (*change)(const std::filesystem::path& file);
  } cases[] = {
      {"appended to",
       [](const std::filesystem::path& file) { WriteBytes(file, ReadBytes(file) + "cd\r\n"); }},
      {"replaced, same size",
       [](const std::filesystem::path& file) { WriteBytes(file, "xy\r\n"); }},
      {"emptied", [](const std::filesystem::path& file) { WriteBytes(file, ""); }},
      {"deleted", [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
      {"2 MB that the start would refuse",
       [](const std::filesystem::path& file) {
         WriteBytes(file, std::string(2 * MaxRosterFileSize, 'z'));
       }},
#ifndef _WIN32
      {"swapped for a link to the same bytes",
       [](const std::filesystem::path& file) {
         WriteBytes(file.parent_path() / "elsewhere", ReadBytes(file));
         std::filesystem::remove(file);
         std::filesystem::create_symlink("elsewhere", file);
       }},
#endif
  };
  for (const auto& c : cases) {
    std::filesystem::remove(folder_ / "elsewhere");
    std::filesystem::remove(File());
    WriteBytes(File(), "ab\r\n");
    ASSERT_TRUE(Read().ok) << c.name;
    c.change(File());
    const auto type = std::filesystem::symlink_status(File()).type();
    const std::string changed = ReadBytes(File());

    ASSERT_TRUE(InsertAtTop(roster_, "new", "new"));
    const FileResult write = Write();
    EXPECT_FALSE(write.ok) << c.name;
    EXPECT_EQ(write.problem, RosterProblem::ChangedOutside) << c.name << ": " << write.error;
    EXPECT_EQ(std::filesystem::symlink_status(File()).type(), type) << c.name;
    EXPECT_TRUE(ReadBytes(File()) == changed) << c.name;
    EXPECT_EQ(Strays({"elsewhere"}), std::set<std::string>{}) << c.name;
  }
}

TEST_F(RosterFile, EachWriteIsCheckedAgainstTheLastOne) {
  WriteBytes(File(), "ab\r\n");
  ASSERT_TRUE(Read().ok);
  ASSERT_TRUE(InsertAtTop(roster_, "cd", "cd"));
  ASSERT_TRUE(Write().ok);
  ASSERT_TRUE(InsertAtTop(roster_, "ef", "ef"));
  EXPECT_TRUE(Write().ok) << "its own last write is no change from outside";
  WriteBytes(File(), "ab\r\n");
  EXPECT_EQ(Write().problem, RosterProblem::ChangedOutside);
}

}  // namespace
}  // namespace player
