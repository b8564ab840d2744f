// What the roster window's behaviour needs from a front end: the list, the text box, the four
// command labels, modal message boxes and closing. A front end implements it over real widgets;
// WindowController (window_controller.h) holds all the behaviour. All text is UTF-8.
#pragma once

#include <string>
#include <vector>

namespace player {

// The command labels, numbered as the window's hoverLabel state counts them; None is 0.
enum class CommandLabel { None = 0, Add = 1, Modify = 2, Delete = 3, Exit = 4 };

// The two values of the label attribute that marks the label under the mouse.
enum class LabelLook { Normal, Hover };

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct WindowMessage {
  std::string text;
  std::string title;
  MessageButtons buttons = MessageButtons::Ok;
};

class WindowView {
 public:
  virtual ~WindowView() = default;

  // Makes the list show exactly these lines, top first, with line `selected` selected (-1: none).
  // The controller always says the selection, so no toolkit's own rule for it on insert or
  // removal shows through.
  virtual void ShowLines(const std::vector<std::string>& lines, int selected) = 0;
  // The line the user has selected, -1 for none.
  virtual int SelectedLine() const = 0;

  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;

  virtual void SetLabelLook(CommandLabel label, LabelLook look) = 0;
  virtual void SetLabelToolTip(CommandLabel label, const std::string& tip) = 0;

  // Modal: returns once the user has answered (Ok for an Ok box).
  virtual MessageAnswer ShowMessage(const WindowMessage& message) = 0;

  // Closes the window; the program ends with it.
  virtual void CloseWindow() = 0;
};

}  // namespace player
