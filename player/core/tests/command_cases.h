// The add, modify and delete cases that every suite of the roster window plays: the controller
// on its own, and each front end through its real widgets. One table, so that the suites test
// the same commands on the same files and cannot drift apart.
#pragma once

#include <string>
#include <vector>

#include "window_view.h"

namespace player::testing {

// The window tests' glyph table, as the bytes of gtc.dat: 张 三 李 四 at slots 300 to 303
// (stored as 92 AC, 92 AD, 92 AE, 92 AF) and 啊 at slot 5, whose game code 91 85 does not read
// back; any other Chinese character is refused.
inline std::string WindowTestGlyphFile() {
  struct Slot {
    int slot;
    unsigned char first, second;  // the character's GB2312 code
  };
  static constexpr Slot drawn[] = {
      {300, 0xD5, 0xC5}, {301, 0xC8, 0xFD}, {302, 0xC0, 0xEE}, {303, 0xCB, 0xC4}, {5, 0xB0, 0xA1}};
  std::string table(5120, '\0');
  for (const Slot& s : drawn) {
    table[static_cast<std::size_t>(s.slot)] = static_cast<char>(s.second);
    table[static_cast<std::size_t>(2560 + s.slot)] = static_cast<char>(s.first);
  }
  return table;
}

inline const std::string Zhang3 = "\x92\xAC\x92\xAD";  // 张三
inline const std::string Li4 = "\x92\xAE\x92\xAF";     // 李四
// A last record with no line end that shows no name (啊 in plain GB2312): kept, not shown, and
// given its line end by the next rewrite, so that a case sees whether the file was rewritten.
inline const std::string Unshown = "\xB0\xA1";

struct CommandCase {
  const char* name;
  std::string file;      // players.txt at start-up
  int select;            // the line clicked before the command; -1: the start-up's selection
  const char* typed;     // typed into Text1 before the command
  CommandLabel command;  // Add, Modify or Delete
  MessageAnswer answer;  // to the delete question
  // What the command leaves:
  std::vector<WindowMessage> messages;
  std::vector<std::string> lines;
  int selected;
  std::string text;
  std::string fileAfter;
};

inline WindowMessage Refusal(const std::string& character) {
  return {"对不起，游戏字库不支持“" + character + "”字，请改用其它汉字。", "字库",
          MessageButtons::Ok};
}
inline WindowMessage DeleteQuestion(const std::string& name) {
  return {"确实要删除“" + name + "”吗？", "Player", MessageButtons::YesNo};
}

inline const std::vector<CommandCase>& CommandCases() {
  constexpr auto Add = CommandLabel::Add;
  constexpr auto Modify = CommandLabel::Modify;
  constexpr auto Delete = CommandLabel::Delete;
  constexpr auto Yes = MessageAnswer::Yes;
  constexpr auto No = MessageAnswer::No;
  const std::string two = "Bob\r\nAnn\r\n" + Unshown;
  const std::string three = "Bob\r\nAnn\r\nCid\r\n" + Unshown;
  const std::string withZhang3 = "Bob\r\n" + Zhang3 + "\r\nCid\r\n";
  // clang-format off
  // One case a row or two, the columns in the struct's order.
  static const std::vector<CommandCase> cases = {
      // Add: the name goes on top, and the selected name keeps its selection on its new line.
      {"add a new name on top", two, 1, "张三", Add, Yes, {},
       {"张三", "Bob", "Ann"}, 2, "张三", Zhang3 + "\r\nBob\r\nAnn\r\n" + Unshown + "\r\n"},
      {"add a listed name: nothing", two, 1, "Ann", Add, Yes, {}, {"Bob", "Ann"}, 1, "Ann", two},
      {"add the top name: nothing", two, 1, "Bob", Add, Yes, {}, {"Bob", "Ann"}, 1, "Bob", two},
      {"add a name in another case", two, 1, "ann", Add, Yes, {},
       {"ann", "Bob", "Ann"}, 2, "ann", "ann\r\nBob\r\nAnn\r\n" + Unshown + "\r\n"},
      {"add nothing typed: nothing", two, 1, "", Add, Yes, {}, {"Bob", "Ann"}, 1, "", two},
      {"add a refused character: named", two, 1, "李王四", Add, Yes, {Refusal("王")},
       {"Bob", "Ann"}, 1, "李王四", two},
      // Modify: the selected line takes the text.
      {"modify renames in place", three, 1, "李四", Modify, Yes, {},
       {"Bob", "李四", "Cid"}, 1, "李四", "Bob\r\n" + Li4 + "\r\nCid\r\n" + Unshown + "\r\n"},
      {"modify unchanged: nothing", three, 1, "Ann", Modify, Yes, {},
       {"Bob", "Ann", "Cid"}, 1, "Ann", three},
      {"modify to nothing typed: nothing", three, 1, "", Modify, Yes, {},
       {"Bob", "Ann", "Cid"}, 1, "", three},
      {"modify to another line's name", three, 1, "Cid", Modify, Yes, {},
       {"Bob", "Cid", "Cid"}, 1, "Cid", "Bob\r\nCid\r\nCid\r\n" + Unshown + "\r\n"},
      {"modify to a refused character: named", three, 1, "Ann龘", Modify, Yes, {Refusal("龘")},
       {"Bob", "Ann", "Cid"}, 1, "Ann龘", three},
      // Delete asks; whatever the answer, the file is rewritten and Text1 shows the selection.
      {"delete answered no", withZhang3, 1, "typed", Delete, No, {DeleteQuestion("张三")},
       {"Bob", "张三", "Cid"}, 1, "张三", withZhang3},
      {"delete answered no keeps a stray byte", "Bob\r\n\x92\xAC\x90\x92\xAD\r\nAnn\r\n", 1,
       "typed", Delete, No, {DeleteQuestion("张三")},
       {"Bob", "张三", "Ann"}, 1, "张三", "Bob\r\n\x92\xAC\x90\x92\xAD\r\nAnn\r\n"},
      {"delete answered no still rewrites", "Bob\r\n" + Unshown, -1, "typed", Delete, No,
       {DeleteQuestion("Bob")},
       {"Bob"}, 0, "Bob", "Bob\r\n" + Unshown + "\r\n"},
      {"delete the top line", withZhang3, 0, "typed", Delete, Yes, {DeleteQuestion("Bob")},
       {"张三", "Cid"}, 0, "张三", Zhang3 + "\r\nCid\r\n"},
      {"delete a middle line", withZhang3, 1, "typed", Delete, Yes, {DeleteQuestion("张三")},
       {"Bob", "Cid"}, 1, "Cid", "Bob\r\nCid\r\n"},
      {"delete the last line", withZhang3, 2, "typed", Delete, Yes, {DeleteQuestion("Cid")},
       {"Bob", "张三"}, -1, "", "Bob\r\n" + Zhang3 + "\r\n"},
  };
  // clang-format on
  return cases;
}

// A case's name as a test name: letters and digits, the rest as underscores.
inline std::string CaseTestName(const CommandCase& c) {
  std::string name = c.name;
  for (char& ch : name) {
    const bool plain =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!plain) ch = '_';
  }
  return name;
}

}  // namespace player::testing
