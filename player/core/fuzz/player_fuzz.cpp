// Fuzzes DecodeName and the roster reader with one fixed glyph table: the demo table with a few
// slots changed so that every kind of slot occurs (empty, a GBK code, a code that code page 936
// does not define, a first byte of zero). No code is held by two slots, so that whatever decodes
// and encodes again must decode to the same text.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "code_page_936.h"
#include "game_text.h"
#include "roster.h"

namespace {

player::GlyphTable glyphs;
player::GameCodeTable codes;
player::CharacterMap characters;

bool Same(const player::EncodedName& a, const player::EncodedName& b) {
  return a.bytes == b.bytes && a.refused == b.refused;
}

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

bool IsWellFormedUtf8(std::string_view text) {
  // Every character that decoding yields converts back to the code page, or is U+FFFD.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t len = player::Utf8SequenceLength(static_cast<unsigned char>(text[at]));
    const std::string_view character = text.substr(at, len);
    if (character != player::ReplacementCharacter &&
        player::Utf8ToCodePage936(character).consumed != character.size()) {
      return false;
    }
    at += len;
  }
  return true;
}

void SetSlot(int g, unsigned char first, unsigned char second) {
  glyphs[player::GlyphSlots + g] = first;
  glyphs[g] = second;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::optional<player::GlyphTable> demo = player::LoadGlyphTable(PLAYER_DEMO_GLYPH_FILE);
  if (!demo) {
    std::fprintf(stderr, "cannot load %s\n", PLAYER_DEMO_GLYPH_FILE);
    std::exit(1);
  }
  glyphs = *demo;
  for (int g = 160; g < 170; ++g) SetSlot(g, 0, 0);  // empty slots
  SetSlot(170, 0x81, 0x40);                          // GBK extension character
  SetSlot(171, 0xAA, 0xA1);                          // not defined by the code page
  SetSlot(172, 0x00, 0x41);                          // no two-byte code
  SetSlot(173, 0xA1, 0xA1);                          // full-width space
  codes = player::BuildGameCodeTable(glyphs);
  characters = player::CharacterMap(codes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string text = player::DecodeName(bytes, glyphs);
  Check(IsWellFormedUtf8(text), "decoded text is well-formed code page text");
  const player::EncodedName again = player::EncodeName(text, characters);
  Check(Same(again, player::EncodeNameByConversion(text, codes)),
        "the character map encodes as the conversion path");
  if (again.ok()) {
    Check(player::DecodeName(again.bytes, glyphs) == text,
          "decode(encode(decode(b))) == decode(b)");
  }
  // Arbitrary bytes as typed text: both ways agree, and an accepted name reads back as typed.
  const player::EncodedName typed = player::EncodeName(bytes, characters);
  Check(Same(typed, player::EncodeNameByConversion(bytes, codes)),
        "the character map encodes arbitrary bytes as the conversion path");
  if (typed.ok()) Check(player::DecodeName(typed.bytes, glyphs) == bytes, "accepted reads back");

  player::Roster roster;
  player::ParseRoster(bytes, glyphs, roster);
  Check(roster.count >= 0 && roster.count <= player::RosterCapacity, "count within capacity");
  for (int i = 0; i < roster.count; ++i) {
    Check(!roster.names[i].empty(), "no empty name is shown");
    Check(roster.records[i].find_first_of("\r\n") == std::string::npos,
          "no line end inside a record");
  }
  for (const std::string& record : roster.unshown) {
    Check(!record.empty(), "no blank record is kept");
    Check(record.find_first_of("\r\n") == std::string::npos, "no line end inside a record");
    Check(roster.count == player::RosterCapacity || player::DecodeName(record, glyphs).empty(),
          "a record with a name is unshown only behind a full roster");
  }
  // No byte is lost: the records, shown and unshown, are the file's records, each list in the
  // file's order.
  std::vector<std::string_view> inFile;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    if (end > start) inFile.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  std::size_t shown = 0;
  std::size_t unshown = 0;
  for (std::string_view record : inFile) {
    if (shown < static_cast<std::size_t>(roster.count) && roster.records[shown] == record) {
      ++shown;
    } else if (unshown < roster.unshown.size() && roster.unshown[unshown] == record) {
      ++unshown;
    } else {
      Check(false, "every record of the file is held, in file order");
    }
  }
  Check(shown == static_cast<std::size_t>(roster.count) && unshown == roster.unshown.size(),
        "nothing is held that the file does not hold");
  // What the writer puts into the file reads back as the same roster.
  player::Roster reread;
  player::ParseRoster(player::RosterFileContent(roster), glyphs, reread);
  Check(reread.count == roster.count && reread.names == roster.names &&
            reread.records == roster.records && reread.unshown == roster.unshown,
        "a rewritten roster reads back unchanged");
  return 0;
}
