// Small glyph tables for tests: a few named characters at chosen slots, every other slot zero.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "code_page_936.h"
#include "game_text.h"

namespace player::testing {

inline GlyphTable GlyphsWith(const std::vector<std::pair<int, std::string>>& slots) {
  GlyphTable glyphs{};
  for (const auto& [slot, character] : slots) {
    const CodePage936Text code = Utf8ToCodePage936(character);
    if (code.bytes.size() != 2) throw std::invalid_argument("not a two-byte character");
    glyphs[slot] = static_cast<std::uint8_t>(code.bytes[1]);
    glyphs[GlyphSlots + slot] = static_cast<std::uint8_t>(code.bytes[0]);
  }
  return glyphs;
}

// Shows bytes as hex, so that a failed comparison of stored bytes can be read.
inline std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace player::testing
