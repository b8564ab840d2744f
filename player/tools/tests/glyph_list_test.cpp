#include "glyph_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "code_page_936.h"

namespace player {
namespace {

// n distinct GB2312 characters in code order from 0xB0A1, as UTF-8.
std::string CharactersInCodeOrder(int n) {
  std::string cp;
  // Each first byte gives 94 characters, second bytes 0xA1 to 0xFE, so the 95th is 0xB1A1.
  for (int first = 0xB0; n > 0; ++first) {
    for (int second = 0xA1; second <= 0xFE && n > 0; ++second, --n) {
      cp += static_cast<char>(first);
      cp += static_cast<char>(second);
    }
  }
  return CodePage936ToUtf8(cp);
}

TEST(GlyphList, FillsSlotsInOrder) {
  const GlyphListResult table = GlyphTableFromList("# a comment: 王 is not taken\n啊 阿\r\n\t埃\n");
  ASSERT_TRUE(table.ok()) << table.error;
  EXPECT_EQ(table.slotsFilled, 3);
  const int expected[][2] = {{0xB0, 0xA1}, {0xB0, 0xA2}, {0xB0, 0xA3}};
  for (int g = 0; g < 3; ++g) {
    EXPECT_EQ(table.glyphs[GlyphSlots + g], expected[g][0]) << "slot " << g;
    EXPECT_EQ(table.glyphs[g], expected[g][1]) << "slot " << g;
  }
  EXPECT_EQ(table.glyphs[3], 0);
  EXPECT_EQ(table.glyphs[GlyphSlots + 3], 0);
}

TEST(GlyphList, TakesAsManyCharactersAsTheFontHasSlots) {
  const GlyphListResult full = GlyphTableFromList(CharactersInCodeOrder(GlyphSlots));
  EXPECT_TRUE(full.ok()) << full.error;
  EXPECT_EQ(full.slotsFilled, GlyphSlots);
  const GlyphListResult over = GlyphTableFromList(CharactersInCodeOrder(GlyphSlots + 1));
  EXPECT_NE(over.error.find("one character too many"), std::string::npos) << over.error;
}

// Slots 0 to 31 and 128 to 159 of the first 200: their game codes' second bytes are below 0xA0,
// so each of their characters is named with its slot and line; the others draw.
TEST(GlyphList, WarnsOfEachCharacterPlayerCannotReadBack) {
  const GlyphListResult table = GlyphTableFromList("# first line\n" + CharactersInCodeOrder(200));
  ASSERT_TRUE(table.ok()) << table.error;
  EXPECT_EQ(table.slotsFilled, 200);
  ASSERT_EQ(table.warnings.size(), 64u);
  const auto characterOf = [&](int slot) {
    return CharactersInCodeOrder(slot + 1).substr(3 * slot);
  };
  static const int warned[] = {0, 31, 128, 159};
  static const int index[] = {0, 31, 32, 63};
  for (int i = 0; i < 4; ++i) {
    const std::string expected = "line 2: '" + characterOf(warned[i]) + "' in slot " +
                                 std::to_string(warned[i]) + " cannot be read back: its game code ";
    EXPECT_EQ(table.warnings[index[i]].substr(0, expected.size()), expected)
        << table.warnings[index[i]];
    EXPECT_NE(table.warnings[index[i]].find("below 0xA0"), std::string::npos);
  }
  std::vector<int> slots, expected;
  for (const std::string& warning : table.warnings) {
    slots.push_back(std::stoi(warning.substr(warning.find("in slot ") + 8)));
  }
  for (int g = 0; g < 200; ++g) {
    if (g % 128 < 32) expected.push_back(g);
  }
  EXPECT_EQ(slots, expected);
}

TEST(GlyphList, RefusesWhatNoSlotCouldBeTypedAs) {
  // 丂 is 0x8140, its first byte below 0xA0, and the euro sign is a single byte in this code page.
  static const struct {
    const char* name;
    std::string list;
    std::string error;
  } cases[] = {
      {"ascii letter", "啊a", "line 1: 'a' is not a GB2312 character"},
      {"gbk extension character", "啊\n丂", "line 2: '丂' is not a GB2312 character"},
      {"euro sign", "€", "line 1: '€' is not a GB2312 character"},
      {"not in the code page", "😀", "line 1: '😀' is not a character of code page 936"},
      {"twice", "啊阿\n啊", "line 2: '啊' already has slot 0"},
  };
  for (const auto& c : cases) {
    const GlyphListResult table = GlyphTableFromList(c.list);
    // Only the start of the message is compared, so its closing explanation may change freely.
    EXPECT_EQ(table.error.substr(0, c.error.size()), c.error) << c.name << ": " << table.error;
    // The repeated 啊 comes after two slots were filled, so that case shows the table being
    // cleared.
    EXPECT_EQ(table.glyphs, GlyphTable{}) << c.name << ": no half-made table";
  }
}

}  // namespace
}  // namespace player
