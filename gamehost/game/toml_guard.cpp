#include "game/toml_guard.h"

#include <cctype>
#include <cstdio>

namespace gamehost {

namespace {

// Nesting that the TOML reader is spared: it recurses once per part of a dotted key or table
// name and per nested array or inline table, and a few hundred thousand of them overflow the
// stack. A scenario needs two of each.
constexpr int MaxKeyParts = 16;
constexpr int MaxNesting = 32;

// Reads the text as the TOML reader will, without building anything: strings and comments are
// skipped, keys and table names have their parts counted, brackets and braces their depth. A
// table header must name a table: one that starts with anything else (a comment, a line end)
// meets an assertion inside the reader. Throws TomlRefusal; says nothing of what it cannot read,
// which the reader then reports.
class NestingScan {
 public:
  explicit NestingScan(std::string_view text) : t_(text) {}

  void Run() {
    if (t_.compare(0, 3, "\xEF\xBB\xBF") == 0)
      at_ = 3;  // a byte-order mark, which the reader skips
    bool lineStart = true;
    // The innermost open bracket ('[' an array, '{' an inline table); keys are read at the
    // start of a line outside any, and after '{' or ',' inside an inline table.
    std::string open;
    bool keyNext = false;
    while (at_ < t_.size()) {
      const char c = t_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
        lineStart = open.empty();
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++at_;
        continue;
      }
      if (c == '#') {
        while (at_ < t_.size() && t_[at_] != '\n') ++at_;
        continue;
      }
      if (lineStart && c == '[') {
        Header();
        lineStart = false;
        continue;
      }
      if ((lineStart || keyNext) && c != '}') {
        Key();
        lineStart = keyNext = false;
        continue;
      }
      lineStart = false;
      // Outside strings and comments TOML is ASCII; the reader's test of a character there for
      // white space reaches an unreachable point for many others (U+00A1 to U+0499 among them).
      if (static_cast<unsigned char>(c) >= 0x80)
        Refuse("a character that is not ASCII stands outside a string or comment");
      if (c == '"' || c == '\'') {
        String();
      } else if (c == '[' || c == '{') {
        open += c;
        if (static_cast<int>(open.size()) > MaxNesting)
          Refuse("values are nested more than " + std::to_string(MaxNesting) + " deep");
        keyNext = c == '{';
        ++at_;
      } else if (c == ']' || c == '}') {
        // In an array the reader takes a '}' for the start of a value and meets an assertion.
        if (c == '}' && !open.empty() && open.back() == '[')
          Refuse("a '}' stands inside an array, where it closes nothing");
        if (!open.empty()) open.pop_back();
        keyNext = false;
        ++at_;
      } else if (c == ',' || c == '=') {
        keyNext = c == ',' && !open.empty() && open.back() == '{';
        ++at_;
      } else {
        BareValue();
      }
    }
  }

 private:
  [[noreturn]] void Refuse(const std::string& why) const { throw TomlRefusal{why, line_}; }

  // A quoted string of any of the four kinds, from its opening quote; to the end of the text
  // when it is not closed.
  void String() {
    const char q = t_[at_];
    const bool multi = t_.compare(at_, 3, std::string(3, q)) == 0;
    at_ += multi ? 3 : 1;
    while (at_ < t_.size()) {
      const char c = t_[at_];
      if (c == '\\' && q == '"') {
        ++at_;
        if (multi) AfterBackslash();
        if (at_ < t_.size() && t_[at_] == '\n') ++line_;
        ++at_;
        continue;
      }
      if (c == '\n') {
        if (!multi) return;  // the reader reports it
        ++line_;
      }
      if (c == q && (!multi || t_.compare(at_, 3, std::string(3, q)) == 0)) {
        at_ += multi ? 3 : 1;
        // A closing run may carry up to two more quotes of the string's own.
        while (multi && at_ < t_.size() && t_[at_] == q) ++at_;
        return;
      }
      ++at_;
    }
  }

  // In a multi-line basic string the reader tests the characters after a backslash for white
  // space, up to the first that is none; its test reaches an unreachable point for U+00A1 to
  // U+0499, U+2C5E to U+3057 (but U+3000) and U+FB26 to U+FEFE. Leaves at_ where it was.
  void AfterBackslash() {
    for (std::size_t at = at_; at < t_.size();) {
      const char b = t_[at];
      if (b == ' ' || b == '\t' || b == '\r' || b == '\n') {
        ++at;
        continue;
      }
      const std::uint32_t c = CodePoint(at);
      if ((c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) ||
          (c >= 0xFB26 && c <= 0xFEFE)) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
        Refuse(std::string("the TOML reader cannot take ") + name +
               " after a backslash in a multi-line string");
      }
      // The reader skips its other white space too, and tests what follows.
      const bool space = c == 0xA0 || c == 0x85 || c == 0x1680 || c == 0x180E ||
                         (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
                         c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
      if (!space) return;
      at += c < 0x800 ? 2 : 3;
    }
  }

  // The code point of the UTF-8 sequence at `at`, or 0 for ASCII or a broken sequence.
  std::uint32_t CodePoint(std::size_t at) const {
    if (at >= t_.size()) return 0;
    const unsigned char b = static_cast<unsigned char>(t_[at]);
    const int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (n == 0 || at + static_cast<std::size_t>(n) >= t_.size()) return 0;
    std::uint32_t c = b & (0x3F >> n);
    for (int i = 1; i <= n; ++i) {
      const unsigned char k = static_cast<unsigned char>(t_[at + static_cast<std::size_t>(i)]);
      if ((k & 0xC0) != 0x80) return 0;
      c = c << 6 | (k & 0x3F);
    }
    return c;
  }

  // A value that is not a string, an array or an inline table (a number, a date, true): the
  // reader reads it, and an invalid one to its end, up to white space, a comma, a closing
  // bracket or a comment, quotes and all.
  void BareValue() {
    auto ends = [this](std::size_t at) {
      if (at >= t_.size()) return true;
      const char c = t_[at];
      return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ']' || c == '}' ||
             c == '#';
    };
    while (at_ < t_.size()) {
      const char c = t_[at_];
      // A date followed by a space is read on as a date and time; a lone digit there makes the
      // reader look past the value's end and meet an assertion. Never valid TOML.
      if (c == ' ' && at_ + 1 < t_.size() &&
          std::isdigit(static_cast<unsigned char>(t_[at_ + 1])) && ends(at_ + 2))
        Refuse("a value is followed by a lone digit");
      if (ends(at_)) return;
      if (static_cast<unsigned char>(c) >= 0x80)
        Refuse("a character that is not ASCII stands outside a string or comment");
      ++at_;
    }
  }

  // A dotted key: bare or quoted parts joined by dots, up to what follows it.
  void Key() {
    int parts = 1;
    while (at_ < t_.size()) {
      const char c = t_[at_];
      if (c == '"' || c == '\'') {
        String();
      } else if (c == '.') {
        if (++parts > MaxKeyParts)
          Refuse("a key or table name has more than " + std::to_string(MaxKeyParts) + " parts");
        ++at_;
      } else if (c == ' ' || c == '\t' || std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
                 c == '-') {
        ++at_;
      } else {
        return;
      }
    }
  }

  void Header() {
    ++at_;
    if (at_ < t_.size() && t_[at_] == '[') ++at_;
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t')) ++at_;
    if (at_ == t_.size()) return;
    const char c = t_[at_];
    if (c != ']' && c != '"' && c != '\'' && c != '_' && c != '-' &&
        !std::isalnum(static_cast<unsigned char>(c)))
      Refuse("a table header must name a table after its '['");
    Key();
  }

  std::string_view t_;
  std::size_t at_ = 0;
  std::uint32_t line_ = 1;
};

}  // namespace

void GuardToml(std::string_view text) {
  NestingScan(text).Run();
}

}  // namespace gamehost
