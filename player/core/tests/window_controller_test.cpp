// The roster window's behaviour over a view that records what it is told, on real files.
#include "window_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include "command_cases.h"
#include "test_folder.h"
#include "test_glyphs.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace player {
namespace {

namespace fs = std::filesystem;

// A list box, a text box and four labels in memory. Message boxes are answered from a queue; a
// question nobody answered fails the test.
class RecordingView : public WindowView {
 public:
  // Stores the list and the selection together and sends nothing back to the controller. A text
  // box that follows a new selection therefore has to come from the controller's own SetText call.
  void ShowLines(const std::vector<std::string>& shown, int selectedLine) override {
    lines = shown;
    selected = selectedLine;
  }
  int SelectedLine() const override { return selected; }
  std::string Text() const override { return text; }
  void SetText(const std::string& t) override { text = t; }
  // The enum value is the index. std::array does not check it, so a label added with a value above
  // 4 needs larger arrays here and in tips.
  void SetLabelLook(CommandLabel label, LabelLook look) override {
    looks[static_cast<int>(label)] = look;
  }
  void SetLabelToolTip(CommandLabel label, const std::string& tip) override {
    tips[static_cast<int>(label)] = tip;
  }
  // Every message is recorded before it is answered, so a question and the message that follows it
  // both appear in `messages`, in the order shown. A message with only an Ok button takes nothing
  // from the queue.
  MessageAnswer ShowMessage(const WindowMessage& message) override {
    messages.push_back(message);
    if (message.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (answers.empty()) {
      // ADD_FAILURE marks the test failed but does not stop it. The No that follows lets the
      // command finish without doing what it asked about.
      ADD_FAILURE() << "unanswered question: " << message.text;
      return MessageAnswer::No;
    }
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void CloseWindow() override { closed = true; }

  std::vector<std::string> lines;
  int selected = -1;
  std::string text;
  std::array<LabelLook, 5> looks{};
  // An empty optional means the controller never set this tip, which a plain string could not tell
  // from a tip set to "".
  std::array<std::optional<std::string>, 5> tips;
  std::vector<WindowMessage> messages;
  // Taken from the front. An answer must be pushed before the click that asks, because ShowMessage
  // replies within that same call.
  std::deque<MessageAnswer> answers;
  bool closed = false;
};

// Takes ints because a value such as 0x92 in a braced list of char is a narrowing error where char
// is signed. It also avoids "\x92" escapes, which would swallow hex digits that follow them.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

using testing::Unshown;

// Gives each test its own folder, a recording view and a controller over both that is not started
// yet. A test writes its files first, then calls StartWith, then acts through Type, Select and
// Click and looks at the view and at the file on disk.
class WindowControllerTest : public ::testing::Test {
 protected:
  void WriteFile(const std::string& name, const std::string& content) {
    // The stream is a temporary, so it is flushed and closed by the end of this statement and the
    // controller can open the file on the next one. Binary mode keeps "\r\n" and "\n" as given on
    // Windows too.
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  std::optional<std::string> ReadFile(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    // A missing file gives nullopt and an empty one gives "", so comparing the result with "" also
    // proves that the file exists.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteGlyphs() { WriteFile("gtc.dat", testing::WindowTestGlyphFile()); }
  // UTF-8, since the expected messages are UTF-8 literals joined with this path.
  std::string RosterPath() const { return (folder_ / "players.txt").u8string(); }

  // Starts on the test glyph table and the given players.txt (none when nullopt).
  void StartWith(std::optional<std::string> rosterFile) {
    // The glyph table must be there before Start, which ends with a message when it is missing or
    // of the wrong size.
    WriteGlyphs();
    if (rosterFile) WriteFile("players.txt", *rosterFile);
    // A failed ASSERT leaves only this helper, not the test that called it, so later failures in
    // the same test may merely follow from this one.
    ASSERT_TRUE(controller_.Start());
    ASSERT_TRUE(view_.messages.empty());
  }
  void StartWithNames(int count) {
    std::string file;
    // StartWithNames(3) writes "n0\r\nn1\r\nn2\r\n": distinct names, with n0 on the top line.
    for (int i = 0; i < count; ++i) file += "n" + std::to_string(i) + "\r\n";
    StartWith(file);
  }

  // Changes the box without telling the controller, which reads the text when a command or a tool
  // tip needs it.
  void Type(const std::string& text) { view_.text = text; }
  void Select(int line) {
    // The line is set before the event because the controller asks the view for it. ListClicked
    // then puts that line's name into the text box, so a test that needs both calls Select first
    // and Type after it.
    view_.selected = line;
    controller_.ListClicked();
  }
  // Runs the command directly, past the press and release rules of LabelButtonDown and
  // LabelButtonUp, which the LabelClick cases cover.
  void Click(CommandLabel label) { controller_.LabelClicked(label); }
  LabelLook Look(CommandLabel label) const { return view_.looks[static_cast<int>(label)]; }
  std::optional<std::string> Tip(CommandLabel label) const {
    return view_.tips[static_cast<int>(label)];
  }
  // The one message shown since the last call.
  WindowMessage TakeMessage() {
    // Not fatal, so the next line must cope with an empty vector, on which back() would be
    // undefined. Using this helper also asserts that the command showed exactly one message.
    EXPECT_EQ(view_.messages.size(), 1u);
    WindowMessage m = view_.messages.empty() ? WindowMessage{} : view_.messages.back();
    // Cleared so that the next call, or a check that no message came, sees only what happened
    // after this point.
    view_.messages.clear();
    return m;
  }

  using Lines = std::vector<std::string>;

  // Members are built in this order and destroyed in reverse: folder_ is read from temp_, and
  // controller_ works on view_ and folder_. Moving controller_ up would hand it objects not yet
  // built.
  const testing::TempFolder temp_{"player_window_"};
  const fs::path folder_ = temp_.path();
  RecordingView view_;
  WindowController controller_{view_, folder_};
};

// --- start-up ---------------------------------------------------------------------------------

struct BadGlyphCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  long size;  // -1: no gtc.dat
  // With nullopt no players.txt is written, and the test expects none afterwards either.
  std::optional<std::string> roster;
};

// Not built on WindowControllerTest, whose StartWith writes a good glyph table and insists that
// the start succeeds.
class BadGlyphFile : public ::testing::TestWithParam<BadGlyphCase> {};

TEST_P(BadGlyphFile, EndsTheProgramAndLeavesTheRosterAlone) {
  const BadGlyphCase& c = GetParam();
  const testing::TempFolder temp("player_window_");
  const fs::path& folder = temp.path();
  // A size of -1 writes nothing, so a missing table and one of the wrong size are held to the same
  // message.
  if (c.size >= 0) std::ofstream(folder / "gtc.dat", std::ios::binary) << std::string(c.size, 'x');
  if (c.roster) std::ofstream(folder / "players.txt", std::ios::binary) << *c.roster;

  RecordingView view;
  WindowController controller(view, folder);
  EXPECT_FALSE(controller.Start());

  // Fatal, because the checks below index messages[0].
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, "字库文件损坏！");
  EXPECT_EQ(view.messages[0].title, "错误");
  EXPECT_EQ(view.messages[0].buttons, MessageButtons::Ok);
  EXPECT_TRUE(view.lines.empty());
  if (c.roster) {
    std::ifstream in(folder / "players.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.roster);
  } else {
    // A good start without a roster creates an empty one, so this shows that the glyph table is
    // judged before players.txt is touched.
    EXPECT_FALSE(fs::exists(folder / "players.txt"));
  }
}

// Each bad table is run without a roster and with one, since the start must neither create the
// file nor change it.
INSTANTIATE_TEST_SUITE_P(StartUp, BadGlyphFile,
                         ::testing::Values(BadGlyphCase{"missing", -1, std::nullopt},
                                           BadGlyphCase{"short", 5119, std::nullopt},
                                           BadGlyphCase{"long", 5121, std::nullopt},
                                           BadGlyphCase{"missing_with_roster", -1, "Ann\r\n"},
                                           BadGlyphCase{"short_with_roster", 5119, "Ann\r\n"},
                                           BadGlyphCase{"long_with_roster", 5121, "Ann\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowControllerTest, StartShowsTheRosterWithTheTopLineSelected) {
  // The four bytes are two characters of two bytes each in the roster's own code: 92 AC is shown
  // as 张 and 92 AD as 三. The view gets them as UTF-8.
  StartWith("Bob\r\n" + Bytes({0x92, 0xAC, 0x92, 0xAD}) + "\r\nAnn\r\n");
  EXPECT_EQ(view_.lines, (Lines{"Bob", "张三", "Ann"}));
  EXPECT_EQ(view_.selected, 0);
  EXPECT_EQ(view_.text, "Bob");
  EXPECT_EQ(controller_.HoverLabel(), CommandLabel::None);
}

TEST_F(WindowControllerTest, MissingRosterIsCreatedEmptyAndNothingIsSelected) {
  StartWith(std::nullopt);
  EXPECT_TRUE(view_.lines.empty());
  EXPECT_EQ(view_.selected, -1);
  EXPECT_EQ(view_.text, "");
  // A file that was not created would read as nullopt, which is not equal to "".
  EXPECT_EQ(ReadFile("players.txt"), "");
}

TEST_F(WindowControllerTest, EmptyRosterAsksForASelectionOnModifyAndDelete) {
  StartWith("");
  EXPECT_TRUE(view_.lines.empty());
  EXPECT_EQ(view_.selected, -1);
  // Text in the box rules out an empty name as the reason for the refusal: what is missing is a
  // selected line.
  Type("Ann");

  Click(CommandLabel::Modify);
  WindowMessage m = TakeMessage();
  EXPECT_EQ(m.text, "请选取要修改的玩家名字！");
  EXPECT_EQ(m.title, "错误");
  EXPECT_EQ(m.buttons, MessageButtons::Ok);

  // No answer is queued, so if Delete asked its question here instead of showing an error, the
  // view would fail the test.
  Click(CommandLabel::Delete);
  m = TakeMessage();
  EXPECT_EQ(m.text, "请选取要删除的玩家名字！");
  EXPECT_EQ(m.title, "错误");
  EXPECT_EQ(ReadFile("players.txt"), "");
}

TEST_F(WindowControllerTest, UnreadableRosterIsReportedWithItsReasonAndEndsTheProgram) {
  static const struct {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*make)(const fs::path& file);
    const char* reason;
  } cases[] = {
      {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "它不是普通文件"},
      {"larger than a roster",
       [](const fs::path& file) {
         // One byte past the limit, 1048577 in all. A file of exactly the limit is still read, as
         // the test of the longest name shows.
         testing::WriteBytes(file, std::string(MaxRosterFileSize + 1, 'a'));
       },
       "文件太大，超过 1048576 字节"},
  };
  for (const auto& c : cases) {
    const testing::TempFolder folder;
    RecordingView view;
    WindowController controller(view, folder.path());
    // Zeros of the right length pass as a glyph table, so the roster is the only thing left that
    // can stop the start.
    std::ofstream(folder / "gtc.dat", std::ios::binary) << std::string(GlyphFileSize, '\0');
    c.make(folder / "players.txt");
    // Noted before the start and compared after it, to show that a folder in the roster's place is
    // not replaced by a file.
    const auto type = fs::status(folder / "players.txt").type();
    EXPECT_FALSE(controller.Start()) << c.name;
    ASSERT_EQ(view.messages.size(), 1u) << c.name;
    EXPECT_EQ(view.messages[0].text, "无法读取玩家名单文件“" + (folder / "players.txt").u8string() +
                                         "”（" + c.reason + "），程序将退出。");
    EXPECT_EQ(view.messages[0].title, "错误");
    EXPECT_EQ(fs::status(folder / "players.txt").type(), type) << c.name;
  }
}

#ifndef _WIN32
// No players.txt, and a folder where this user may not make one: the start says so and ends.
TEST_F(WindowControllerTest, RosterThatCannotBeCreatedIsReportedAsSuch) {
  WriteGlyphs();
  // Takes away the right to write in the folder but leaves reading and entering it, so gtc.dat
  // still loads and only the creation of players.txt fails. Root would pass over these bits, hence
  // the unprivileged run.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                               fs::perms::others_exec);
  const std::string shown = testing::RunUnprivileged([this] {
    RecordingView view;
    WindowController controller(view, folder_);
    const bool started = controller.Start();
    // Packs the outcome into one string for the comparison outside: "0" for a start that returned
    // false, "1" for one message, then that message's text.
    return std::to_string(started) + std::to_string(view.messages.size()) +
           (view.messages.empty() ? "" : view.messages[0].text);
  });
  EXPECT_EQ(shown, "01无法创建玩家名单文件“" + RosterPath() + "”（没有访问权限），程序将退出。");
  EXPECT_FALSE(fs::exists(folder_ / "players.txt"));
}

// A glyph table of the right size that this user may not read is not damaged: it cannot be read.
TEST_F(WindowControllerTest, GlyphFileWithoutReadPermissionIsCalledUnreadable) {
  WriteGlyphs();
  // The folder itself must not be the obstacle: only the table's own permissions are to stop the
  // start.
  testing::OpenToEveryone(folder_);
  fs::permissions(folder_ / "gtc.dat", fs::perms::none);
  const std::string shown = testing::RunUnprivileged([this] {
    RecordingView view;
    WindowController controller(view, folder_);
    const bool started = controller.Start();
    return std::to_string(started) + std::to_string(view.messages.size()) +
           (view.messages.empty() ? "" : view.messages[0].title + view.messages[0].text);
  });
  // "01" is a failed start with one message, followed by its title and its text. The text differs
  // from the one for a damaged table, which would send the user looking for another file.
  EXPECT_EQ(shown, "01错误无法读取字库文件“" + (folder_ / "gtc.dat").u8string() +
                       "”（没有访问权限），程序将退出。");
  // As with a damaged table, the start ends before it would create a roster.
  EXPECT_FALSE(fs::exists(folder_ / "players.txt"));
}

// A folder whose name is in the old Chinese code page, as archives made on Chinese Windows
// unpack: its messages show the name as that code reads, not as broken UTF-8.
TEST_F(WindowControllerTest, MessagesShowAFolderNamedInTheOldCodePage) {
  const fs::path parent = folder_ / fs::u8path("游戏");              // UTF-8, as it stays
  // On POSIX a path keeps the bytes of a std::string as they are, so the folder on disk really has
  // this four-byte name. CD followed by E6 is not valid UTF-8.
  const fs::path folder = parent / std::string("\xCD\xE6\xBC\xD2");  // 玩家 in code page 936
  fs::create_directory(parent);
  fs::create_directory(folder);
  std::ofstream(folder / "gtc.dat", std::ios::binary) << std::string(GlyphFileSize, '\0');
  // A folder in the roster's place makes the start fail with a message that contains the path,
  // which is what is under test.
  fs::create_directory(folder / "players.txt");
  RecordingView view;
  WindowController controller(view, folder);
  EXPECT_FALSE(controller.Start());
  ASSERT_EQ(view.messages.size(), 1u);
  // The parent's UTF-8 name and the child's code page name both come out readable in one path, so
  // each part has to be judged for itself. Decoding the whole path by one code would spoil one of
  // them.
  EXPECT_NE(view.messages[0].text.find(folder_.u8string() + "/游戏/玩家/players.txt"),
            std::string::npos)
      << view.messages[0].text;
}
#endif

// Wide-character file calls on Windows, the path's bytes on Linux: a Chinese folder name works.
TEST_F(WindowControllerTest, WorksInAFolderWithAChineseName) {
  const fs::path folder = folder_ / fs::u8path("游戏 玩家");
  fs::create_directory(folder);
  std::ofstream(folder / "gtc.dat", std::ios::binary) << std::string(GlyphFileSize, '\0');
  RecordingView view;
  WindowController controller(view, folder);
  ASSERT_TRUE(controller.Start());
  // The glyph table holds only zeros here, yet the name is accepted: plain ASCII letters need no
  // entry in it.
  view.text = "Ann";
  controller.LabelClicked(CommandLabel::Add);
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(testing::ReadBytes(folder / "players.txt"), "Ann\r\n");
  // Makes the next write fail, so that a message with the path is shown and the folder's name in
  // it can be checked.
  fs::permissions(folder / "players.txt", fs::perms::owner_read);
  view.text = "Bob";
  controller.LabelClicked(CommandLabel::Add);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_NE(view.messages[0].text.find("游戏 玩家"), std::string::npos) << view.messages[0].text;
}

// --- add ------------------------------------------------------------------------------------

TEST_F(WindowControllerTest, AddToAnEmptyRosterSelectsNothing) {
  StartWith(std::nullopt);
  Type("Ann");
  Click(CommandLabel::Add);
  EXPECT_EQ(view_.lines, Lines{"Ann"});
  // The new name is listed but not selected, so Modify or Delete would need a click on the list
  // first.
  EXPECT_EQ(view_.selected, -1);
  EXPECT_EQ(ReadFile("players.txt"), "Ann\r\n");
}

struct RefusalCase {
  const char* text;
  // What the message puts between its quotation marks: the character itself, or a description when
  // it would not be visible there.
  const char* refused;
};

// Joins the fixture with a parameter, so the tests below can use StartWith, Type and Click as well
// as GetParam.
class Refusal : public WindowControllerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, AddNamesTheRefusedCharacterAndChangesNothing) {
  // The record added behind Bob shows no name: the list holds Bob alone while the file keeps both.
  // A refusal must leave that record's bytes in place too.
  StartWith("Bob\r\n" + Unshown);
  Type(GetParam().text);
  Click(CommandLabel::Add);
  const WindowMessage m = TakeMessage();
  EXPECT_EQ(m.text,
            std::string("对不起，游戏字库不支持“") + GetParam().refused + "”字，请改用其它汉字。");
  EXPECT_EQ(m.title, "字库");
  EXPECT_EQ(m.buttons, MessageButtons::Ok);
  EXPECT_EQ(view_.lines, Lines{"Bob"});
  // What was typed stays in the box, so the user can correct it instead of typing it again.
  EXPECT_EQ(view_.text, GetParam().text);
  EXPECT_EQ(ReadFile("players.txt"), "Bob\r\n" + Unshown);
}

TEST_P(Refusal, ModifyNamesTheRefusedCharacterAndChangesNothing) {
  // The start selects Bob, so Modify already has a line to work on and gets as far as checking the
  // characters.
  StartWith("Bob\r\n" + Unshown);
  Type(GetParam().text);
  Click(CommandLabel::Modify);
  const WindowMessage m = TakeMessage();
  EXPECT_EQ(m.text,
            std::string("对不起，游戏字库不支持“") + GetParam().refused + "”字，请改用其它汉字。");
  EXPECT_EQ(m.title, "字库");
  EXPECT_EQ(view_.lines, Lines{"Bob"});
  EXPECT_EQ(ReadFile("players.txt"), "Bob\r\n" + Unshown);
}

// The first refused character is the one named: in 张王李 the 张 passes and 王 is reported, and in
// "Ann\r\nBob" it is the carriage return, not the line feed. The escapes are UTF-8, so E2 80 8B is
// reported as U+200B and C2 85 as U+0085.
INSTANTIATE_TEST_SUITE_P(
    WindowControllerTest, Refusal,
    ::testing::Values(RefusalCase{"王", "王"},            // GB2312, no slot
                      RefusalCase{"张王李", "王"},        // first refused
                      RefusalCase{"Ann龘", "龘"},         // GBK extension
                      RefusalCase{"a€b", "€"},            // not two bytes
                      RefusalCase{"张啊", "啊"},          // a slot that does not read back
                      RefusalCase{"Ann\nBob", "换行符"},  // pasted line break
                      RefusalCase{"Ann\r\nBob", "回车符"},
                      RefusalCase{"Ann\tBob", "控制字符 U+0009"},  // pasted tab
                      RefusalCase{"\x1B", "控制字符 U+001B"},
                      RefusalCase{"Ann\x7F", "控制字符 U+007F"},
                      RefusalCase{"Ann\xE2\x80\x8B", "不可见字符 U+200B"},  // zero width space
                      RefusalCase{"Ann\xC2\x85", "控制字符 U+0085"},
                      RefusalCase{"Ann\xE3\x80\x80", "全角空格"}));

TEST_F(WindowControllerTest, AddToAFullRosterIsRefusedWithAMessage) {
  StartWithNames(RosterCapacity);
  // Read after the start, so the comparison below shows that the refused Add did not rewrite the
  // file.
  const std::string before = *ReadFile("players.txt");
  Type("Zed");
  Click(CommandLabel::Add);
  const WindowMessage m = TakeMessage();
  EXPECT_EQ(m.text, "玩家名单已满（最多51个名字），请先删除一个玩家再新增。");
  EXPECT_EQ(m.title, "错误");
  EXPECT_EQ(view_.lines.size(), static_cast<size_t>(RosterCapacity));
  EXPECT_EQ(controller_.CurrentRoster().count, RosterCapacity);
  EXPECT_EQ(ReadFile("players.txt"), before);

  // A listed name stays a silent no-op, full or not.
  Type("n7");
  // Looking for the name therefore comes before looking for room, otherwise this click would show
  // the message for a full roster. TakeMessage has emptied the messages, so the check concerns
  // this click alone.
  Click(CommandLabel::Add);
  EXPECT_TRUE(view_.messages.empty());
}

TEST_F(WindowControllerTest, AddFillsTheRosterUpToItsCapacity) {
  // Fifty names, n0 to n49, which leaves room for one.
  StartWithNames(RosterCapacity - 1);
  Type("Zed");
  Click(CommandLabel::Add);
  EXPECT_TRUE(view_.messages.empty());
  ASSERT_EQ(view_.lines.size(), static_cast<size_t>(RosterCapacity));
  // A new name goes on top and pushes the others down, so the last line is still n49 and nothing
  // was dropped.
  EXPECT_EQ(view_.lines.front(), "Zed");
  EXPECT_EQ(view_.lines.back(), "n49");
}

// --- add, modify and delete, as every suite of the window plays them --------------------------

class Command : public WindowControllerTest,
                public ::testing::WithParamInterface<testing::CommandCase> {};

TEST_P(Command, LeavesTheListTheTextAndTheFileAsTheTableSays) {
  const testing::CommandCase& c = GetParam();
  StartWith(c.file);
  // A negative entry leaves the selection as the start made it. The click comes before Type
  // because it overwrites the text box.
  if (c.select >= 0) Select(c.select);
  Type(c.typed);
  // Queued for every case. A command that asks nothing leaves it unused, which does no harm as
  // each case runs on a fresh view.
  view_.answers.push_back(c.answer);
  Click(c.command);
  // Fatal, since the loop indexes both vectors by the expected count.
  ASSERT_EQ(view_.messages.size(), c.messages.size());
  for (std::size_t i = 0; i < c.messages.size(); ++i) {
    EXPECT_EQ(view_.messages[i].text, c.messages[i].text);
    EXPECT_EQ(view_.messages[i].title, c.messages[i].title);
    EXPECT_EQ(view_.messages[i].buttons, c.messages[i].buttons);
  }
  EXPECT_EQ(view_.lines, c.lines);
  EXPECT_EQ(view_.selected, c.selected);
  EXPECT_EQ(view_.text, c.text);
  EXPECT_EQ(ReadFile("players.txt"), c.fileAfter);
}

INSTANTIATE_TEST_SUITE_P(WindowControllerTest, Command,
                         ::testing::ValuesIn(testing::CommandCases()),
                         [](const auto& info) { return testing::CaseTestName(info.param); });

// --- delete ---------------------------------------------------------------------------------

TEST_F(WindowControllerTest, DeletingTheOnlyNameLeavesAnEmptyFile) {
  StartWith("Bob\r\n");
  // No Select is needed: the start has selected the only line.
  view_.answers.push_back(MessageAnswer::Yes);
  Click(CommandLabel::Delete);
  // TakeMessage expects a single message, so this also shows that a successful delete says nothing
  // after its question.
  EXPECT_EQ(TakeMessage().text, "确实要删除“Bob”吗？");
  EXPECT_TRUE(view_.lines.empty());
  EXPECT_EQ(view_.selected, -1);
  EXPECT_EQ(view_.text, "");
  EXPECT_EQ(ReadFile("players.txt"), "");

  // The selection went away with the last name, so the second Delete reports that instead of
  // asking. The answer queue is empty, so a question would fail the test.
  Click(CommandLabel::Delete);
  EXPECT_EQ(TakeMessage().text, "请选取要删除的玩家名字！");
}

// --- a roster file that cannot be written ----------------------------------------------------

// A read-only players.txt is not replaced, even by root.
TEST_F(WindowControllerTest, FailedWriteIsReportedAndTheWindowKeepsWhatIsOnDisk) {
  StartWith("Bob\r\nAnn\r\n");
  // On POSIX, renaming a new file over an old one needs write permission only in the folder. The
  // file's own read-only mark has to be looked at separately, or the roster would be replaced in
  // spite of it.
  fs::permissions(folder_ / "players.txt", fs::perms::owner_read);
  const std::string failure =
      "无法写入玩家名单文件“" + RosterPath() + "”（文件或磁盘是只读的），名单保持原样。";

  Type("Cid");
  Click(CommandLabel::Add);
  WindowMessage m = TakeMessage();
  EXPECT_EQ(m.text, failure);
  EXPECT_EQ(m.title, "错误");
  // The list still shows what is on disk: a name that could not be saved must not appear in it.
  EXPECT_EQ(view_.lines, (Lines{"Bob", "Ann"}));

  Select(1);
  Type("Dan");
  Click(CommandLabel::Modify);
  EXPECT_EQ(TakeMessage().text, failure);
  EXPECT_EQ(view_.lines, (Lines{"Bob", "Ann"}));

  view_.answers.push_back(MessageAnswer::Yes);
  Click(CommandLabel::Delete);
  // The question comes first and the failure second, because the write is tried only after the
  // Yes.
  ASSERT_EQ(view_.messages.size(), 2u);
  EXPECT_EQ(view_.messages[1].text, failure);
  view_.messages.clear();
  EXPECT_EQ(view_.lines, (Lines{"Bob", "Ann"}));
  EXPECT_EQ(view_.selected, 1);
  EXPECT_EQ(view_.text, "Dan") << "a failed command leaves the text box as it was";
  // The controller's own roster is checked besides the view, as later commands build on it.
  EXPECT_EQ(controller_.CurrentRoster().count, 2);
  EXPECT_EQ(ReadFile("players.txt"), "Bob\r\nAnn\r\n");

  // Once the file can be written again, the roster goes on from what it showed.
  fs::permissions(folder_ / "players.txt", fs::perms::owner_read | fs::perms::owner_write);
  // Goes in front of Bob and Ann with no trace of the three failed commands, so those left nothing
  // pending in the controller.
  Type("Cid");
  Click(CommandLabel::Add);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(ReadFile("players.txt"), "Cid\r\nBob\r\nAnn\r\n");
}

// --- a file the next start must still read ---------------------------------------------------

TEST_F(WindowControllerTest, NameThatWouldMakeTheFileTooLargeIsRefused) {
  StartWith("Bob\r\nAnn\r\n");
  // For Add the file would be 10 bytes for the two names plus 1048576 plus a line end of 2, which
  // makes 1048588. For Modify of Ann it would be 5 + 1048576 + 2 = 1048583, so both pass the
  // limit.
  const std::string tooLong(MaxRosterFileSize, 'x');  // with the other two, past the limit
  const std::string message =
      "名字太长：这样改动后，玩家名单文件将超过 1048576 字节，Player 将无法再读取它。"
      "改动没有执行，名单保持原样。";
  Type(tooLong);
  Click(CommandLabel::Add);
  WindowMessage m = TakeMessage();
  EXPECT_EQ(m.text, message);
  EXPECT_EQ(m.title, "错误");
  // The click replaces the long name in the box by Ann, which is why it is typed again.
  Select(1);
  Type(tooLong);
  Click(CommandLabel::Modify);
  EXPECT_EQ(TakeMessage().text, message);
  EXPECT_EQ(view_.lines, (Lines{"Bob", "Ann"}));
  EXPECT_EQ(view_.text, tooLong);
  EXPECT_EQ(ReadFile("players.txt"), "Bob\r\nAnn\r\n");

  // The longest name that fits is taken, and the next start reads it.
  const std::string longest(MaxRosterFileSize - 10 - 2, 'x');
  Type(longest);
  Click(CommandLabel::Add);
  EXPECT_TRUE(view_.messages.empty());
  // A second view and controller on the same folder stand for the next start, which must accept a
  // file that Add was willing to write.
  RecordingView again;
  WindowController restarted(again, folder_);
  ASSERT_TRUE(restarted.Start());
  EXPECT_EQ(again.lines, (Lines{longest, "Bob", "Ann"}));
}

// --- a roster changed outside while the window is open ----------------------------------------

TEST_F(WindowControllerTest, RosterChangedOutsideIsReadAnewAndTheCommandNotApplied) {
  StartWith("Bob\r\nAnn\r\n");
  const std::string changed =
      "玩家名单文件“" + RosterPath() + "”在本程序之外被改动过，现已重新读取；刚才的操作没有执行。";
  // Changed behind the controller's back: until the next command the window goes on showing Bob
  // and Ann.
  WriteFile("players.txt", "Cid\r\nDan\r\n");
  Select(1);
  Type("Eve");
  Click(CommandLabel::Add);
  WindowMessage m = TakeMessage();
  EXPECT_EQ(m.text, changed);
  EXPECT_EQ(m.title, "错误");
  EXPECT_EQ(view_.lines, (Lines{"Cid", "Dan"}));
  EXPECT_EQ(view_.selected, 0);
  EXPECT_EQ(view_.text, "Eve") << "what was typed stays, to be given again";
  EXPECT_EQ(ReadFile("players.txt"), "Cid\r\nDan\r\n");

  // The same for modify and for a delete answered yes.
  WriteFile("players.txt", "Cid\r\nDan\r\nFay\r\n");
  Click(CommandLabel::Modify);
  EXPECT_EQ(TakeMessage().text, changed);
  EXPECT_EQ(view_.lines, (Lines{"Cid", "Dan", "Fay"}));
  WriteFile("players.txt", "Gus\r\n");
  view_.answers.push_back(MessageAnswer::Yes);
  Click(CommandLabel::Delete);
  // The question was still asked about the old list. The change is found after the Yes, so the
  // delete must not fall on whatever name now stands on that line.
  ASSERT_EQ(view_.messages.size(), 2u);
  EXPECT_EQ(view_.messages[1].text, changed);
  view_.messages.clear();
  EXPECT_EQ(view_.lines, Lines{"Gus"});
  EXPECT_EQ(ReadFile("players.txt"), "Gus\r\n");

  // Given again, the command goes through on what the file now holds.
  Type("Eve");
  Click(CommandLabel::Add);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(ReadFile("players.txt"), "Eve\r\nGus\r\n");
  // An outside change that can be read is no reason to end the program, unlike the one in the next
  // test.
  EXPECT_FALSE(view_.closed);
}

TEST_F(WindowControllerTest, RosterReplacedOutsideByWhatTheStartWouldRefuseEndsTheProgram) {
  StartWith("Bob\r\n");
  const std::string large(2 * MaxRosterFileSize, 'z');
  WriteFile("players.txt", large);
  Type("Eve");
  Click(CommandLabel::Add);
  // Both must be plain Ok messages, since no answer is queued: first that the file changed, then
  // why it cannot be read.
  ASSERT_EQ(view_.messages.size(), 2u);
  EXPECT_EQ(
      view_.messages[0].text,
      "玩家名单文件“" + RosterPath() + "”在本程序之外被改动过，现已重新读取；刚才的操作没有执行。");
  EXPECT_EQ(view_.messages[1].text, "无法读取玩家名单文件“" + RosterPath() +
                                        "”（文件太大，超过 1048576 字节），程序将退出。");
  EXPECT_TRUE(view_.closed);
  // The old names are gone from the list too, so the window does not show a roster that no longer
  // exists.
  EXPECT_TRUE(view_.lines.empty());
  // Compared with == so that a failure does not print two megabytes of text.
  EXPECT_TRUE(ReadFile("players.txt") == large);
}

#ifdef _WIN32
// --- another program holds players.txt open (Windows) -----------------------------------------

// players.txt held open as another program would hold it (the game, a virus scanner), with the
// given sharing. On cue, from a thread of its own, once the move over it has begun to wait (the
// new file lies beside it), it either lets the file go or rewrites it and holds on: let go at
// once after a rewrite, the move could pass between a check and the next try.
class HeldFile {
 public:
  // `sharing` is what others may do meanwhile. 0 keeps them from opening the file at all; read and
  // write sharing lets them open it but not delete it or move another file over it.
  HeldFile(const fs::path& path, DWORD sharing)
      : path_(path),
        handle_(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  // The thread uses the handle, so its end is awaited before the handle is closed. thread_ stays
  // null when OnTheWait was not called.
  ~HeldFile() {
    if (thread_) {
      ::WaitForSingleObject(thread_, INFINITE);
      ::CloseHandle(thread_);
    }
    Release();
  }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (ok()) ::CloseHandle(handle_);
    // Marks the handle as closed, so that the thread, the test and the destructor may each call
    // Release and only the first call closes it.
    handle_ = INVALID_HANDLE_VALUE;
  }
  // Starts the thread that waits for the move, then writes `bytes` over the file's bytes (the
  // same length, so that no reader sees half of it) and holds on, or with none lets the file go.
  void OnTheWait(std::optional<std::string> bytes) {
    // Stored before the thread exists, so the thread can read it without a lock.
    rewrite_ = std::move(bytes);
    thread_ = ::CreateThread(nullptr, 0, &HeldFile::Run, this, 0, nullptr);
  }
  // Whether the thread saw the new file beside players.txt.
  bool SawTheWait() {
    ::WaitForSingleObject(thread_, INFINITE);
    // Read only after the thread has ended, so a plain bool is enough. OnTheWait must have been
    // called first. Once this returns, the test may also use the handle again.
    return sawTheWait_;
  }

 private:
  // CreateThread takes a plain function, so the object travels through the void pointer.
  static DWORD WINAPI Run(void* self) {
    static_cast<HeldFile*>(self)->WaitThenRelease();
    return 0;
  }
  bool NewFileBeside() const {
    // With the error code a folder that cannot be opened gives no entries instead of an exception
    // on this thread.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_.parent_path(), ec)) {
      const std::string name = entry.path().filename().u8string();
      // "players.txt." has 12 characters and ".tmp" has 4, so more than 16 means that something
      // stands between them: "players.txt.1.tmp" with 17 matches, "players.txt.tmp" with 15 does
      // not.
      if (name.rfind("players.txt.", 0) == 0 && name.size() > 16 &&
          name.compare(name.size() - 4, 4, ".tmp") == 0) {
        return true;
      }
    }
    return false;
  }
  void WaitThenRelease() {
    // Looks about once a millisecond and gives up after 30 seconds. A move that never waits thus
    // shows up as a false SawTheWait, not as a test that hangs.
    const ULONGLONG start = ::GetTickCount64();
    while (!(sawTheWait_ = NewFileBeside()) && ::GetTickCount64() - start < 30000) ::Sleep(1);
    if (rewrite_) {
      // The file is written over from its start and not cut, so the new bytes must be as many as
      // the old: "Zed\r\nYul\r\n" and "Bob\r\nAnn\r\n" are both 10.
      DWORD put = 0;
      ::SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
      ::WriteFile(handle_, rewrite_->data(), static_cast<DWORD>(rewrite_->size()), &put, nullptr);
    } else {
      Release();
    }
  }

  fs::path path_;
  // Owned by this object. INVALID_HANDLE_VALUE means that the open failed or the file has been let
  // go.
  HANDLE handle_;
  HANDLE thread_ = nullptr;
  std::optional<std::string> rewrite_;
  bool sawTheWait_ = false;
};

std::string InUseMessage(const std::string& path) {
  return "玩家名单文件“" + path +
         "”正被其他程序使用，刚才的操作没有执行，名单保持原样。请稍后再试一次。";
}

TEST_F(WindowControllerTest, RosterHeldWithoutSharingIsInUseAndNothingChanges) {
  StartWith("Bob\r\nAnn\r\n");
  {
    // Sharing 0, so the controller cannot even open the file to compare it. The block ends the
    // hold.
    HeldFile held(folder_ / "players.txt", 0);
    ASSERT_TRUE(held.ok());
    Type("Cid");
    Click(CommandLabel::Add);
    WindowMessage m = TakeMessage();
    EXPECT_EQ(m.text, InUseMessage(RosterPath()));
    EXPECT_EQ(m.title, "错误");
    EXPECT_EQ(view_.lines, (Lines{"Bob", "Ann"}));
    EXPECT_EQ(view_.selected, 0);
    EXPECT_EQ(view_.text, "Cid");

    view_.answers.push_back(MessageAnswer::Yes);
    Click(CommandLabel::Delete);
    // The question, then the message that the file is in use. The first command's message was
    // already taken.
    ASSERT_EQ(view_.messages.size(), 2u);
    EXPECT_EQ(view_.messages[1].text, InUseMessage(RosterPath()));
    view_.messages.clear();
    EXPECT_EQ(view_.lines, (Lines{"Bob", "Ann"}));
    EXPECT_FALSE(view_.closed);
  }
  // Read outside the block because this test could not open the file either while it was held.
  EXPECT_EQ(ReadFile("players.txt"), "Bob\r\nAnn\r\n");
  // The folder's entries are copied into a vector to be counted. A third one would be a new file
  // left over from a refused write.
  const std::vector<fs::path> left{fs::directory_iterator(folder_), fs::directory_iterator()};
  EXPECT_EQ(left.size(), 2u) << "gtc.dat and players.txt, no new file beside them";

  // Let go, the same command goes through.
  Type("Cid");
  Click(CommandLabel::Add);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(ReadFile("players.txt"), "Cid\r\nBob\r\nAnn\r\n");
}

struct HeldCase {
  const char* name;
  std::optional<std::string> rewrite;  // what the holder writes during the wait
  // Only its presence counts. The expected text contains the folder's path, known at run time, so
  // the test builds it itself.
  std::optional<std::string> message;  // "changed": the outside change is refused
  std::vector<std::string> lines;
  std::string file;
};

class HeldWithSharing : public WindowControllerTest,
                        public ::testing::WithParamInterface<HeldCase> {};

// Shared for reading and writing but not for deletion, so the move waits for it.
TEST_P(HeldWithSharing, IsCheckedAgainBeforeEachTryOfTheMove) {
  const HeldCase& c = GetParam();
  StartWith("Bob\r\nAnn\r\n");
  HeldFile held(folder_ / "players.txt", FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(held.ok());
  // Started before the click, because Click does not return while the move is waiting. Only
  // another thread can act on the file in that time.
  held.OnTheWait(c.rewrite);
  Type("Cid");
  Click(CommandLabel::Add);
  // Also waits for the thread to finish, so the Release below does not meet it at the handle.
  ASSERT_TRUE(held.SawTheWait()) << "the move did not wait for the held file";
  held.Release();
  if (c.message) {
    EXPECT_EQ(TakeMessage().text, "玩家名单文件“" + RosterPath() +
                                      "”在本程序之外被改动过，现已重新读取；刚才的操作没有执行。");
  } else {
    EXPECT_TRUE(view_.messages.empty());
  }
  EXPECT_EQ(view_.lines, c.lines);
  EXPECT_EQ(ReadFile("players.txt"), c.file);
  EXPECT_FALSE(view_.closed);
}

// In the first case the file is unchanged when it is let go, so the move succeeds and Cid is
// added. In the second its bytes differ from those the window read, so the command is dropped and
// Zed and Yul are shown.
INSTANTIATE_TEST_SUITE_P(
    WindowControllerTest, HeldWithSharing,
    ::testing::Values(
        HeldCase{
            "LetGo", std::nullopt, std::nullopt, {"Cid", "Bob", "Ann"}, "Cid\r\nBob\r\nAnn\r\n"},
        HeldCase{"Rewritten", "Zed\r\nYul\r\n", "changed", {"Zed", "Yul"}, "Zed\r\nYul\r\n"}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return info.param.name; });
#endif

// --- list, exit -----------------------------------------------------------------------------

TEST_F(WindowControllerTest, ClickOnTheListTakesTheSelectedLineIntoTheTextBox) {
  StartWith("Bob\r\nAnn\r\n");
  Type("typed");
  Select(1);
  EXPECT_EQ(view_.text, "Ann");
  Type("typed");
  // With no line selected the box is emptied, not left with the typed text.
  Select(-1);
  EXPECT_EQ(view_.text, "");
}

TEST_F(WindowControllerTest, ExitClosesTheWindowWithoutWriting) {
  StartWith("Bob\r\n" + Unshown);
  Click(CommandLabel::Exit);
  EXPECT_TRUE(view_.closed);
  // The record that shows no name is still in its place, so leaving did not save the roster again.
  EXPECT_EQ(ReadFile("players.txt"), "Bob\r\n" + Unshown);
}

// --- tool tips and hover --------------------------------------------------------------------

struct TipCase {
  CommandLabel label;
  // -1 stands for no selected line.
  int selected;
  const char* expected;
};

class ToolTip : public WindowControllerTest, public ::testing::WithParamInterface<TipCase> {};

TEST_P(ToolTip, IsBuiltFromTheCurrentTexts) {
  StartWith("Bob\r\nAnn\r\n");
  Select(GetParam().selected);
  // Differs from both names in the list, so each tip shows its source: Add and Modify quote the
  // text box, Delete the selected line.
  Type("张三");
  // The false says that no mouse button is held. With true no tip would be set.
  controller_.LabelMouseMove(GetParam().label, false);
  EXPECT_EQ(Tip(GetParam().label), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    WindowControllerTest, ToolTip,
    ::testing::Values(TipCase{CommandLabel::Add, 1, "新增玩家----'张三'"},
                      TipCase{CommandLabel::Modify, 1, "将选定的玩家名字改为----'张三'"},
                      TipCase{CommandLabel::Delete, 1, "删除选定的玩家----'Ann'"},
                      TipCase{CommandLabel::Delete, -1, "删除选定的玩家----''"},
                      TipCase{CommandLabel::Exit, 1, "那就...886!"}));

TEST_F(WindowControllerTest, HoverLookFollowsTheMouse) {
  StartWith("Bob\r\n");
  controller_.LabelMouseMove(CommandLabel::Modify, false);
  EXPECT_EQ(Look(CommandLabel::Modify), LabelLook::Hover);
  EXPECT_EQ(controller_.HoverLabel(), CommandLabel::Modify);

  // The mouse over the window but on no label is what ends the hover; labels have no leave event
  // of their own here.
  controller_.WindowMouseMove();
  EXPECT_EQ(Look(CommandLabel::Modify), LabelLook::Normal);
  EXPECT_EQ(controller_.HoverLabel(), CommandLabel::None);
}

TEST_F(WindowControllerTest, MouseDownRestoresTheLookButKeepsHoverLabel) {
  StartWith("Bob\r\n");
  controller_.LabelMouseMove(CommandLabel::Delete, false);
  controller_.LabelMouseDown(CommandLabel::Delete);
  // Pressing takes the highlight away although the mouse is still on the label, so the look and
  // HoverLabel can differ and must not be derived from each other.
  EXPECT_EQ(Look(CommandLabel::Delete), LabelLook::Normal);
  EXPECT_EQ(controller_.HoverLabel(), CommandLabel::Delete);
}

TEST_F(WindowControllerTest, MovingWithAButtonHeldDoesNothing) {
  StartWith("Bob\r\n");
  controller_.LabelMouseMove(CommandLabel::Add, true);
  EXPECT_EQ(Look(CommandLabel::Add), LabelLook::Normal);
  EXPECT_EQ(controller_.HoverLabel(), CommandLabel::None);
  // No value at all, so the tip was not even set to an empty text.
  EXPECT_FALSE(Tip(CommandLabel::Add).has_value());

  // Once Exit is highlighted, dragging over Add with a button down changes nothing: Exit keeps
  // both the look and the hover.
  controller_.LabelMouseMove(CommandLabel::Exit, false);
  controller_.LabelMouseMove(CommandLabel::Add, true);
  EXPECT_EQ(controller_.HoverLabel(), CommandLabel::Exit);
  EXPECT_EQ(Look(CommandLabel::Exit), LabelLook::Hover);
}

TEST_F(WindowControllerTest, OnlyOneLabelShowsTheHoverLook) {
  StartWith("Bob\r\n");
  controller_.LabelMouseMove(CommandLabel::Add, false);
  // No WindowMouseMove comes between, as with labels that touch, so entering one label must itself
  // restore the one before.
  controller_.LabelMouseMove(CommandLabel::Modify, false);
  EXPECT_EQ(Look(CommandLabel::Add), LabelLook::Normal);
  EXPECT_EQ(Look(CommandLabel::Modify), LabelLook::Hover);
  EXPECT_EQ(controller_.HoverLabel(), CommandLabel::Modify);
}

// --- clicks on the command labels ------------------------------------------------------------

// One mouse event on a label, as a front end forwards it.
struct MouseStep {
  // Down and DoubleDown are presses, Up is a release on the label and UpOutside one beside it.
  // Lost uses neither of the two fields below.
  enum Kind { Down, DoubleDown, Up, UpOutside, Lost } kind;
  // Exit by default, because its effect is easy to see: the view is closed. {MouseStep::Down}
  // alone thus means a left press on Exit.
  CommandLabel label = CommandLabel::Exit;
  WindowController::MouseButton button = WindowController::MouseButton::Left;
};

struct ClickCase {
  const char* name;
  std::vector<MouseStep> steps;
  bool clicked;  // Exit ran: the window closed
};

class LabelClick : public WindowControllerTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(LabelClick, IsAPressAndItsReleaseOnTheSameLabel) {
  StartWith("Bob\r\n");
  for (const MouseStep& step : GetParam().steps) {
    switch (step.kind) {
      case MouseStep::Down:
      case MouseStep::DoubleDown:
        // The last argument marks the second press of a double click, which does not begin a
        // click.
        controller_.LabelButtonDown(step.label, step.button, step.kind == MouseStep::DoubleDown);
        break;
      case MouseStep::Up:
      case MouseStep::UpOutside:
        // The last argument tells whether the mouse was still on the label at the release.
        controller_.LabelButtonUp(step.label, step.button, step.kind == MouseStep::Up);
        break;
      case MouseStep::Lost:
        controller_.LabelPressLost();
        break;
    }
  }
  EXPECT_EQ(view_.closed, GetParam().clicked) << GetParam().name;
  // Holds for each case, whether or not it clicked: no sequence may leave the label highlighted.
  EXPECT_EQ(Look(CommandLabel::Exit), LabelLook::Normal) << GetParam().name;
}

// The button type used here tells Left from Other, and the right button counts as Other.
constexpr auto Right = WindowController::MouseButton::Other;

// A release uses up the press even when it is off the label, so in "one press, two releases" the
// later Up clicks nothing. A right press inside a left one does not cancel it. In the double click
// case the first pair already closes the window, and the case after it shows that the second pair
// alone would not.
INSTANTIATE_TEST_SUITE_P(
    WindowControllerTest, LabelClick,
    ::testing::Values(
        ClickCase{"press and release", {{MouseStep::Down}, {MouseStep::Up}}, true},
        ClickCase{"released off the label", {{MouseStep::Down}, {MouseStep::UpOutside}}, false},
        ClickCase{"pressed on another label",
                  {{MouseStep::Down, CommandLabel::Add}, {MouseStep::Up}},
                  false},
        ClickCase{"a release alone", {{MouseStep::Up}}, false},
        ClickCase{"the right button",
                  {{MouseStep::Down, CommandLabel::Exit, Right},
                   {MouseStep::Up, CommandLabel::Exit, Right}},
                  false},
        ClickCase{"right press within a left one",
                  {{MouseStep::Down},
                   {MouseStep::Down, CommandLabel::Exit, Right},
                   {MouseStep::Up, CommandLabel::Exit, Right},
                   {MouseStep::Up}},
                  true},
        ClickCase{"second press of a double click",
                  {{MouseStep::Down}, {MouseStep::Up}, {MouseStep::DoubleDown}, {MouseStep::Up}},
                  true},
        ClickCase{"double click alone", {{MouseStep::DoubleDown}, {MouseStep::Up}}, false},
        ClickCase{"press that lost the mouse",
                  {{MouseStep::Down}, {MouseStep::Lost}, {MouseStep::Up}},
                  false},
        ClickCase{"one press, two releases",
                  {{MouseStep::Down}, {MouseStep::UpOutside}, {MouseStep::Up}},
                  false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) {
      // GoogleTest takes only letters, digits and underscores in these names, so "a release alone"
      // becomes "a_release_alone". Two cases that differed only in punctuation would clash.
      std::string name = info.param.name;
      for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative char values other than EOF.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Ties the mouse events to the commands themselves: a press and a release on Add do the same as a
// direct LabelClicked.
TEST_F(WindowControllerTest, ClickOnAddRunsTheCommand) {
  StartWith("Bob\r\n");
  Type("Ann");
  controller_.LabelButtonDown(CommandLabel::Add, WindowController::MouseButton::Left);
  controller_.LabelButtonUp(CommandLabel::Add, WindowController::MouseButton::Left, true);
  EXPECT_EQ(view_.lines, (Lines{"Ann", "Bob"}));
}

// --- roster files as other programs leave them ----------------------------------------------

// One command and what it leaves: the messages it showed (a delete answered Yes), the list's
// lines and the file's bytes.
struct FileStep {
  CommandLabel command;
  // With -1 the selection stays as the start or the step before left it.
  int select;  // the line clicked first, -1 for none
  std::string text;
  std::vector<std::string> messages;
  std::vector<std::string> lines;
  std::string file;
};

struct FileCase {
  const char* name;
  std::string file;  // players.txt at start
  std::vector<std::string> shown;
  std::vector<FileStep> steps;
};

std::string Refusing(const std::string& character) {
  return "对不起，游戏字库不支持“" + character + "”字，请改用其它汉字。";
}

std::vector<FileCase> FileCases() {
  // LF, CRLF and a lone CR are all read as line ends and blank lines are dropped, but a changed
  // file is written with CRLF throughout. In the third case Alice and Carol come first, then B0
  // A1, 90 and FF in their old order, each now with a line end. The refused names leave the bytes
  // untouched.
  std::vector<FileCase> cases = {
      {"lf line ends",
       "Alice\nBob\n",
       {"Alice", "Bob"},
       {{CommandLabel::Add,
         -1,
         "Carol",
         {},
         {"Carol", "Alice", "Bob"},
         "Carol\r\nAlice\r\nBob\r\n"}}},
      {"no line end behind the last name",
       "Alice\r\nBob",
       {"Alice", "Bob"},
       {{CommandLabel::Delete, 0, "", {"确实要删除“Alice”吗？"}, {"Bob"}, "Bob\r\n"}}},
      {"records that show no name stay behind the shown ones, in file order",
       "\xB0\xA1\r\nAlice\n\x90\r\nBob\r\n\xFF",
       {"Alice", "Bob"},
       {{CommandLabel::Modify,
         1,
         "Carol",
         {},
         {"Alice", "Carol"},
         "Alice\r\nCarol\r\n\xB0\xA1\r\n\x90\r\n\xFF\r\n"},
        {CommandLabel::Delete,
         0,
         "",
         {"确实要删除“Alice”吗？"},
         {"Carol"},
         "Carol\r\n\xB0\xA1\r\n\x90\r\n\xFF\r\n"}}},
      {"blank lines of every line end",
       "\r\nAlice\n\n\r\r\nBob\n",
       {"Alice", "Bob"},
       {{CommandLabel::Add, -1, "Cid", {}, {"Cid", "Alice", "Bob"}, "Cid\r\nAlice\r\nBob\r\n"}}},
      {"tab and other control characters refused",
       "Alice\r\n",
       {"Alice"},
       {{CommandLabel::Add, -1, "Ann\tBob", {Refusing("控制字符 U+0009")}, {"Alice"}, "Alice\r\n"},
        {CommandLabel::Modify, 0, "A\x01", {Refusing("控制字符 U+0001")}, {"Alice"}, "Alice\r\n"},
        {CommandLabel::Add, -1, "Ann\x7F", {Refusing("控制字符 U+007F")}, {"Alice"}, "Alice\r\n"}}},
  };
  // 51 names with a record that shows none among them, and one more name that has no room.
  FileCase full{"beyond the 51st, with a record that shows no name among them", "", {}, {}};
  // The expected file after n0 is deleted, without the two records at its end.
  std::string after;
  for (int i = 0; i < RosterCapacity; ++i) {
    const std::string name = "n" + std::to_string(i);
    // Odd names end in LF and even ones in CRLF, so the long file mixes both.
    full.file += name + (i % 2 ? "\n" : "\r\n");
    // Puts the record that shows no name between n9 and n10, with a lone CR as its line end. It
    // must not count towards the 51 names shown.
    if (i == 9) full.file += "\xB0\xA1\r";
    full.shown.push_back(name);
    if (i > 0) after += name + "\r\n";
  }
  // The 52nd name, without a line end. It is not in `shown`, and it stays out of the list even
  // after the delete makes room, but it must survive in the file.
  full.file += "late";
  // n1 to n50: fifty lines, since late does not move up into the free one.
  std::vector<std::string> left(full.shown.begin() + 1, full.shown.end());
  full.steps = {
      {CommandLabel::Delete, 0, "", {"确实要删除“n0”吗？"}, left, after + "\xB0\xA1\r\nlate\r\n"}};
  cases.push_back(full);
  return cases;
}

TEST_F(WindowControllerTest, RosterFilesAsOtherProgramsLeaveThem) {
  WriteGlyphs();
  for (const FileCase& c : FileCases()) {
    // Each case overwrites the file of the one before and starts a new controller on it, so
    // nothing carries over.
    WriteFile("players.txt", c.file);
    RecordingView view;
    WindowController controller(view, folder_);
    ASSERT_TRUE(controller.Start()) << c.name;
    EXPECT_TRUE(view.messages.empty()) << c.name;
    EXPECT_EQ(view.lines, c.shown) << c.name;
    int n = 0;
    for (const FileStep& step : c.steps) {
      ++n;
      if (step.select >= 0) {
        view.selected = step.select;
        controller.ListClicked();
      }
      view.text = step.text;
      // Offered at each step and cleared after it, so that a Yes which no question used up cannot
      // answer one in a later step.
      view.answers.push_back(MessageAnswer::Yes);
      view.messages.clear();
      controller.LabelClicked(step.command);
      view.answers.clear();
      std::vector<std::string> messages;
      for (const WindowMessage& m : view.messages) messages.push_back(m.text);
      EXPECT_EQ(messages, step.messages) << c.name << ", step " << n;
      EXPECT_EQ(view.lines, step.lines) << c.name << ", step " << n;
      // Compared as hex because some records are not valid UTF-8 and would be unreadable in a
      // failure. "(none)" makes a missing file a mismatch.
      EXPECT_EQ(testing::Hex(ReadFile("players.txt").value_or("(none)")), testing::Hex(step.file))
          << c.name << ", step " << n;
    }
  }
}

#ifndef _WIN32
// A write past the process's file size limit, in a child that ignores SIGXFSZ as Player does:
// the message for a full disk, the list and the file as they were, no new file left beside it.
TEST_F(WindowControllerTest, WritePastTheFileSizeLimitIsADiskFull) {
  StartWith("Alice\r\nBob\r\n");
  // The limit and the signal setting apply to a whole process, so they are changed in a child,
  // where they cannot reach the tests that follow.
  const std::string outcome = testing::RunInChild([this]() -> std::string {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small;
    if (::getrlimit(RLIMIT_FSIZE, &small) != 0) return "no limit";
    // Only the soft limit is lowered; the hard one stays as getrlimit gave it. The new file would
    // be "Carol\r\nAlice\r\nBob\r\n", 19 bytes, so the write stops at 10. With the signal ignored
    // it fails with an error instead of killing the process.
    small.rlim_cur = 10;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return "no limit";
    Type("Carol");
    Click(CommandLabel::Add);
    // The child returns what its view shows as text: each message with a line feed, then each line
    // with a comma. A "no limit" from above would fail the comparison, so the test cannot pass
    // untried.
    std::string seen;
    for (const WindowMessage& m : view_.messages) seen += m.text + "\n";
    for (const std::string& line : view_.lines) seen += line + ",";
    return seen;
  });
  EXPECT_EQ(outcome,
            "无法写入玩家名单文件“" + RosterPath() + "”（磁盘已满），名单保持原样。\nAlice,Bob,");
  EXPECT_EQ(ReadFile("players.txt"), "Alice\r\nBob\r\n");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    files.push_back(entry.path().filename().u8string());
  }
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"gtc.dat", "players.txt"}));
}
#endif

}  // namespace
}  // namespace player
