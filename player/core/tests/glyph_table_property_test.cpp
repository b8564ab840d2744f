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
  }

  bool HasCode(int g) const { return glyphs_[GlyphSlots + g] >= 0xA0 && glyphs_[g] >= 0xA0; }

  // The character that slot g draws, as UTF-8.
  std::string CharacterOf(int g) const {
    const char code[] = {static_cast<char>(glyphs_[GlyphSlots + g]), static_cast<char>(glyphs_[g])};
    return CodePage936ToUtf8(std::string_view(code, 2));
  }

  GlyphTable glyphs_{};
  GameCodeTable codes_{};
};

TEST_F(DemoTable, EveryReadableSlotComesBack) {
  int checked = 0;
  for (int g = 0; g < GlyphSlots; ++g) {
    if (g % 128 < 32 || !HasCode(g)) continue;
    const std::string character = CharacterOf(g);
    const EncodedName name = EncodeName(character, codes_);
    ASSERT_TRUE(name.ok()) << "slot " << g << " " << character;
    EXPECT_EQ(DecodeName(name.bytes, glyphs_), character)
        << "slot " << g << " stored as " << testing::Hex(name.bytes);
    ++checked;
  }
  // The demo table fills all 2560 slots, so every slot of the readable kind is checked.
  EXPECT_EQ(checked, 1920);
}

TEST_F(DemoTable, SlotsBelow32InTheirHalfEncodeButDoNotComeBack) {
  for (int g = 0; g < GlyphSlots; ++g) {
    if (g % 128 >= 32 || !HasCode(g)) continue;
    const EncodedName name = EncodeName(CharacterOf(g), codes_);
    ASSERT_TRUE(name.ok()) << "slot " << g;
    const GameCode code = GameCodeOfSlot(g);
    EXPECT_EQ(testing::Hex(name.bytes),
              testing::Hex(std::string{static_cast<char>(code >> 8), static_cast<char>(code)}));
    EXPECT_EQ(DecodeName(name.bytes, glyphs_), "") << "slot " << g;
  }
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
      const EncodedName encoded = EncodeName(name, codes_);
      ASSERT_TRUE(encoded.ok()) << name;
      EXPECT_EQ(DecodeName(encoded.bytes, glyphs_), name);
      name.clear();
    }
  }
}

}  // namespace
}  // namespace player
