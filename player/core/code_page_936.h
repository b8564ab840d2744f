// The one pair of functions that converts between UTF-8 and code page 936 (GB2312 and its GBK
// superset). Everything else in player/core works on UTF-8 text and on game-code bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace player {

struct CodePage936Text {
  std::string bytes;         // the converted prefix: one or two bytes per character
  std::size_t consumed = 0;  // bytes of the UTF-8 input that it covers
};

// Converts up to the first character that the code page cannot represent, or the first byte that
// is not well-formed UTF-8; consumed == utf8.size() when all of it was converted. Every character
// becomes exactly one code page character, so the two sides can be walked in step.
CodePage936Text Utf8ToCodePage936(std::string_view utf8);

// Converts code page 936 bytes to UTF-8. A code that the code page does not define, and a lead
// byte without its trail byte, become U+FFFD; the rest of the text is still converted.
std::string CodePage936ToUtf8(std::string_view cp936);

// Number of bytes of the UTF-8 sequence that starts with lead (1 for a byte that cannot start one).
inline std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return lead < 0xF8 ? 4 : 1;
}

inline constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace player
