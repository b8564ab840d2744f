#include "code_page_936.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace player {

namespace {

// Code page 936 lead bytes; every other byte is a character by itself.
bool IsLeadByte(unsigned char b) {
  return b >= 0x81 && b <= 0xFE;
}

}  // namespace

#ifdef _WIN32

CodePage936Text Utf8ToCodePage936(std::string_view utf8) {
  CodePage936Text out;
  out.bytes.reserve(utf8.size());
  while (out.consumed < utf8.size()) {
    const std::size_t len = Utf8SequenceLength(static_cast<unsigned char>(utf8[out.consumed]));
    if (out.consumed + len > utf8.size()) break;
    wchar_t wide[2];
    const int wideLen = ::MultiByteToWideChar(
        CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + out.consumed, static_cast<int>(len), wide, 2);
    if (wideLen <= 0) break;
    char code[4];
    BOOL usedDefault = FALSE;
    // No best-fit: a character the code page lacks must be refused, not swapped for a look-alike.
    const int codeLen = ::WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide, wideLen, code,
                                              sizeof code, nullptr, &usedDefault);
    if (codeLen <= 0 || codeLen > 2 || usedDefault) break;
    out.bytes.append(code, static_cast<std::size_t>(codeLen));
    out.consumed += len;
  }
  return out;
}

std::string CodePage936ToUtf8(std::string_view cp936) {
  std::string out;
  out.reserve(cp936.size() * 2);
  std::size_t k = 0;
  while (k < cp936.size()) {
    const bool pair = IsLeadByte(static_cast<unsigned char>(cp936[k]));
    if (pair && k + 1 == cp936.size()) {
      out += ReplacementCharacter;
      break;
    }
    const int len = pair ? 2 : 1;
    wchar_t wide[2];
    const int wideLen =
        ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, cp936.data() + k, len, wide, 2);
    char utf8[8];
    const int utf8Len = wideLen > 0 ? ::WideCharToMultiByte(CP_UTF8, 0, wide, wideLen, utf8,
                                                            sizeof utf8, nullptr, nullptr)
                                    : 0;
    if (utf8Len > 0) {
      out.append(utf8, static_cast<std::size_t>(utf8Len));
    } else {
      out += ReplacementCharacter;
    }
    k += static_cast<std::size_t>(len);
  }
  return out;
}

#else

namespace {

// One open conversion per direction and thread: opening one costs far more than converting a
// name, and iconv descriptors must not be shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts from in as far as it can; returns false at a byte sequence it cannot convert, and
  // leaves in and out behind what was converted. errno says why (EILSEQ, or EINVAL when in ends
  // inside a character).
  bool Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in);
    const std::size_t r = ::iconv(cd_, &inPtr, &inLeft, &out, &outLeft);
    in = inPtr;
    return r != static_cast<std::size_t>(-1);
  }

 private:
  iconv_t cd_;
};

Converter& ToCodePage() {
  thread_local Converter converter("CP936", "UTF-8");
  return converter;
}

Converter& FromCodePage() {
  thread_local Converter converter("UTF-8", "CP936");
  return converter;
}

}  // namespace

CodePage936Text Utf8ToCodePage936(std::string_view utf8) {
  CodePage936Text out;
  Converter& cv = ToCodePage();
  if (!cv.ok() || utf8.empty()) return out;
  // A UTF-8 character has at least one byte and a code page character at most two.
  out.bytes.resize(utf8.size() * 2);
  const char* in = utf8.data();
  std::size_t inLeft = utf8.size();
  char* dst = out.bytes.data();
  std::size_t dstLeft = out.bytes.size();
  cv.Convert(in, inLeft, dst, dstLeft);
  out.bytes.resize(out.bytes.size() - dstLeft);
  out.consumed = utf8.size() - inLeft;
  return out;
}

std::string CodePage936ToUtf8(std::string_view cp936) {
  std::string out;
  Converter& cv = FromCodePage();
  if (cp936.empty()) return out;
  if (!cv.ok()) {
    out.assign(cp936.size(), '?');
    return out;
  }
  // Each one- or two-byte code becomes at most three UTF-8 bytes; U+FFFD is three as well.
  out.resize(cp936.size() * 3);
  const char* in = cp936.data();
  std::size_t inLeft = cp936.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  while (!cv.Convert(in, inLeft, dst, dstLeft) && inLeft > 0 && errno != E2BIG) {
    const bool pair = IsLeadByte(static_cast<unsigned char>(*in)) && inLeft >= 2;
    const std::size_t skip = pair ? 2 : 1;
    for (char c : ReplacementCharacter) *dst++ = c;
    dstLeft -= ReplacementCharacter.size();
    in += skip;
    inLeft -= skip;
  }
  out.resize(out.size() - dstLeft);
  return out;
}

#endif

}  // namespace player
