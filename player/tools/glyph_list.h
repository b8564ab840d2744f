// A glyph table made from a list of characters, for make-gtc.
#pragma once

#include <string>
#include <string_view>

#include "game_text.h"

namespace player {

struct GlyphListResult {
  GlyphTable glyphs{};  // slots beyond the list stay zero, which no typed text can reach
  int slotsFilled = 0;
  std::string error;  // what is wrong with the list and where, for a person
  bool ok() const { return error.empty(); }
};

// The list is UTF-8 text. Every character that is not white space (space, tab, CR, LF) takes the
// next glyph slot, from slot 0 on; a line whose first character is '#' is a comment. Each
// character must be a GB2312 character (both bytes of its code 0xA0 or above: any other slot
// could never be typed) and may stand only once (the lower of two slots could never be written),
// and there are at most GlyphSlots of them.
GlyphListResult GlyphTableFromList(std::string_view list);

}  // namespace player
