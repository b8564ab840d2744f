// Names and strings from files and from modules, made into text that keeps to one line.
#pragma once

#include <string>
#include <string_view>

namespace gamehost {

class TextBuffer;

// The transcript form of a string the module passed: quoted, escaped.
void AppendQuoted(TextBuffer& out, const char* s);

// Text from a file or from a module as one printable line: a newline, a tab, a carriage return
// and a backslash as \n, \t, \r, \\, and every other byte outside printable ASCII (an escape,
// a byte of a multi-byte code) as \xhh. Every name read from a file or passed by a module goes
// through it before it reaches a terminal or a transcript, so that one line stays one line.
std::string Escaped(std::string_view text);
// The same in double quotes, a '"' inside escaped too: how a name appears in a message.
std::string Quoted(std::string_view text);
// A string the module passed, quoted, or null.
std::string QuoteString(const char* s);

}  // namespace gamehost
