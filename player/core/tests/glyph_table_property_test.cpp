// Properties of the codec over the bundled demo glyph table, a real table that fills every slot.
#include <gtest/gtest.h>

#include "code_page_936.h"
#include "game_text.h"
#include "test_glyphs.h"

namespace player {
namespace {

class DemoTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(IsValidGlyphFile(PLAYER_DEMO_GLYPH_FILE));
    std::optional<GlyphTable> loaded = LoadGlyphTable(PLAYER_DEMO_GLYPH_FILE);
    ASSERT_TRUE(loaded.has_value());
    glyphs_ = *loaded;
    codes_ = BuildGameCodeTable(glyphs_);
    characters_ = CharacterMap(codes_);
  }

  bool HasCode(int g) const { return glyphs_[GlyphSlots + g] >= 0xA0 && glyphs_[g] >= 0xA0; }

  // The character that slot g draws, as UTF-8.
  std::string CharacterOf(int g) const {
    const char code[] = {static_cast<char>(glyphs_[GlyphSlots + g]), static_cast<char>(glyphs_[g])};
    return CodePage936ToUtf8(std::string_view(code, 2));
  }

  GlyphTable glyphs_{};
  GameCodeTable codes_{};
  CharacterMap characters_;
};

TEST_F(DemoTable, EveryReadableSlotComesBack) {
  int checked = 0;
  for (int g = 0; g < GlyphSlots; ++g) {
    if (g % 128 < 32 || !HasCode(g)) continue;
    const std::string character = CharacterOf(g);
    const EncodedName name = EncodeName(character, characters_);
    ASSERT_TRUE(name.ok()) << "slot " << g << " " << character;
    EXPECT_EQ(DecodeName(name.bytes, glyphs_), character)
        << "slot " << g << " stored as " << testing::Hex(name.bytes);
    ++checked;
  }
  // The demo table fills all 2560 slots, so every slot of the readable kind is checked.
  EXPECT_EQ(checked, 1920);
}

// The 640 slots whose game code does not read back: their characters are refused, alone and
// among others, so that no accepted name loses a character at the next start.
TEST_F(DemoTable, CharactersOfSlotsThatDoNotReadBackAreRefused) {
  int refused = 0;
  for (int g = 0; g < GlyphSlots; ++g) {
    if (g % 128 >= 32 || !HasCode(g)) continue;
    const std::string character = CharacterOf(g);
    EXPECT_EQ(EncodeName(character, characters_).refused, character) << "slot " << g;
    EXPECT_EQ(EncodeName("a" + character + "b", characters_).refused, character) << "slot " << g;
    ++refused;
  }
  EXPECT_EQ(refused, 640);
  // The demo table's first two slots, 0 and 1.
  EXPECT_EQ(EncodeName("啊阿", characters_).refused, "啊");
}

TEST_F(DemoTable, LongNamesOfReadableSlotsComeBackWhole) {
  // Names of up to 20 characters mixing ASCII and readable slots, so that pairs follow each other
  // and ASCII in every order.
  std::string name;
  for (int g = 32, n = 0; g < GlyphSlots; g += 37, ++n) {
    if (g % 128 < 32) continue;
    name += CharacterOf(g);
    if (n % 3 == 0) name += static_cast<char>('a' + n % 26);
    if (n % 20 == 19) {
      const EncodedName encoded = EncodeName(name, characters_);
      ASSERT_TRUE(encoded.ok()) << name;
      EXPECT_EQ(DecodeName(encoded.bytes, glyphs_), name);
      name.clear();
    }
  }
}

// The names the README suggests to try with the demo table: they draw and read back, and the
// one it suggests for the refusal is refused at the character it names.
TEST_F(DemoTable, NamesTheReadmeSuggestsDraw) {
  for (const char* name : {"曹操", "李明", "高飞", "陈建国", "Ann"}) {
    const EncodedName encoded = EncodeName(name, characters_);
    ASSERT_TRUE(encoded.ok()) << name << " refused at " << encoded.refused;
    EXPECT_EQ(DecodeName(encoded.bytes, glyphs_), name);
  }
  EXPECT_EQ(EncodeName("王五", characters_).refused, "王");
  EXPECT_EQ(EncodeName("啊", characters_).refused, "啊");
}

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Surrogates come out in the same three-byte form, which is not well-formed UTF-8.
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Every character of the Basic Multilingual Plane, alone and between two letters, through the
// map and through the code page conversion: the same bytes, or the same refused character.
// Returns how many characters were accepted.
int ExpectMapAgreesOverTheBmp(const GameCodeTable& codes) {
  const CharacterMap characters(codes);
  int accepted = 0;
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    for (const std::string& text : {Utf8Of(c), "x" + Utf8Of(c) + "y"}) {
      const EncodedName byMap = EncodeName(text, characters);
      const EncodedName byConversion = EncodeNameByConversion(text, codes);
      if (byMap.bytes != byConversion.bytes || byMap.refused != byConversion.refused) {
        ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": map "
                      << testing::Hex(byMap.bytes) << " refused '" << byMap.refused
                      << "', conversion " << testing::Hex(byConversion.bytes) << " refused '"
                      << byConversion.refused << "'";
        return accepted;
      }
    }
    accepted += EncodeName(Utf8Of(c), characters).ok();
  }
  return accepted;
}

TEST_F(DemoTable, CharacterMapAgreesWithTheConversionOverTheBmp) {
  // Printable ASCII (space to tilde), and the 1920 characters of the slots that read back.
  EXPECT_EQ(ExpectMapAgreesOverTheBmp(codes_), 95 + 1920);
}

// A table that gives every one of the 9216 codes a game code, so that every code the code page
// defines in that range is looked at.
GameCodeTable EveryCodeOfTheTable() {
  GameCodeTable codes{};
  for (int row = 0; row < 96; ++row) {
    for (int column = 0; column < 96; ++column) {
      codes[row][column] = GameCodeOfSlot(32 + (row * 96 + column) % 96);
    }
  }
  return codes;
}

TEST(CharacterMap, AgreesWithTheConversionOverTheBmpForEveryCodeOfTheTable) {
  EXPECT_GT(ExpectMapAgreesOverTheBmp(EveryCodeOfTheTable()), 95 + 7000);
}

// Beyond the BMP no code of the table stands for a character, and a conversion may give nothing
// for one (glibc drops the tag characters): every such character is refused both ways.
TEST(CharacterMap, RefusesEveryCharacterBeyondTheBmpAsTheConversionDoes) {
  const GameCodeTable codes = EveryCodeOfTheTable();
  const CharacterMap characters(codes);
  for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
    const std::string text = {
        static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
        static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    const EncodedName byMap = EncodeName(text, characters);
    const EncodedName byConversion = EncodeNameByConversion(text, codes);
    if (byMap.refused != text || byConversion.refused != text) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": map refused '"
                    << byMap.refused << "', conversion refused '" << byConversion.refused << "'";
      return;
    }
  }
}

}  // namespace
}  // namespace player
