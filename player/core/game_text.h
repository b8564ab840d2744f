// The game font's glyph table (gtc.dat) and the game's own two-byte glyph code.
// All text inside player/core is UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// True when the file exists and is exactly GlyphFileSize bytes long; the content is not examined.
bool IsValidGlyphFile(const std::filesystem::path& path);

// The file's first 5120 bytes; nullopt when it cannot be read whole.
std::optional<GlyphTable> LoadGlyphTable(const std::filesystem::path& path);

GameCodeTable BuildGameCodeTable(const GlyphTable& glyphs);

struct EncodedName {
  std::string bytes;    // the stored bytes, when every character was accepted
  std::string refused;  // else the first character refused (one UTF-8 character), bytes empty
  bool ok() const { return refused.empty(); }
};

// Refuses at the first character that the font lacks, and at CR or LF (a line break would split
// the record when the roster is read back).
EncodedName EncodeName(std::string_view text, const GameCodeTable& codes);

// Never fails: bytes that do not form a readable character are dropped. A pair that points at a
// slot holding no character of code page 936 shows U+FFFD, so that its record stays visible.
std::string DecodeName(std::string_view bytes, const GlyphTable& glyphs);

}  // namespace player
