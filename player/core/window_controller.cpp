#include "window_controller.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "code_page_936.h"
#include "file_io.h"

namespace player {
namespace {

constexpr const char* ErrorTitle = "错误";
constexpr const char* GlyphTitle = "字库";
constexpr const char* ProgramTitle = "Player";

constexpr const char* BadGlyphFile = "字库文件损坏！";
constexpr const char* NoSelectionToModify = "请选取要修改的玩家名字！";
constexpr const char* NoSelectionToDelete = "请选取要删除的玩家名字！";
constexpr const char* RefusalBefore = "对不起，游戏字库不支持“";
constexpr const char* RefusalAfter = "”字，请改用其它汉字。";
constexpr const char* DeleteBefore = "确实要删除“";
constexpr const char* DeleteAfter = "”吗？";
constexpr const char* RosterFull = "玩家名单已满（最多51个名字），请先删除一个玩家再新增。";
constexpr const char* UnreadableBefore = "无法读取玩家名单文件“";
constexpr const char* UnwritableBefore = "无法写入玩家名单文件“";
constexpr const char* UncreatableBefore = "无法创建玩家名单文件“";
constexpr const char* GlyphUnreadableBefore = "无法读取字库文件“";
// Between the file and the reason, and behind the reason.
constexpr const char* ReasonBefore = "”（";
constexpr const char* ProgramEnds = "），程序将退出。";
constexpr const char* RosterKept = "），名单保持原样。";
constexpr const char* ChangedBefore = "玩家名单文件“";
constexpr const char* ChangedAfter = "”在本程序之外被改动过，现已重新读取；刚才的操作没有执行。";
constexpr const char* InUseBefore = "玩家名单文件“";
constexpr const char* InUseAfter =
    "”正被其他程序使用，刚才的操作没有执行，名单保持原样。请稍后再试一次。";
constexpr const char* TooLongName =
    "名字太长：这样改动后，玩家名单文件将超过 1048576 字节，Player 将无法再读取它。"
    "改动没有执行，名单保持原样。";

constexpr const char* AddTipBefore = "新增玩家----'";
constexpr const char* ModifyTipBefore = "将选定的玩家名字改为----'";
constexpr const char* DeleteTipBefore = "删除选定的玩家----'";
constexpr const char* TipAfter = "'";
constexpr const char* ExitTip = "那就...886!";

static_assert(MaxRosterFileSize == 1048576, "TooLongName names the limit");

// Why a file could not be read or written, as a phrase for the messages above.
std::string Reason(RosterProblem problem, int code) {
  switch (problem) {
    case RosterProblem::Missing:
      return "文件或它所在的文件夹不存在";
    case RosterProblem::NotRegular:
      return "它不是普通文件";
    case RosterProblem::TooLarge:
      return "文件太大，超过 1048576 字节";
    case RosterProblem::NoPermission:
      return "没有访问权限";
    case RosterProblem::ReadOnly:
      return "文件或磁盘是只读的";
    case RosterProblem::DiskFull:
      return "磁盘已满";
    case RosterProblem::InUse:
      return "文件正被其他程序使用";
    case RosterProblem::NotRead:
      return "文件未能读取";
    case RosterProblem::None:
    case RosterProblem::Other:
    case RosterProblem::ChangedOutside:
    case RosterProblem::WouldBeTooLarge:
      break;
  }
  return "系统错误，代码 " + std::to_string(code);
}

// The code point of a one-character UTF-8 string (what EncodeName refuses), 0xFFFD if malformed.
char32_t CodePointOf(const std::string& character) {
  const Utf8Character c = Utf8CharacterAt(character, 0);
  return c.ok && c.length == character.size() ? c.code : 0xFFFD;
}

// Characters that show nothing, or nothing that tells them apart: control characters, spaces
// other than the ASCII one, joiners and marks of direction.
bool IsInvisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x034F || c == 0x061C ||
         c == 0x115F || c == 0x1160 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 ||
         c == 0x3164 || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

// A refused character as the refusal names it: a visible one as itself, an invisible one by
// its name or its code, so that the user can tell what to take out of the name.
std::string Readable(const std::string& character) {
  const char32_t c = CodePointOf(character);
  if (c == '\r') return "回车符";
  if (c == '\n') return "换行符";
  if (c == 0x3000) return "全角空格";
  if (!IsInvisible(c)) return character;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return std::string(c < 0x20 || (c >= 0x7F && c < 0xA0) ? "控制字符 " : "不可见字符 ") + code;
}

}  // namespace

WindowController::WindowController(WindowView& view, std::filesystem::path folder)
    : view_(view), folder_(std::move(folder)) {}

bool WindowController::Start() {
  const std::filesystem::path glyphPath = folder_ / GlyphFileName;
  if (!IsValidGlyphFile(glyphPath)) {
    Show(BadGlyphFile, ErrorTitle);
    return false;
  }
  // The right size but no access is no damage: say why it cannot be read.
  const file_io::ReadOutcome glyphFile = file_io::ReadWholeFile(glyphPath, GlyphFileSize);
  if (!glyphFile.ok() || glyphFile.bytes.size() != GlyphFileSize) {
    const RosterProblem problem =
        glyphFile.ok() ? RosterProblem::TooLarge : ProblemOfFile(glyphFile.problem);
    Show(GlyphUnreadableBefore + DisplayPath(glyphPath) + ReasonBefore +
             Reason(problem, glyphFile.code) + ProgramEnds,
         ErrorTitle);
    return false;
  }
  std::copy(glyphFile.bytes.begin(), glyphFile.bytes.end(), glyphs_.begin());
  codes_ = BuildGameCodeTable(glyphs_);

  // Going on with an empty list would let the next command replace a roster that is on disk.
  const FileResult read = ReadRoster(roster_, folder_, glyphs_);
  if (!read.ok) {
    ShowUnreadable(read);
    return false;
  }
  ShowRoster(roster_.count > 0 ? 0 : -1);
  if (roster_.count > 0) view_.SetText(roster_.names[0]);
  return true;
}

void WindowController::LabelClicked(CommandLabel label) {
  switch (label) {
    case CommandLabel::Add:
      Add();
      break;
    case CommandLabel::Modify:
      Modify();
      break;
    case CommandLabel::Delete:
      Delete();
      break;
    case CommandLabel::Exit:
      view_.CloseWindow();
      break;
    case CommandLabel::None:
      break;
  }
}

void WindowController::ListClicked() {
  view_.SetText(SelectionText());
}

void WindowController::Add() {
  const std::string text = view_.Text();
  if (text.empty() || ContainsName(roster_, text)) return;
  if (roster_.count >= RosterCapacity) {
    Show(RosterFull, ErrorTitle);
    return;
  }
  EncodedName encoded = EncodeName(text, Characters());
  if (!encoded.ok()) {
    ShowRefusal(encoded.refused);
    return;
  }
  // The selected name keeps its selection on the line it moved down to.
  const int selected = Selection();
  Roster next = roster_;
  InsertAtTop(next, text, std::move(encoded.bytes));
  if (!Commit(next)) return;
  ShowRoster(selected < 0 ? -1 : selected + 1);
}

void WindowController::Modify() {
  const int selected = Selection();
  if (selected < 0) {
    Show(NoSelectionToModify, ErrorTitle);
    return;
  }
  const std::string text = view_.Text();
  if (text.empty() || text == roster_.names[selected]) return;
  EncodedName encoded = EncodeName(text, Characters());
  if (!encoded.ok()) {
    ShowRefusal(encoded.refused);
    return;
  }
  Roster next = roster_;
  ReplaceAt(next, selected, text, std::move(encoded.bytes));
  if (!Commit(next)) return;
  ShowRoster(selected);
}

void WindowController::Delete() {
  int selected = Selection();
  if (selected < 0) {
    Show(NoSelectionToDelete, ErrorTitle);
    return;
  }
  const WindowMessage question{DeleteBefore + roster_.names[selected] + DeleteAfter, ProgramTitle,
                               MessageButtons::YesNo};
  const bool yes = view_.ShowMessage(question) == MessageAnswer::Yes;
  Roster next = roster_;
  if (yes) RemoveAt(next, selected);
  // Written whatever the answer, as after every command.
  if (!Commit(next)) return;
  if (yes) {
    // The line stays selected and shows the name that moved up; there is none below the last.
    if (selected >= roster_.count) selected = -1;
    ShowRoster(selected);
  }
  view_.SetText(SelectionText());
}

void WindowController::LabelMouseMove(CommandLabel label, bool buttonHeld) {
  if (buttonHeld || label == CommandLabel::None) return;
  // One label at a time shows the hover look, even when the mouse skips the bare window between.
  if (hoverLabel_ != CommandLabel::None && hoverLabel_ != label) {
    view_.SetLabelLook(hoverLabel_, LabelLook::Normal);
  }
  view_.SetLabelLook(label, LabelLook::Hover);
  switch (label) {
    case CommandLabel::Add:
      view_.SetLabelToolTip(label, AddTipBefore + view_.Text() + TipAfter);
      break;
    case CommandLabel::Modify:
      view_.SetLabelToolTip(label, ModifyTipBefore + view_.Text() + TipAfter);
      break;
    case CommandLabel::Delete:
      view_.SetLabelToolTip(label, DeleteTipBefore + SelectionText() + TipAfter);
      break;
    case CommandLabel::Exit:
      view_.SetLabelToolTip(label, ExitTip);
      break;
    case CommandLabel::None:
      break;
  }
  hoverLabel_ = label;
}

void WindowController::LabelMouseDown(CommandLabel label) {
  if (label != CommandLabel::None) view_.SetLabelLook(label, LabelLook::Normal);
}

void WindowController::LabelButtonDown(CommandLabel label, MouseButton button,
                                       bool secondOfDouble) {
  LabelMouseDown(label);
  if (button == MouseButton::Left) pressed_ = secondOfDouble ? CommandLabel::None : label;
}

void WindowController::LabelButtonUp(CommandLabel label, MouseButton button, bool inside) {
  if (button != MouseButton::Left) return;
  const bool click = label != CommandLabel::None && pressed_ == label && inside;
  pressed_ = CommandLabel::None;
  if (click) LabelClicked(label);
}

void WindowController::LabelPressLost() {
  pressed_ = CommandLabel::None;
}

void WindowController::WindowMouseMove() {
  if (hoverLabel_ == CommandLabel::None) return;
  view_.SetLabelLook(hoverLabel_, LabelLook::Normal);
  hoverLabel_ = CommandLabel::None;
}

int WindowController::Selection() const {
  const int line = view_.SelectedLine();
  return line >= 0 && line < roster_.count ? line : -1;
}

std::string WindowController::SelectionText() const {
  const int line = Selection();
  return line < 0 ? std::string() : roster_.names[line];
}

void WindowController::Show(std::string text, std::string title) const {
  view_.ShowMessage({std::move(text), std::move(title), MessageButtons::Ok});
}

void WindowController::ShowRefusal(const std::string& character) const {
  Show(RefusalBefore + Readable(character) + RefusalAfter, GlyphTitle);
}

void WindowController::ShowUnreadable(const FileResult& read) const {
  Show((read.creating ? UncreatableBefore : UnreadableBefore) + RosterPath() + ReasonBefore +
           Reason(read.problem, read.code) + ProgramEnds,
       ErrorTitle);
}

bool WindowController::Commit(Roster& next) {
  const FileResult written = WriteRoster(next, folder_);
  switch (written.problem) {
    case RosterProblem::None:
      roster_ = std::move(next);
      return true;
    case RosterProblem::ChangedOutside:
      Show(ChangedBefore + RosterPath() + ChangedAfter, ErrorTitle);
      Reread();
      return false;
    case RosterProblem::WouldBeTooLarge:
      Show(TooLongName, ErrorTitle);
      return false;
    case RosterProblem::InUse:
      // Held, not changed: the list is what the file held, and the command can be given again.
      Show(InUseBefore + RosterPath() + InUseAfter, ErrorTitle);
      return false;
    default:
      Show(UnwritableBefore + RosterPath() + ReasonBefore + Reason(written.problem, written.code) +
               RosterKept,
           ErrorTitle);
      return false;
  }
}

const CharacterMap& WindowController::Characters() {
  if (!characters_) characters_.emplace(codes_);
  return *characters_;
}

void WindowController::Reread() {
  Roster fresh;
  const FileResult read = ReadRoster(fresh, folder_, glyphs_);
  if (read.problem == RosterProblem::InUse) {
    // Held since the change: the list stays, and so does its stamp, which the next command's
    // write finds changed again and then reads.
    Show(InUseBefore + RosterPath() + InUseAfter, ErrorTitle);
    return;
  }
  roster_ = std::move(fresh);
  // What the typed text was stays, so that the command can be given again.
  ShowRoster(roster_.count > 0 ? 0 : -1);
  if (!read.ok) {
    // As at start-up: a roster that cannot be read is not shown, nor is it ever replaced.
    ShowUnreadable(read);
    view_.CloseWindow();
  }
}

void WindowController::ShowRoster(int selected) const {
  std::vector<std::string> lines(roster_.names.begin(), roster_.names.begin() + roster_.count);
  view_.ShowLines(lines, selected);
}

std::string WindowController::RosterPath() const {
  return DisplayPath(folder_ / RosterFileName);
}

std::string WindowController::DisplayPath(const std::filesystem::path& path) {
  const auto wellFormed = [](const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const Utf8Character c = Utf8CharacterAt(bytes, at);
      if (!c.ok) return false;
      at += c.length;
    }
    return true;
  };
  const std::string whole = path.u8string();
  if (wellFormed(whole)) return whole;
  // A folder named in the old Chinese code page (from an archive, say) is shown as that code
  // reads; the names that are UTF-8 stay as they are.
  std::filesystem::path shown;
  for (const std::filesystem::path& part : path) {
    const std::string bytes = part.u8string();
    shown /= std::filesystem::u8path(wellFormed(bytes) ? bytes : CodePage936ToUtf8(bytes));
  }
  return shown.u8string();
}

}  // namespace player
