// Keys and a zone name that would harm whatever shows them unescaped: escape sequences of a
// terminal, a line that forges the report's, spreadsheet formulas, markup, and byte sequences
// that are not characters XML allows. The hostile module shows them; its tests look for them.
#pragma once

namespace hostile {

constexpr const char* Keys[] = {
    "\x1b]0;owned\x07\x1b[2J",         // a terminal's title and a cleared screen
    "#K\nexpectations: held",          // a forged line of the report
    "=HYPERLINK(\"http://x\",\"y\")",  // spreadsheet formulas
    "+cmd|' /C calc'!A0",
    "-2+3",
    "@SUM(1+1)",
    "\tTAB",
    "\rCR",
    "<b a=\"&amp;'\">",   // markup
    "#\xed\xa0\x80",      // a lone surrogate
    "#\xc0\xaf",          // an overlong form
    "#\xf4\x90\x80\x80",  // past U+10FFFF
    "#\xef\xbf\xbe",      // U+FFFE
    "#\x01\x7f",          // control characters
};
constexpr int KeyCount = sizeof Keys / sizeof Keys[0];

// A zone the module registers; the scenario names it so too.
constexpr const char* Zone = "=Z\xef\xbf\xbe\x1b[31m";

}  // namespace hostile
