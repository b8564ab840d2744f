#include "game_text.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "code_page_936.h"

namespace player {

namespace {

constexpr int PlaneSize = GlyphSlots;  // the first bytes start here

// The one character that starts at text[at], as UTF-8; U+FFFD when the bytes there are not
// well-formed UTF-8, so that a refusal always names something a person can read.
std::string CharacterAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t len = Utf8SequenceLength(byte(at));
  if (len == 1) {
    return byte(at) < 0x80 ? std::string(1, text[at]) : std::string(ReplacementCharacter);
  }
  if (at + len > text.size() || byte(at) < 0xC2 || byte(at) > 0xF4) {
    return std::string(ReplacementCharacter);
  }
  // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
  const unsigned char lead = byte(at);
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (byte(at + 1) < low || byte(at + 1) > high) return std::string(ReplacementCharacter);
  for (std::size_t i = 2; i < len; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::string(ReplacementCharacter);
  }
  return std::string(text.substr(at, len));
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
    if (first >= 0xA0 && second >= 0xA0) codes[first - 0xA0][second - 0xA0] = GameCodeOfSlot(g);
  }
  return codes;
}

EncodedName EncodeName(std::string_view text, const GameCodeTable& codes) {
  EncodedName result;
  CodePage936Text cp = Utf8ToCodePage936(text);
  // Each code page character becomes as many stored bytes as it has (one for ASCII, two for a
  // pair), so the stored bytes overwrite the code in place.
  std::string& bytes = cp.bytes;
  const auto code = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t k = 0;  // the current character's code in bytes
  for (std::size_t u = 0; u < cp.consumed;
       u += Utf8SequenceLength(static_cast<unsigned char>(text[u]))) {
    const unsigned char first = code(k);
    if (first < 0x80) {
      // A line break would end the record early when the roster is read back.
      if (first == '\r' || first == '\n') {
        result.refused = CharacterAt(text, u);
        return result;
      }
      k += 1;
      continue;
    }
    // Single bytes above 0x7F (the euro sign) and GBK codes with a byte below 0xA0 have no glyph.
    const std::int32_t v = first >= 0xA0 && k + 1 < bytes.size() && code(k + 1) >= 0xA0
                               ? codes[first - 0xA0][code(k + 1) - 0xA0]
                               : 0;
    if (v == 0) {
      result.refused = CharacterAt(text, u);
      return result;
    }
    bytes[k] = static_cast<char>(v >> 8);
    bytes[k + 1] = static_cast<char>(v & 0xFF);
    k += 2;
  }
  // The conversion stopped at a character that code page 936 cannot represent at all.
  if (cp.consumed < text.size()) {
    result.refused = CharacterAt(text, cp.consumed);
    return result;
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
