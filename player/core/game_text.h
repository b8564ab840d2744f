// The game font's glyph table (gtc.dat) and the game's own two-byte glyph code.
// All text inside player/core is UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player {

constexpr int GlyphSlots = 2560;
constexpr std::size_t GlyphFileSize = 2 * GlyphSlots;  // 5120

// Byte g: second byte of the GB2312 code that slot g draws; byte 2560 + g: its first byte.
using GlyphTable = std::array<std::uint8_t, GlyphFileSize>;

// The stored code of one glyph slot, first byte in the high half.
using GameCode = std::uint16_t;

// Indexed [first byte - 0xA0][second byte - 0xA0] of a GB2312 code; 0 means no slot draws it.
using GameCodeTable = std::array<std::array<std::int32_t, 96>, 96>;

GameCode GameCodeOfSlot(int slot);

// One character of UTF-8 text: its code point and length, or ok false for bytes that are not
// well-formed UTF-8 (then length 1, so that a scan goes on at the next byte).
struct Utf8Character {
  char32_t code = 0;
  std::size_t length = 1;
  bool ok = false;
};
Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at);

// True when the file exists and is exactly GlyphFileSize bytes long; the content is not examined.
bool IsValidGlyphFile(const std::filesystem::path& path);

// The file's first 5120 bytes; nullopt when it cannot be read whole.
std::optional<GlyphTable> LoadGlyphTable(const std::filesystem::path& path);

// A slot whose game code has a second byte below 0xA0 (slot mod 128 below 32) is left out like
// a slot without a GB2312 code: the roster reader cannot read its code back, so a character
// stored there would be lost at the next start.
GameCodeTable BuildGameCodeTable(const GlyphTable& glyphs);

// True for the slots whose game code reads back (slot mod 128 is 32 or above).
constexpr bool IsReadableSlot(int slot) {
  return slot >= 0 && slot < GlyphSlots && slot % 128 >= 32;
}

// A direct map from a character of the Basic Multilingual Plane to its game code (0: none), made
// once from the GameCodeTable through the platform's code page 936 conversion, so that it takes
// exactly the characters that the conversion path takes.
class CharacterMap {
 public:
  CharacterMap() = default;  // maps nothing
  explicit CharacterMap(const GameCodeTable& codes);

  GameCode operator[](char32_t character) const {
    return character < codes_.size() ? codes_[character] : 0;
  }

 private:
  std::vector<GameCode> codes_;  // indexed by code point, 65536 entries once built
};

struct EncodedName {
  std::string bytes;    // the stored bytes, when every character was accepted
  std::string refused;  // else the first character refused (one UTF-8 character), bytes empty
  bool ok() const { return refused.empty(); }
};

// Refuses at the first character that the font lacks, and at a control character (below U+0020,
// and U+007F): no glyph draws one, and CR or LF would split the record when the roster is read
// back. Malformed UTF-8 is refused as U+FFFD.
EncodedName EncodeName(std::string_view text, const CharacterMap& characters);

// The same through the code page conversion and the GameCodeTable, one character at a time:
// the definition that CharacterMap must agree with.
EncodedName EncodeNameByConversion(std::string_view text, const GameCodeTable& codes);

// Never fails: bytes that do not form a readable character are dropped. A pair that points at a
// slot holding no character of code page 936 shows U+FFFD, so that its record stays visible.
std::string DecodeName(std::string_view bytes, const GlyphTable& glyphs);

}  // namespace player
