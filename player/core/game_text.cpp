#include "game_text.h"

#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "code_page_936.h"

namespace player {

Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t len = Utf8SequenceLength(lead);
  if (len == 1) return {lead, 1, lead < 0x80};
  if (at + len > text.size() || lead < 0xC2 || lead > 0xF4) return {};
  // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (byte(at + 1) < low || byte(at + 1) > high) return {};
  char32_t code = lead & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  return {code, len, true};
}

namespace {

constexpr int PlaneSize = GlyphSlots;  // the first bytes start here

// The character at text[at] as a refusal names it: itself, or U+FFFD for malformed bytes.
std::string RefusedAt(std::string_view text, std::size_t at) {
  const Utf8Character c = Utf8CharacterAt(text, at);
  return c.ok ? std::string(text.substr(at, c.length)) : std::string(ReplacementCharacter);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// No glyph draws a control character, so a name holding one would show a gap or nothing; CR and
// LF would also end the record early when the roster is read back.
bool IsControl(char32_t c) {
  return c < 0x20 || c == 0x7F;
}

}  // namespace

GameCode GameCodeOfSlot(int slot) {
  if (slot < 0 || slot >= GlyphSlots) return 0;
  return static_cast<GameCode>(slot % 256 < 128 ? 0x9180 + slot : 0x8100 + slot);
}

bool IsValidGlyphFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && size == GlyphFileSize;
}

std::optional<GlyphTable> LoadGlyphTable(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  GlyphTable glyphs{};
  in.read(reinterpret_cast<char*>(glyphs.data()), glyphs.size());
  if (static_cast<std::size_t>(in.gcount()) != glyphs.size()) return std::nullopt;
  return glyphs;
}

GameCodeTable BuildGameCodeTable(const GlyphTable& glyphs) {
  GameCodeTable codes{};
  // Ascending, so that when two slots hold one code the higher slot wins.
  for (int g = 0; g < GlyphSlots; ++g) {
    const int first = glyphs[PlaneSize + g];
    const int second = glyphs[g];
    if (first >= 0xA0 && second >= 0xA0 && IsReadableSlot(g)) {
      codes[first - 0xA0][second - 0xA0] = GameCodeOfSlot(g);
    }
  }
  return codes;
}

namespace {

// The one character that a two-byte code stands for in the code page, 0 for none.
char32_t CharacterOfCode(std::string_view code) {
  const std::string utf8 = CodePage936ToUtf8(code);
  const Utf8Character c = Utf8CharacterAt(utf8, 0);
  return c.ok && c.length == utf8.size() && c.code != 0xFFFD && c.code < 0x10000 ? c.code : 0;
}

}  // namespace

CharacterMap::CharacterMap(const GameCodeTable& codes) : codes_(0x10000, 0) {
  // Every code that the table gives a glyph, converted in one call each way: the conversion's
  // start costs far more than a code. 0xFF is no lead byte, so a code that starts with it is
  // no character and stays out. Each other code becomes exactly one character (U+FFFD where the
  // code page has none); should the count differ all the same, each code is converted alone.
  std::string cp;
  std::vector<GameCode> values;
  for (int row = 0; row < 0xFF - 0xA0; ++row) {
    for (int column = 0; column < 96; ++column) {
      if (codes[row][column] == 0) continue;
      cp.push_back(static_cast<char>(0xA0 + row));
      cp.push_back(static_cast<char>(0xA0 + column));
      values.push_back(static_cast<GameCode>(codes[row][column]));
    }
  }
  const std::string utf8 = CodePage936ToUtf8(cp);
  std::vector<char32_t> decoded;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Character c = Utf8CharacterAt(utf8, at);
    decoded.push_back(c.ok && c.code != 0xFFFD && c.code < codes_.size() ? c.code : 0);
    at += c.length;
  }
  if (decoded.size() != values.size()) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      decoded[i] = CharacterOfCode(std::string_view(cp).substr(2 * i, 2));
    }
  }
  std::string characters;                               // the ones that stand for a code, in order
  std::vector<std::pair<char32_t, std::size_t>> found;  // character, index into values
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (decoded[i] == 0) continue;
    AppendUtf8(characters, decoded[i]);
    found.emplace_back(decoded[i], i);
  }
  // Only a character that the code page converts back to its very code: what the conversion
  // path would look up for it. A code page character is at most two bytes, so when all of them
  // convert into twice as many bytes, each is exactly two and the sides are in step.
  const CodePage936Text back = Utf8ToCodePage936(characters);
  const bool inStep = back.consumed == characters.size() && back.bytes.size() == 2 * found.size();
  for (std::size_t k = 0; k < found.size(); ++k) {
    const auto [character, i] = found[k];
    if (inStep) {
      if (back.bytes.compare(2 * k, 2, cp, 2 * i, 2) == 0) codes_[character] = values[i];
      continue;
    }
    std::string one;
    AppendUtf8(one, character);
    const CodePage936Text alone = Utf8ToCodePage936(one);
    if (alone.consumed == one.size() &&
        alone.bytes.compare(0, std::string::npos, cp, 2 * i, 2) == 0) {
      codes_[character] = values[i];
    }
  }
}

EncodedName EncodeName(std::string_view text, const CharacterMap& characters) {
  EncodedName result;
  std::string& bytes = result.bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character c = Utf8CharacterAt(text, at);
    if (c.ok && c.code < 0x80 && !IsControl(c.code)) {
      bytes.push_back(static_cast<char>(c.code));
      at += 1;
      continue;
    }
    const GameCode v = c.ok ? characters[c.code] : 0;
    if (v == 0) {
      bytes.clear();
      result.refused = RefusedAt(text, at);
      return result;
    }
    bytes.push_back(static_cast<char>(v >> 8));
    bytes.push_back(static_cast<char>(v & 0xFF));
    at += c.length;
  }
  return result;
}

EncodedName EncodeNameByConversion(std::string_view text, const GameCodeTable& codes) {
  EncodedName result;
  std::string bytes;
  // One character at a time: a conversion may drop a character without a word (glibc gives
  // nothing for a tag character), and a code must not be paired with the wrong character.
  for (std::size_t u = 0; u < text.size();) {
    const std::string_view character =
        text.substr(u, Utf8SequenceLength(static_cast<unsigned char>(text[u])));
    const CodePage936Text cp = Utf8ToCodePage936(character);
    const auto code = [&](std::size_t i) { return static_cast<unsigned char>(cp.bytes[i]); };
    std::int32_t v = 0;
    if (cp.consumed == character.size() && cp.bytes.size() == 1 && code(0) < 0x80) {
      if (!IsControl(code(0))) {
        bytes.push_back(cp.bytes[0]);
        u += character.size();
        continue;
      }
    } else if (cp.consumed == character.size() && cp.bytes.size() == 2 && code(0) >= 0xA0 &&
               code(0) <= 0xFE && code(1) >= 0xA0) {
      // Single bytes above 0x7F (the euro sign; 0xFF, U+F8F5 on Windows) and GBK codes with a
      // byte below 0xA0 have no glyph.
      v = codes[code(0) - 0xA0][code(1) - 0xA0];
    }
    if (v == 0) {
      result.refused = RefusedAt(text, u);
      return result;
    }
    bytes.push_back(static_cast<char>(v >> 8));
    bytes.push_back(static_cast<char>(v & 0xFF));
    u += character.size();
  }
  result.bytes = std::move(bytes);
  return result;
}

std::string DecodeName(std::string_view bytes, const GlyphTable& glyphs) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::string text;
  std::string cp;  // code page 936 text not yet converted
  cp.reserve(bytes.size());
  std::size_t k = 0;
  while (k < bytes.size()) {
    const unsigned char f = byte(k);
    if (f < 0x80) {
      cp.push_back(static_cast<char>(f));
      k += 1;
      continue;
    }
    if (f == 0x80 || f == 0x90 || f >= 0xA0 || k + 1 == bytes.size() || byte(k + 1) < 0xA0) {
      k += 1;  // not the start of a pair: dropped, the next byte is read by itself
      continue;
    }
    const unsigned char s = byte(k + 1);
    k += 2;
    const int g = ((f & 0x0F) - 1) * 256 + s - ((f & 0x10) ? 128 : 0);
    // First bytes 0x8B-0x8F and 0x9B-0x9F point past the table; the pair is dropped whole, which
    // reads the same as dropping it byte by byte since a second byte of 0xA0 or above is dropped
    // on its own too.
    if (g >= GlyphSlots) continue;
    const unsigned char first = glyphs[PlaneSize + g];
    const unsigned char second = glyphs[g];
    if (first >= 0x81 && first <= 0xFE) {
      cp.push_back(static_cast<char>(first));
      cp.push_back(static_cast<char>(second));
    } else {
      // A slot that holds no two-byte code shows U+FFFD, so the name stays visible (and its
      // record is kept) instead of silently losing a character.
      text += CodePage936ToUtf8(cp);
      cp.clear();
      text += ReplacementCharacter;
    }
  }
  text += CodePage936ToUtf8(cp);
  return text;
}

}  // namespace player
