// The scenarios bundled with the project, scenarios/<module>/<name>.toml, of the modules a build
// makes: the cases of the tests that play each of them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace gamehost::testing {

struct BundledScenario {
  std::string module;  // the folder's name, which is the module's
  std::filesystem::path file;
};

inline void PrintTo(const BundledScenario& s, std::ostream* os) {
  *os << s.file.string();
}

// In path order. builtModules: the names of the modules the build makes, separated by commas.
inline std::vector<BundledScenario> BundledScenarios(const std::string& folder,
                                                     const std::string& builtModules) {
  namespace fs = std::filesystem;
  std::vector<BundledScenario> all;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string module = entry.path().filename().string();
    if (!entry.is_directory() ||
        ("," + builtModules + ",").find("," + module + ",") == std::string::npos)
      continue;
    for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
      if (file.path().extension() == ".toml") all.push_back({module, file.path()});
  }
  std::sort(all.begin(), all.end(),
            [](const BundledScenario& a, const BundledScenario& b) { return a.file < b.file; });
  return all;
}

}  // namespace gamehost::testing
