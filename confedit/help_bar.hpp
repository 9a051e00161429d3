// The one-line help window the editor shows while a field is edited: one
// screen row in the help colour, without a frame, the field's help text
// centred in it. Without a frame the window covers only its own row, so it
// never hides a field on the rows around it (the main screen's help row 14
// lies right under the Work Drive field).
#pragma once

#include <string_view>

#include "platform/ui_context.hpp"
#include "platform/ui_window.hpp"

namespace ostrel {

class HelpBar {
 public:
  // `row` is the window: one screen row from a left to a right column. The
  // text is centred in `width` columns from its left column.
  HelpBar(UiContext& ui, Rect row, int width);

  // Shows `text`, replacing a help text already shown.
  void Show(std::string_view text);
  // Removes the window and puts back what was under it.
  void Hide() { window_.Close(); }

 private:
  UiWindow window_;
  int width_;
};

}  // namespace ostrel
