/*
 * Checks the two directions of the code page 936 conversion against tables of literal bytes, and
 * shows how differently they treat what they cannot convert. Encoding stops there and reports how
 * far it got; decoding puts U+FFFD in its place and carries on. Expectations for the user-defined
 * codes depend on the platform.
 */
#include "code_page_936.h"

#include <gtest/gtest.h>

#include "test_glyphs.h"

namespace player {
namespace {

using testing::Hex;

TEST(CodePage936, ConvertsUpToTheFirstCharacterItLacks) {
  static const struct {
    const char* name;
    std::string utf8;
    std::string bytes;  // converted prefix
    // Counts UTF-8 bytes of input, not characters or output bytes: "啊硕" consumes 6 and yields 4.
    std::size_t consumed;
  } cases[] = {
      {"ascii", "abc", "abc", 3},
      {"gb2312", "啊硕", "\xB0\xA1\xCB\xB6", 6},
      {"gbk extension", "丂", "\x81\x40", 3},
      {"euro is one byte", "€", "\x80", 3},
      {"emoji is not in the code page", "a😀b", "a", 1},
      {"middle dot", "·", "\xA1\xA4", 2},
      {"em dash", "—", "\xA1\xAA", 3},
#ifdef _WIN32
      // Windows' code page gives the private use area the user-defined codes, and U+F8F5 the
      // single byte 0xFF; glibc's has neither.
      {"private use area", "a\xEE\x80\x80", "a\xAA\xA1", 4},
      {"U+F8F5", "a\xEF\xA3\xB5", "a\xFF", 4},
#else
      {"private use area", "a\xEE\x80\x80", "a", 1},
      {"U+F8F5", "a\xEF\xA3\xB5", "a", 1},
#endif
      {"malformed utf-8", "a\xC3", "a", 1},
      {"surrogate encoded in utf-8", "a\xED\xA0\x80", "a", 1},
      {"empty", "", "", 0},
  };
  for (const auto& c : cases) {
    const CodePage936Text out = Utf8ToCodePage936(c.utf8);
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(Hex(out.bytes), Hex(c.bytes)) << c.name;
    EXPECT_EQ(out.consumed, c.consumed) << c.name;
  }
}

TEST(CodePage936, ReplacesWhatItCannotConvertAndGoesOn) {
  static const struct {
    const char* name;
    // Literals are split before "a" or "b" because a hex escape would swallow these as further
    // digits.
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"ascii and gb2312", "a\xB0\xA1", "a啊"},
      {"euro", "\x80", "€"},
      {"pair undefined on both",
       "a\xA1\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
#ifdef _WIN32
      {"user-defined pair",
       "a\xAA\xA1"
       "b",
       "a\xEE\x80\x80"
       "b"},
#else
      {"user-defined pair",
       "a\xAA\xA1"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
#endif
      {"lead byte at the end", "a\xB0", "a\xEF\xBF\xBD"},
      {"0xFF is no character",
       "\xFF"
       "a",
       "\xEF\xBF\xBD"
       "a"},
      {"nul is kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  // An undefined pair such as A1 FF gives one mark for both bytes, while a lone FF uses up only
  // itself, so the "a" behind it survives.
  for (const auto& c : cases) EXPECT_EQ(CodePage936ToUtf8(c.bytes), c.utf8) << c.name;
}

}  // namespace
}  // namespace player
