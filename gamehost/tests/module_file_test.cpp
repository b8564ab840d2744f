// Module files that gamehost must refuse before the loader maps them: each gets one line naming
// the problem and exit code 1, never a crash or a hang, and the file stays as it was.
#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "refusal.h"

namespace {

using gamehost::testing::ExpectRefusal;
using gamehost::testing::Gamehost;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::ScratchDir;

// Runs the gamehost program on broken, foreign or special files given as its module and checks how
// it turns them down. The fixture prepares a small scenario and holds a good module's bytes in
// memory; the tests write damaged copies of these to a scratch folder and start the host on each
// copy. One test walks a table of distinct problems, the other cuts a real module at many lengths
// and then checks that the uncut segments still play.
const char* ProbeMap = R"toml(ticks = 3
[[group]]
name = "Player0"
[[group.units]]
type = "Foot"
)toml";

// The end of the last loadable segment's bytes in an ELF file: a copy cut before it cannot be
// mapped whole.
std::size_t SegmentsEnd(const std::string& bytes) {
  // Headers are copied out with memcpy because a string's bytes carry no alignment promise for
  // these structs. The caller must pass a complete 64-bit ELF file, since nothing is checked here.
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  std::size_t end = 0;
  for (int i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, bytes.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    // File size counts here, not memory size: zero-filled data takes no bytes in the file. A
    // segment at offset 8192 with 768 file bytes gives 8960. With no loadable segment the result
    // stays 0.
    if (ph.p_type == PT_LOAD) end = std::max<std::size_t>(end, ph.p_offset + ph.p_filesz);
  }
  return end;
}

class ModuleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs without its
    // folder or probe bytes.
    ASSERT_FALSE(dir.path().empty());
    scenario = dir.Write("probe.toml", ProbeMap);
    probe = ReadFile(PROBE_MODULE);
    ASSERT_GT(probe.size(), 1000u);
  }
  // A copy of the probe with bytes changed at offset.
  std::string Patched(const std::string& name, std::size_t offset, const std::string& bytes) {
    // As many bytes are replaced as are put in, so the length and all later offsets stay the same
    // and only the patched field can cause the refusal.
    std::string copy = probe;
    copy.replace(offset, bytes.size(), bytes);
    return dir.Write(name, copy);
  }
  void Refused(const std::string& module, const std::string& problem) {
    ExpectRefusal({"run", module, "--scenario", scenario}, {module + ": " + problem},
                  {module, scenario});
  }

  ScratchDir dir;
  std::string scenario, probe;
};

TEST_F(ModuleFiles, RefusedWithOneLineNamingTheProblem) {
  // Opening a pipe that has no writer blocks, so a host that opened this one to read it would
  // hang.
  const std::string fifo = dir.File("fifo.so");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string elf32 = probe.substr(0, 64);
  elf32[EI_CLASS] = ELFCLASS32;
  const std::string relative =
      std::filesystem::relative(LACKING_HOST_MODULE, std::filesystem::current_path()).string();
  // Searching backwards from position 0 can match only at the start, so npos means the path is not
  // absolute.
  ASSERT_EQ(relative.rfind("/", 0), std::string::npos) << relative;
  const struct {
    const char* name;
    std::string module;
    std::string problem;
  } cases[] = {
      {"an empty file", dir.Write("empty.so", ""),
       "not a loadable module: it is not a shared library (no ELF header)"},
      {"a text file", dir.Write("notes.so", "just words\n"),
       "not a loadable module: it is not a shared library"},
      {"cut inside the ELF header", dir.Write("cut40.so", probe.substr(0, 40)),
       "not a loadable module: the file is cut short (40 bytes"},
      {"cut at 4096 bytes", dir.Write("cut4096.so", probe.substr(0, 4096)),
       "not a loadable module: the file is cut short (4096 bytes"},
      {"a 32-bit ELF file", Patched("class32.so", EI_CLASS, std::string(1, ELFCLASS32)),
       "not a loadable module: it is a 32-bit file; this host is 64-bit"},
      {"another byte order", Patched("msb.so", EI_DATA, std::string(1, ELFDATA2MSB)),
       "not a loadable module: its byte order is not this host's"},
      {"another machine", Patched("arm.so", offsetof(Elf64_Ehdr, e_machine), "\xB7\x00"),
       "not a loadable module: it is built for 64-bit ARM; this host runs on x86-64"},
      {"an executable, not a library", Patched("exec.so", offsetof(Elf64_Ehdr, e_type), "\x02\x00"),
       "not a loadable module: it is not a shared library"},
      {"a Windows file", dir.Write("windows.so", "MZ" + std::string(200, '\0')),
       "not a loadable module: it is a Windows file, not a module for this host"},
      {"a named pipe", fifo, "it is a named pipe, not a module file"},
      {"a device", "/dev/null", "it is a device, not a module file"},
      {"a folder", dir.File(""), "it is a folder, not a module file"},
      {"exports that are data", DATA_EXPORTS_MODULE,
       "not a mission module: its OnInit is data, not a function"},
      {"a ProcessScenary that is data", DATA_PROCESS_SCENARY_MODULE,
       "not a mission module: its ProcessScenary is data, not a function"},
      {"a relative path to a module lacking a host function", relative,
       "not a loadable module: it needs the host function SummonReinforcements, which this host "
       "lacks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Refused(c.module, c.problem);
  }
}

// Every length a copy of a real module can be cut to before its last segment ends (in steps,
// to keep the test short) is refused, and the whole file still plays.
TEST_F(ModuleFiles, EveryCutOfARealModuleIsRefused) {
  const std::string clash5 = ReadFile(CLASH5_MODULE);
  const std::size_t end = SegmentsEnd(clash5);
  ASSERT_GT(end, 4096u);
  ASSERT_LE(end, clash5.size());
  // Lengths 0 to 128 are tried one by one, which covers the 64-byte ELF header, then 225, 322 and
  // so on, staying below end.
  for (std::size_t n = 0; n < end; n += n < 128 ? 1 : 97) {
    SCOPED_TRACE("cut to " + std::to_string(n) + " bytes");
    const std::string cut = dir.Write("cut.so", clash5.substr(0, n));
    ProcessResult r = Gamehost({"run", cut, "--scenario", scenario});
    // Checked first because an exit code means nothing for a process that a signal ended.
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
    ASSERT_EQ(r.exitCode, 1) << r.err;
    ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
    ASSERT_NE(r.err.find("not a loadable module"), std::string::npos) << r.err;
  }
  // Cut exactly at end, this copy loses whatever follows the segments, yet it must play: that
  // shows end is the true limit and the refusals above come from missing segment bytes.
  const std::string whole = dir.Write("whole.so", clash5.substr(0, end));
  ProcessResult r = Gamehost({"run", whole, "--scenario", scenario});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
