// What every fuzzed reader promises: a refusal is one printable line.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gamehost::fuzz {

inline void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

inline void CheckOneLine(const std::string& error) {
  Check(!error.empty(), "a refusal says why");
  for (unsigned char c : error) Check(c >= 0x20 && c < 0x7F, "a refusal is one printable line");
}

}  // namespace gamehost::fuzz
