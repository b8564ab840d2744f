#include "game_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_folder.h"
#include "test_glyphs.h"

namespace player {
namespace {

using testing::GlyphsWith;
using testing::Hex;

// Both ways of encoding, which must agree; the map's result.
EncodedName EncodeBothWays(std::string_view text, const GameCodeTable& codes) {
  const EncodedName byMap = EncodeName(text, CharacterMap(codes));
  const EncodedName byConversion = EncodeNameByConversion(text, codes);
  EXPECT_EQ(Hex(byMap.bytes), Hex(byConversion.bytes)) << text;
  EXPECT_EQ(byMap.refused, byConversion.refused) << text;
  return byMap;
}

TEST(GameCode, OfSlot) {
  static const struct {
    int slot;
    GameCode code;
    bool readsBack;  // the second byte is 0xA0 or above
  } cases[] = {{0, 0x9180, false},   {31, 0x919F, false},  {32, 0x91A0, true},
               {128, 0x8180, false}, {160, 0x81A0, true},  {300, 0x92AC, true},
               {2431, 0x9AFF, true}, {2559, 0x8AFF, true}, {2463, 0x8A9F, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(GameCodeOfSlot(c.slot), c.code) << "slot " << c.slot;
    EXPECT_EQ(IsReadableSlot(c.slot), c.readsBack) << "slot " << c.slot;
    // The same code must come out of the table that encoding uses, for a slot that reads back;
    // a character in any other slot would be lost at the next start, so it is refused.
    const GameCodeTable codes = BuildGameCodeTable(GlyphsWith({{c.slot, "啊"}}));
    const EncodedName name = EncodeBothWays("啊", codes);
    if (!c.readsBack) {
      EXPECT_EQ(name.refused, "啊") << "slot " << c.slot;
      continue;
    }
    ASSERT_TRUE(name.ok()) << "slot " << c.slot;
    EXPECT_EQ(Hex(name.bytes),
              Hex(std::string{static_cast<char>(c.code >> 8), static_cast<char>(c.code & 0xFF)}))
        << "slot " << c.slot;
  }
}

TEST(GameCodeTable, HighestSlotWinsAndLowBytesAreSkipped) {
  GlyphTable glyphs = GlyphsWith({{5, "啊"}, {700, "啊"}, {40, "阿"}});
  glyphs[41] = 0xA1;  // first byte 0: not reachable from typed text
  glyphs[GlyphSlots + 42] = 0xB0;
  glyphs[42] = 0x9F;  // second byte below 0xA0
  const GameCodeTable codes = BuildGameCodeTable(glyphs);
  EXPECT_EQ(codes[0xB0 - 0xA0][0xA1 - 0xA0], GameCodeOfSlot(700));
  EXPECT_EQ(codes[0xB0 - 0xA0][0xA2 - 0xA0], GameCodeOfSlot(40));
  int filled = 0;
  for (const auto& row : codes)
    for (std::int32_t v : row) filled += v != 0;
  EXPECT_EQ(filled, 2);
}

// A slot whose code does not read back never takes a character from a slot that does, even a
// lower one; alone, it leaves the character out.
TEST(GameCodeTable, SlotsThatDoNotReadBackAreLeftOut) {
  const GameCodeTable codes = BuildGameCodeTable(
      GlyphsWith({{40, "啊"}, {129, "啊"}, {2463, "啊"}, {1, "阿"}, {1281, "阿"}}));
  EXPECT_EQ(codes[0xB0 - 0xA0][0xA1 - 0xA0], GameCodeOfSlot(40));
  EXPECT_EQ(codes[0xB0 - 0xA0][0xA2 - 0xA0], 0);
}

class Codec : public ::testing::Test {
 protected:
  // 啊 at a readable slot, 挨 at one whose game code has a second byte below 0xA0, 埃 at 300,
  // the full-width comma at 2559; slot 400 holds no character.
  const GlyphTable glyphs_ = GlyphsWith({{32, "啊"}, {5, "挨"}, {300, "埃"}, {2559, "，"}});
  const GameCodeTable codes_ = BuildGameCodeTable(glyphs_);

  std::string Encode(std::string_view text) {
    const EncodedName name = EncodeBothWays(text, codes_);
    EXPECT_TRUE(name.ok()) << text << " refused at " << name.refused;
    return name.bytes;
  }
};

TEST_F(Codec, EncodesAcceptedNames) {
  static const struct {
    const char* name;
    std::string text;
    std::string bytes;
  } cases[] = {
      {"ascii byte for byte", "abc", "abc"},
      {"printable ascii from space to tilde", " a~", " a~"},
      {"chinese among ascii", "x啊y", "x\x91\xA0y"},
      {"full-width punctuation that a slot holds", "，", "\x8A\xFF"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    const EncodedName name = EncodeBothWays(c.text, codes_);
    EXPECT_TRUE(name.ok()) << c.name << ": refused " << name.refused;
    EXPECT_EQ(Hex(name.bytes), Hex(c.bytes)) << c.name;
  }
}

TEST_F(Codec, RefusesTheFirstCharacterTheFontLacks) {
  static const struct {
    const char* name;
    std::string text;
    std::string refused;
  } cases[] = {
      {"gbk extension character", "啊丂", "丂"},
      {"euro sign", "a€", "€"},
      {"gb2312 character no slot holds", "啊王a", "王"},
      {"full-width punctuation no slot holds", "a。", "。"},
      {"first of several", "a王€丂", "王"},
      {"carriage return", "ab\rc", "\r"},
      {"line feed", "ab\nc", "\n"},
      // No glyph draws a control character: it would stand invisible in the name.
      {"tab", "Ann\tBob", "\t"},
      {"nul", std::string("a\0b", 3), std::string(1, '\0')},
      {"unit separator, the last below space", "a\x1F", "\x1F"},
      {"escape before a character the font lacks", "\x1B王", "\x1B"},
      {"delete", "a\x7F", "\x7F"},
      {"not in the code page at all", "a😀", "😀"},
      {"refused before a later unconvertible one", "王😀", "王"},
      {"malformed utf-8 is named as U+FFFD", "a\xE5\x95", "\xEF\xBF\xBD"},
      {"surrogate in utf-8 is named as U+FFFD", "a\xED\xA0\x80", "\xEF\xBF\xBD"},
      {"slot whose code does not read back", "a挨b", "挨"},
      {"U+FFFD itself", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      // glibc's conversion takes a tag character and gives nothing for it.
      {"a character the conversion drops",
       "a\xF3\xA0\x81\xA0"
       "b",
       "\xF3\xA0\x81\xA0"},
  };
  for (const auto& c : cases) {
    const EncodedName name = EncodeBothWays(c.text, codes_);
    EXPECT_FALSE(name.ok()) << c.name;
    EXPECT_EQ(name.refused, c.refused) << c.name;
    EXPECT_TRUE(name.bytes.empty()) << c.name;
  }
}

TEST_F(Codec, Decodes) {
  static const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ascii", "abc", "abc"},
      {"lone line feed is a character", "a\nb", "a\nb"},
      {"slot 32", "\x91\xA0", "啊"},
      {"slot 300", "\x92\xAC", "埃"},
      {"slot 2559", "\x8A\xFF", "，"},
      {"0x80 dropped",
       "\x80"
       "a",
       "a"},
      {"0x90 dropped",
       "\x90\xA0"
       "a",
       "a"},
      {"gb2312 bytes where a first byte is expected",
       "\xB0\xA1"
       "a\xFF",
       "a"},
      {"first byte with nothing behind it", "a\x91", "a"},
      {"first byte before a byte below 0xA0",
       "\x91"
       "A",
       "A"},
      {"first byte before another first byte", "\x92\x91\xA0", "啊"},
      {"first bytes past the table",
       "\x8B\xA0\x8F\xFF\x9B\xA0\x9F\xFF"
       "a",
       "a"},
      {"slot without a character",
       "\x81\xA0"
       "a",
       "\xEF\xBF\xBD"
       "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeName(c.bytes, glyphs_), c.text) << c.name << " (" << Hex(c.bytes) << ")";
  }
}

// Decoding stays as it was: a pair whose second byte is below 0xA0, which an older program
// may have written, still drops its first byte.
TEST_F(Codec, StoredCodeOfASlotBelow32InItsHalfStillDoesNotComeBack) {
  EXPECT_EQ(DecodeName("\x91\x85", glyphs_), "");
  EXPECT_EQ(DecodeName("a\x91\x85"
                       "b",
                       glyphs_),
            "ab");
}

TEST_F(Codec, ReadableSlotsComeBack) {
  const std::string name = "x啊，埃 y";
  EXPECT_EQ(DecodeName(Encode(name), glyphs_), name);
}

// Where Windows' code page 936 and glibc's differ, each program takes only names that read back.
// U+F8F5 is the single byte 0xFF on Windows and nothing on glibc; U+E000 is the user-defined
// code AA A1 on Windows and nothing on glibc.
TEST(CodePageDifferences, AcceptedNamesReadBackOnEitherPlatform) {
  GlyphTable glyphs = GlyphsWith({{41, "啊"}});
  const auto place = [&](int slot, std::uint8_t first, std::uint8_t second) {
    glyphs[GlyphSlots + slot] = first;
    glyphs[slot] = second;
  };
  // Codes that no character has, which a glyph table may hold all the same.
  place(40, 0xFF, 0xB0);
  place(42, 0xA1, 0xFF);
  place(43, 0xAA, 0xA1);
  const GameCodeTable codes = BuildGameCodeTable(glyphs);

  // Refused either way; taken for a lead byte, 0xFF would pair with the next character's code.
  static const struct {
    const char* text;
    const char* refused;
  } refusals[] = {{"\xEF\xA3\xB5", "\xEF\xA3\xB5"},
                  {"\xEF\xA3\xB5啊\xEF\xA3\xB5", "\xEF\xA3\xB5"},
                  {"啊\xEF\xA3\xB5x", "\xEF\xA3\xB5"}};
  for (const auto& r : refusals) EXPECT_EQ(EncodeBothWays(r.text, codes).refused, r.refused);

  const EncodedName userDefined = EncodeBothWays("x\xEE\x80\x80", codes);
  const GameCode slot43 = GameCodeOfSlot(43);
  const std::string stored{static_cast<char>(slot43 >> 8), static_cast<char>(slot43 & 0xFF)};
#ifdef _WIN32
  ASSERT_TRUE(userDefined.ok());
  EXPECT_EQ(Hex(userDefined.bytes), Hex("x" + stored));
  EXPECT_EQ(DecodeName(userDefined.bytes, glyphs), "x\xEE\x80\x80");
#else
  EXPECT_EQ(userDefined.refused, "\xEE\x80\x80");
  // What a roster written on Windows shows here: a mark in its place, the name kept.
  EXPECT_EQ(DecodeName("x" + stored, glyphs), "x\xEF\xBF\xBD");
#endif
}

class GlyphFile : public ::testing::Test {
 protected:
  std::filesystem::path WriteFile(std::size_t size) {
    const std::filesystem::path path = folder_ / "gtc.dat";
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
    testing::WriteBytes(path, bytes);
    return path;
  }

  testing::TempFolder folder_;
};

TEST_F(GlyphFile, IsValidOnlyAtExactly5120Bytes) {
  static const struct {
    std::size_t size;
    bool valid;
  } cases[] = {{0, false}, {5119, false}, {5120, true}, {5121, false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidGlyphFile(WriteFile(c.size)), c.valid) << c.size;
  EXPECT_FALSE(IsValidGlyphFile(folder_ / "missing.dat"));
  std::filesystem::create_directories(folder_ / "dir.dat");
  EXPECT_FALSE(IsValidGlyphFile(folder_ / "dir.dat"));
}

TEST_F(GlyphFile, LoadsTheBytesAsTheyStand) {
  const std::optional<GlyphTable> glyphs = LoadGlyphTable(WriteFile(GlyphFileSize));
  ASSERT_TRUE(glyphs.has_value());
  for (std::size_t i = 0; i < GlyphFileSize; ++i) {
    ASSERT_EQ((*glyphs)[i], static_cast<std::uint8_t>(i * 7)) << "byte " << i;
  }
  EXPECT_FALSE(LoadGlyphTable(WriteFile(100)).has_value());
  EXPECT_FALSE(LoadGlyphTable(folder_ / "missing.dat").has_value());
}

}  // namespace
}  // namespace player
