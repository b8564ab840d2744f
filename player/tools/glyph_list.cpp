/*
 * Builds a glyph table from a UTF-8 list of characters, giving out slots from 0 upward in the
 * order the characters appear. Parsing stops at the first error and hands back a blank table with
 * a message naming the line. Once the whole list is accepted, a second pass sends each filled slot
 * through the encoder and decoder. A slot that does not come back as the same character adds a
 * warning, but the table is kept.
 */
#include "glyph_list.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "code_page_936.h"

namespace player {

namespace {

std::string CodeText(GameCode code) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X %02X", code >> 8, code & 0xFF);
  return text;
}

}  // namespace

// Returns an empty string when the slot's character survives the round trip, otherwise the reason
// as a phrase for the warning. The slot is tested before encoding so that the more specific reason
// is given.
std::string WhyUnreadable(const GlyphTable& glyphs, const CharacterMap& characters, int slot) {
  const char code[] = {static_cast<char>(glyphs[GlyphSlots + slot]),
                       static_cast<char>(glyphs[slot])};
  // The array has no terminating zero, so the length 2 must be passed.
  const std::string character = CodePage936ToUtf8(std::string_view(code, 2));
  const std::string stored = CodeText(GameCodeOfSlot(slot));
  if (!IsReadableSlot(slot)) {
    return "its game code " + stored +
           " has a second byte below 0xA0, which Player's reader drops (slot mod 128 below 32), "
           "so Player refuses it";
  }
  const EncodedName name = EncodeName(character, characters);
  if (!name.ok()) {
    return "the code page does not convert it back to its own code, so Player refuses it";
  }
  const std::string back = DecodeName(name.bytes, glyphs);
  if (back != character) return "it is stored as " + stored + " but reads back as '" + back + "'";
  return {};
}

GlyphListResult GlyphTableFromList(std::string_view list) {
  GlyphListResult result;
  std::array<int, 96 * 96> slotOfCode;  // which slot already holds a code, -1 when none
  slotOfCode.fill(-1);
  std::vector<std::pair<int, int>> lineOfSlot;  // slot, the line it was given on
  int lineNumber = 0;
  std::size_t lineStart = 0;
  while (lineStart < list.size() && result.ok()) {
    ++lineNumber;
    std::size_t lineEnd = list.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = list.size();
    const std::string_view line = list.substr(lineStart, lineEnd - lineStart);
    // After a last line without a newline this is one past the end of the list, which also ends
    // the loop.
    lineStart = lineEnd + 1;
    // Only a '#' in the very first column makes a comment; after a space it is read as a character
    // and refused.
    if (!line.empty() && line[0] == '#') continue;
    const auto fail = [&](std::string_view character, const std::string& why) {
      result.error =
          "line " + std::to_string(lineNumber) + ": '" + std::string(character) + "' " + why;
    };
    std::size_t at = 0;
    while (at < line.size() && result.ok()) {
      const char c = line[at];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++at;
        continue;
      }
      // A sequence cut off by the line end is shortened by substr, and `at` may then pass the end,
      // so the loop tests with < and not !=.
      const std::size_t len = Utf8SequenceLength(static_cast<unsigned char>(c));
      const std::string_view character = line.substr(at, len);
      at += len;
      const CodePage936Text code = Utf8ToCodePage936(character);
      if (code.consumed != character.size()) {
        fail(character, "is not a character of code page 936");
      } else if (code.bytes.size() != 2 || static_cast<unsigned char>(code.bytes[0]) < 0xA0 ||
                 static_cast<unsigned char>(code.bytes[1]) < 0xA0) {
        fail(character, "is not a GB2312 character (both bytes of its code 0xA0 or above)");
      } else if (result.slotsFilled == GlyphSlots) {
        fail(character,
             "is one character too many: the font has " + std::to_string(GlyphSlots) + " slots");
      } else {
        const unsigned char first = static_cast<unsigned char>(code.bytes[0]);
        const unsigned char second = static_cast<unsigned char>(code.bytes[1]);
        // The checks above keep both bytes in 0xA0 to 0xFF, so each offset is 0 to 95: B0 A1 gives
        // 16 * 96 + 1 = 1537. The reference lets the assignment below record the slot.
        int& holder = slotOfCode[(first - 0xA0) * 96 + (second - 0xA0)];
        if (holder >= 0) {
          fail(character, "already has slot " + std::to_string(holder));
        } else {
          holder = result.slotsFilled;
          // Second bytes fill the first half of the table, lead bytes the half starting at
          // GlyphSlots.
          result.glyphs[holder] = second;
          result.glyphs[GlyphSlots + holder] = first;
          lineOfSlot.emplace_back(holder, lineNumber);
          ++result.slotsFilled;
        }
      }
    }
  }
  if (!result.ok()) {
    result.glyphs = GlyphTable{};
    return result;
  }
  // Made only now because the map must cover every slot the list filled.
  const CharacterMap characters(BuildGameCodeTable(result.glyphs));
  for (const auto& [slot, line] : lineOfSlot) {
    const std::string why = WhyUnreadable(result.glyphs, characters, slot);
    if (why.empty()) continue;
    const char code[] = {static_cast<char>(result.glyphs[GlyphSlots + slot]),
                         static_cast<char>(result.glyphs[slot])};
    result.warnings.push_back("line " + std::to_string(line) + ": '" +
                              CodePage936ToUtf8(std::string_view(code, 2)) + "' in slot " +
                              std::to_string(slot) + " cannot be read back: " + why);
  }
  return result;
}

}  // namespace player
