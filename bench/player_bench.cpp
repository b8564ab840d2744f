// Player's core on realistic input: the demo glyph table, names of two to four characters as
// players type them, and a full roster of 51 names.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game_text.h"
#include "roster.h"

namespace {

// Every character lies in the demo table's 2560 slots, in slots that read back.
const std::vector<std::string> kNames = {
    "曹操", "陈建国", "高飞", "李明", "马超",  "白冰",  "丁奉",    "吕蒙",
    "马良", "孟获",   "陈国", "黄蒙", "李明2", "Cao曹", "Player1", "马超Ma",
};

struct Demo {
  player::GlyphTable glyphs{};
  player::GameCodeTable codes{};
  player::CharacterMap characters;
  std::vector<std::string> stored;  // kNames as EncodeName stores them
  bool ok = false;

  Demo() {
    const auto loaded = player::LoadGlyphTable(PLAYER_DEMO_GLYPH_FILE);
    if (!loaded) return;
    glyphs = *loaded;
    codes = player::BuildGameCodeTable(glyphs);
    characters = player::CharacterMap(codes);
    for (const std::string& name : kNames) {
      const player::EncodedName encoded = player::EncodeName(name, characters);
      if (!encoded.ok() || player::DecodeName(encoded.bytes, glyphs) != name) return;
      stored.push_back(encoded.bytes);
    }
    ok = true;
  }
};

const Demo& TheDemo() {
  static const Demo demo;
  return demo;
}

bool Ready(benchmark::State& state) {
  if (!TheDemo().ok) state.SkipWithError("demo glyph table missing, or a name it cannot store");
  return TheDemo().ok;
}

void BM_BuildGameCodeTable(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(player::BuildGameCodeTable(TheDemo().glyphs));
}
BENCHMARK(BM_BuildGameCodeTable);

// Once at start-up.
void BM_BuildCharacterMap(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(player::CharacterMap(TheDemo().codes));
}
BENCHMARK(BM_BuildCharacterMap)->Unit(benchmark::kMicrosecond);

// EncodeName, BM_IconvToCodePage936 and BM_EncodeNameByConversion run in one program on the same
// names; main prints the ratios.
void BM_EncodeName(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    for (const std::string& name : kNames) {
      benchmark::DoNotOptimize(player::EncodeName(name, TheDemo().characters));
    }
  }
  state.SetItemsProcessed(state.iterations() * kNames.size());
}
BENCHMARK(BM_EncodeName);

// The way EncodeName went before the map: the code page conversion, then the table.
void BM_EncodeNameByConversion(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    for (const std::string& name : kNames) {
      benchmark::DoNotOptimize(player::EncodeNameByConversion(name, TheDemo().codes));
    }
  }
  state.SetItemsProcessed(state.iterations() * kNames.size());
}
BENCHMARK(BM_EncodeNameByConversion);

// glibc's conversion of the same names alone: UTF-8 to code page 936 with one open descriptor.
void BM_IconvToCodePage936(benchmark::State& state) {
  iconv_t cd = iconv_open("CP936", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("no CP936 in iconv");
    return;
  }
  for (auto _ : state) {
    for (const std::string& name : kNames) {
      std::string out(name.size() * 2, '\0');
      char* in = const_cast<char*>(name.data());
      std::size_t inLeft = name.size();
      char* dst = out.data();
      std::size_t dstLeft = out.size();
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      iconv(cd, &in, &inLeft, &dst, &dstLeft);
      out.resize(out.size() - dstLeft);
      benchmark::DoNotOptimize(out);
    }
  }
  iconv_close(cd);
  state.SetItemsProcessed(state.iterations() * kNames.size());
}
BENCHMARK(BM_IconvToCodePage936);

void BM_DecodeName(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    for (const std::string& bytes : TheDemo().stored) {
      benchmark::DoNotOptimize(player::DecodeName(bytes, TheDemo().glyphs));
    }
  }
  state.SetItemsProcessed(state.iterations() * kNames.size());
}
BENCHMARK(BM_DecodeName);

// Start-up read and one rewrite of a full roster, in a folder of its own (flushed to disk).
void BM_ReadAndWriteFullRoster(benchmark::State& state) {
  if (!Ready(state)) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "player_bench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  player::Roster full;
  for (int i = 0; i < player::RosterCapacity; ++i) {
    const std::size_t n = i % kNames.size();
    player::InsertAtTop(full, kNames[n] + std::to_string(i),
                        TheDemo().stored[n] + std::to_string(i));
  }
  if (!player::WriteRoster(full, folder).ok) state.SkipWithError("cannot write the roster");
  player::Roster roster;
  for (auto _ : state) {
    const player::FileResult read = player::ReadRoster(roster, folder, TheDemo().glyphs);
    const player::FileResult written = player::WriteRoster(roster, folder);
    if (!read.ok || !written.ok || roster.count != player::RosterCapacity) {
      state.SkipWithError("roster round trip failed");
      break;
    }
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadAndWriteFullRoster)->Unit(benchmark::kMicrosecond);

// Keeps the mean time of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double iconv = reporter.times["BM_IconvToCodePage936"];
  if (iconv > 0) {
    for (const char* name : {"BM_EncodeName", "BM_EncodeNameByConversion"}) {
      const double t = reporter.times[name];
      if (t > 0) std::printf("%s / BM_IconvToCodePage936: %.3f\n", name, t / iconv);
    }
  }
  benchmark::Shutdown();
  return 0;
}
