// The roster window's behaviour, free of any toolkit: start-up, the four commands, the click on
// the list, the hover look of the command labels and their tool tips. A front end forwards the
// window's events here and implements WindowView for what the behaviour shows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "game_text.h"
#include "roster.h"
#include "window_view.h"

namespace player {

inline constexpr const char* GlyphFileName = "gtc.dat";

class WindowController {
 public:
  // `view` must outlive the controller. `folder` holds gtc.dat and players.txt.
  WindowController(WindowView& view, std::filesystem::path folder);

  // Window load. False when the program must end: the glyph table is unusable or players.txt
  // cannot be read; the reason has been shown and players.txt is as it was.
  [[nodiscard]] bool Start();

  // A click on a command label: Add, Modify, Delete or Exit.
  void LabelClicked(CommandLabel label);
  // The user clicked List1 or moved its selection.
  void ListClicked();

  void LabelMouseMove(CommandLabel label, bool buttonHeld);
  void LabelMouseDown(CommandLabel label);

  // Mouse buttons on the command labels, as the front ends forward them; from these the
  // controller tells a click: a left press and its release on the same label, the pointer still
  // on it. A button down also ends the hover look (LabelMouseDown).
  enum class MouseButton { Left, Other };
  // `secondOfDouble`: the second press of a double click, which makes no second click.
  void LabelButtonDown(CommandLabel label, MouseButton button, bool secondOfDouble = false);
  // The release reaches the label that had the press; `inside` when the pointer is still on it.
  void LabelButtonUp(CommandLabel label, MouseButton button, bool inside);
  // The label lost the mouse to another window: the press makes no click.
  void LabelPressLost();
  // The mouse moved over the window where no control covers it.
  void WindowMouseMove();

  CommandLabel HoverLabel() const { return hoverLabel_; }
  const Roster& CurrentRoster() const { return roster_; }

 private:
  void Add();
  void Modify();
  void Delete();

  // The selected line when it is a roster entry, else -1.
  int Selection() const;
  std::string SelectionText() const;
  void Show(std::string text, std::string title) const;
  void ShowRefusal(const std::string& character) const;
  void ShowUnreadable(const FileResult& read) const;
  // Writes `next` to players.txt; on success it becomes the roster. Else the failure is shown and
  // the roster, the file and the window stay as they were (also when another program holds the
  // file: nothing changed, try again); or, when players.txt was changed outside, that is said
  // and it is read anew (Reread).
  bool Commit(Roster& next);
  // Reads players.txt anew with the start-up's checks; ends the program when it cannot, except
  // when another program holds it, which leaves the window as it was.
  void Reread();
  // A path as UTF-8 text for a message, whatever the encoding of its bytes.
  static std::string DisplayPath(const std::filesystem::path& path);
  void ShowRoster(int selected) const;
  std::string RosterPath() const;
  // The map from characters to game codes, made at the first name to encode: the window can
  // open without it, and making it costs more than the rest of the start-up's own work.
  const CharacterMap& Characters();

  WindowView& view_;
  std::filesystem::path folder_;
  GlyphTable glyphs_{};
  Roster roster_;
  GameCodeTable codes_{};
  std::optional<CharacterMap> characters_;
  CommandLabel hoverLabel_ = CommandLabel::None;
  CommandLabel pressed_ = CommandLabel::None;  // the label a left press began on
};

}  // namespace player
