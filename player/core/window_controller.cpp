#include "window_controller.h"

#include <utility>
#include <vector>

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
constexpr const char* UnreadableAfter = "”，程序将退出。";
constexpr const char* UnwritableBefore = "无法写入玩家名单文件“";
constexpr const char* UnwritableAfter = "”，名单保持原样。";

constexpr const char* AddTipBefore = "新增玩家----'";
constexpr const char* ModifyTipBefore = "将选定的玩家名字改为----'";
constexpr const char* DeleteTipBefore = "删除选定的玩家----'";
constexpr const char* TipAfter = "'";
constexpr const char* ExitTip = "那就...886!";

}  // namespace

WindowController::WindowController(WindowView& view, std::filesystem::path folder)
    : view_(view), folder_(std::move(folder)) {}

bool WindowController::Start() {
  const std::filesystem::path glyphPath = folder_ / GlyphFileName;
  std::optional<GlyphTable> glyphs;
  if (IsValidGlyphFile(glyphPath)) glyphs = LoadGlyphTable(glyphPath);
  if (!glyphs) {
    Show(BadGlyphFile, ErrorTitle);
    return false;
  }
  glyphs_ = *glyphs;
  codes_ = BuildGameCodeTable(glyphs_);

  // Going on with an empty list would let the next command replace a roster that is on disk.
  if (!ReadRoster(roster_, folder_, glyphs_).ok) {
    Show(UnreadableBefore + RosterPath() + UnreadableAfter, ErrorTitle);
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
  EncodedName encoded = EncodeName(text, codes_);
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
  EncodedName encoded = EncodeName(text, codes_);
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
  if (Commit(next) && yes) {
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
  Show(RefusalBefore + character + RefusalAfter, GlyphTitle);
}

bool WindowController::Commit(Roster& next) {
  if (!WriteRoster(next, folder_).ok) {
    Show(UnwritableBefore + RosterPath() + UnwritableAfter, ErrorTitle);
    return false;
  }
  roster_ = std::move(next);
  return true;
}

void WindowController::ShowRoster(int selected) const {
  std::vector<std::string> lines(roster_.names.begin(), roster_.names.begin() + roster_.count);
  view_.ShowLines(lines, selected);
}

std::string WindowController::RosterPath() const {
  return (folder_ / RosterFileName).u8string();
}

}  // namespace player
