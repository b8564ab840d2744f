#include "boundary/escape.h"

#include <cstddef>
#include <string>

#include "boundary/text_buffer.h"

namespace gamehost {

namespace {
// How a byte is written in a printable line: a newline, a tab, a carriage return, a backslash
// (and in quotes a '"') by its escape, every other byte outside printable ASCII as \xhh. Writes
// the escape to at and returns its length, or 0 for a byte that stands for itself.
std::size_t EscapeByte(unsigned char c, bool quote, char* at) {
  if (c == '\\' || (quote && c == '"')) {
    at[0] = '\\';
    at[1] = static_cast<char>(c);
    return 2;
  }
  const char named = c == '\n' ? 'n' : c == '\t' ? 't' : c == '\r' ? 'r' : 0;
  if (named) {
    at[0] = '\\';
    at[1] = named;
    return 2;
  }
  if (c >= 0x20 && c < 0x7F) return 0;
  static const char hex[] = "0123456789abcdef";
  at[0] = '\\';
  at[1] = 'x';
  at[2] = hex[c >> 4];
  at[3] = hex[c & 15];
  return 4;
}

std::string EscapedText(std::string_view text, bool quote) {
  std::string out;
  out.reserve(text.size());
  char escape[4];
  for (char ch : text) {
    const std::size_t n = EscapeByte(static_cast<unsigned char>(ch), quote, escape);
    if (n)
      out.append(escape, n);
    else
      out += ch;
  }
  return out;
}
}  // namespace

void AppendQuoted(TextBuffer& out, const char* s) {
  if (!s) {
    out.Append("null");
    return;
  }
  out.Append('"');
  // Plain runs are copied whole; names and keys rarely hold anything to escape.
  char escape[4];
  for (;;) {
    const char* run = s;
    while (*s >= 0x20 && *s < 0x7F && *s != '"' && *s != '\\') ++s;
    out.Append(run, static_cast<std::size_t>(s - run));
    if (!*s) break;
    out.Append(escape, EscapeByte(static_cast<unsigned char>(*s++), true, escape));
  }
  out.Append('"');
}

std::string Escaped(std::string_view text) {
  return EscapedText(text, false);
}

std::string Quoted(std::string_view text) {
  return '"' + EscapedText(text, true) + '"';
}

std::string QuoteString(const char* s) {
  TextBuffer out;
  AppendQuoted(out, s);
  return std::string(out.view());
}

}  // namespace gamehost
