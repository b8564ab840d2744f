// A glyph table made from a list of characters, for make-gtc.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game_text.h"

namespace player {

struct GlyphListResult {
  GlyphTable glyphs{};  // slots beyond the list stay zero, which no typed text can reach
  int slotsFilled = 0;
  std::string error;  // what is wrong with the list and where, for a person
  // One line for each character that Player cannot read back from the slot it was given: the
  // character, its slot and line, and why. The table is made all the same.
  std::vector<std::string> warnings;
  bool ok() const { return error.empty(); }
};

// The list is UTF-8 text. Every character that is not white space (space, tab, CR, LF) takes the
// next glyph slot, from slot 0 on; a line whose first character is '#' is a comment. Each
// character must be a GB2312 character (both bytes of its code 0xA0 or above: any other slot
// could never be typed) and may stand only once (the lower of two slots could never be written),
// and there are at most GlyphSlots of them.
GlyphListResult GlyphTableFromList(std::string_view list);

// Why Player cannot read back the character that slot `slot` of `glyphs` draws, or empty when it
// can: a name that holds it is stored and shown again as typed.
std::string WhyUnreadable(const GlyphTable& glyphs, const CharacterMap& characters, int slot);

}  // namespace player
