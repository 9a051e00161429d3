// Dialogs of push buttons with hot keys.
#include "platform/ui_dialog.hpp"

#include "platform/ascii_case.hpp"

namespace ostrel {

// Copies every character except "&", so " &Save " is shown as " Save "; a label with no "&" comes
// back unchanged.
std::string ButtonText(std::string_view label) {
  std::string text;
  for (char c : label) {
    if (c != '&') text += c;
  }
  return text;
}

// Only the first "&" counts. A label that ends in "&" has no hot key and gives 0, so it never
// matches a typed letter.
char ButtonHotKey(std::string_view label) {
  auto amp = label.find('&');
  if (amp == std::string_view::npos || amp + 1 >= label.size()) return 0;
  return AsciiUpper(label[amp + 1]);
}

Dialog::Dialog(UiContext& ui, DialogOptions options)
    : ui_(ui), options_(std::move(options)), window_(ui, options_.window) {}

// Removing the "&" moves the hot-key letter to the index the "&" had, so index amp of the shown
// text is that letter. For "&Save", amp is 0 and "S" is redrawn at the button's column.
void Dialog::Draw() {
  for (std::size_t i = 0; i < options_.buttons.size(); ++i) {
    const DialogButton& button = options_.buttons[i];
    bool focused = static_cast<int>(i) == focused_;
    std::uint8_t colour = focused ? ui_.colours.bar : ui_.colours.button;
    std::string text = ButtonText(button.label);
    // A positive width pads the shown text with blanks or cuts it to that width; 0 keeps the shown
    // length.
    int width = button.width > 0 ? button.width : static_cast<int>(text.size());
    text.resize(static_cast<std::size_t>(width), ' ');
    window_.PutText(button.row, button.column, text, colour);
    auto amp = button.label.find('&');
    // The focused button keeps its whole bar colour. A letter cut off by the width is not redrawn.
    if (amp != std::string::npos && static_cast<int>(amp) < width && !focused) {
      window_.PutText(button.row, button.column + static_cast<int>(amp),
                      text.substr(amp, 1), ui_.colours.hot_key);
    }
  }
  if (!options_.buttons.empty()) {
    // Run has already set focused_ within range, so this places the cursor at the start of the
    // focused button.
    const DialogButton& button = options_.buttons[static_cast<std::size_t>(focused_)];
    Position at = window_.ToScreen(button.row, button.column);
    ui_.screen.MoveCursor(at.column, at.row);
  }
}

std::optional<int> Dialog::Run() {
  int count = static_cast<int>(options_.buttons.size());
  // A default outside the buttons falls back to the first one.
  focused_ = (options_.default_button >= 0 && options_.default_button < count)
                 ? options_.default_button
                 : 0;
  window_.Open();
  std::optional<int> pressed;
  for (;;) {
    Draw();
    Key key = ui_.ReadKey();
    if (key.code == KeyCode::kEscape) break;
    // With no buttons, only Esc does anything; other keys are ignored without a beep.
    if (count == 0) continue;
    switch (key.code) {
      case KeyCode::kTab:
      case KeyCode::kRight:
      case KeyCode::kDown:
        focused_ = (focused_ + 1) % count;
        continue;
      case KeyCode::kShiftTab:
      case KeyCode::kLeft:
      case KeyCode::kUp:
        // Adding count before the modulo keeps the index non-negative: with 3 buttons, moving back
        // from 0 gives (0+3-1)%3 = 2.
        focused_ = (focused_ + count - 1) % count;
        continue;
      case KeyCode::kEnter:
        pressed = focused_;
        break;
      default:
        break;
    }
    if (pressed) break;
    if (key.code == KeyCode::kChar && key.value == ' ') {
      pressed = focused_;
      break;
    }
    if (key.code == KeyCode::kChar || key.code == KeyCode::kAlt) {
      // Letters are compared in upper case, so "s", "S" and Alt with either case all press the
      // button whose hot key is "S".
      char letter = AsciiUpper(static_cast<char>(key.value));
      for (int i = 0; i < count; ++i) {
        char hot = ButtonHotKey(options_.buttons[static_cast<std::size_t>(i)].label);
        if (hot != 0 && hot == letter) {
          focused_ = i;
          pressed = i;
          break;
        }
      }
      if (pressed) break;
    }
    // A key that neither moves the focus nor presses a button beeps.
    ui_.Beep();
  }
  window_.Close();
  return pressed;
}

}  // namespace ostrel
