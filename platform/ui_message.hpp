// The small notices the editors show: a one-line help window, the error and
// message windows that wait for a key, and the two ways of showing an entry
// error.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_screen.hpp"
#include "platform/ui_context.hpp"
#include "platform/ui_entry_screen.hpp"
#include "platform/ui_window.hpp"

namespace ostrel {

// A one-line framed window that shows a help text centred in `width` columns
// (the inside's width when 0). Show replaces the text of a help line already
// shown; Hide removes it and puts back what was under it.
class HelpLine {
 public:
  HelpLine(UiContext& ui, Rect inside, int width = 0);
  void Show(std::string_view text);
  void Hide();
  [[nodiscard]] bool IsShown() const { return window_.IsOpen(); }

 private:
  UiWindow window_;
  int width_;
};

// Where a notice window goes and how its first row is centred.
struct NoticeOptions {
  Rect inside;       // two rows: the message, then "Press Any Key"
  int width = 0;     // centring width (the inside's width when 0)
  bool beep = true;  // sound the bell before showing it
};

// Shows `message` centred on the first row and "Press Any Key" on the
// second, hides the cursor, waits for any key, then removes the window and
// puts the cursor back.
void ShowNotice(UiContext& ui, const NoticeOptions& options, std::string_view message);

// The configuration editor's error window: columns 3 to 78, rows 10 to 11,
// centred in 74 columns, with a beep.
void ShowErrorWindow(UiContext& ui, std::string_view message);

// The user editor's message window: columns 6 to 75, rows 22 to 23, centred
// in 70 columns.
void ShowMessageWindow(UiContext& ui, std::string_view message);

// "ERROR: " + module and number run together + two blanks + the message,
// e.g. "ERROR: 21  Entry must be from 0 to 32000".
[[nodiscard]] std::string EntryErrorLineText(const EntryError& error);
// "Error: " + number + " - " + message, e.g. "Error: 1 - Entry must be ...".
[[nodiscard]] std::string EntryErrorMessageText(const EntryError& error);

// Beeps and writes EntryErrorLineText at screen row 1, column 1 in black on
// light grey, waits 2 seconds on the context's clock, then puts the row back.
void ShowEntryErrorLine(UiContext& ui, const EntryError& error);

}  // namespace ostrel
