// A dialog: a framed window of push buttons, one of them focused.
//
// A button's label marks its hot-key letter with "&" (" &Save and Exit "),
// which is not shown; the letter is drawn in the hot-key colour. Keys:
//   Tab, Right, Down           focus the next button (after the last: first)
//   Shift-Tab, Left, Up        focus the previous one
//   Enter, Space               press the focused button
//   a hot-key letter, either case, or Alt and that letter: press its button
//   Esc                        close without a press
// The focused button is drawn in the bar colour, the others in the button
// colour, each padded with blanks to its width.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_context.hpp"
#include "platform/ui_window.hpp"

namespace ostrel {

struct DialogButton {
  int row = 0;     // inside the window
  int column = 0;
  int width = 0;   // 0: the label's shown length
  std::string label;  // "&" before the hot-key letter
};

struct DialogOptions {
  WindowOptions window;
  std::vector<DialogButton> buttons;
  int default_button = 0;  // focused when the dialog opens
};

// The label as shown ("&" removed) and its hot-key letter in upper case
// (0 when it has none).
[[nodiscard]] std::string ButtonText(std::string_view label);
[[nodiscard]] char ButtonHotKey(std::string_view label);

class Dialog {
 public:
  Dialog(UiContext& ui, DialogOptions options);
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Opens the window, focuses the default button and waits. Returns the index
  // of the pressed button, nullopt for Esc. The window is removed before it
  // returns.
  std::optional<int> Run();
  [[nodiscard]] int Focused() const { return focused_; }

 private:
  void Draw();

  UiContext& ui_;
  DialogOptions options_;
  UiWindow window_;
  int focused_ = 0;
};

}  // namespace ostrel
