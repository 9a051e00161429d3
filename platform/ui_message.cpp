// Help lines, notice windows and entry-error displays.
#include "platform/ui_message.hpp"

#include <fmt/format.h>

#include <vector>

namespace ostrel {

// Builds the editors' small notices on UiWindow: a help line keeps one window that Show opens or
// blanks again and Hide closes, while each notice opens a window of its own, waits for one key and
// closes it. The error and message windows are ShowNotice with a fixed rectangle, centring width
// and bell choice. An entry error is either formatted as text for a window or written straight
// over screen row 1, whose cells are copied first and written back after a pause.
HelpLine::HelpLine(UiContext& ui, Rect inside, int width)
    : window_(ui, WindowOptions{.inside = inside,
                                .frame_style = FrameStyle::kSingle,
                                .colour = ui.colours.help,
                                .frame_colour = ui.colours.help}),
      width_(width) {}

void HelpLine::Show(std::string_view text) {
  // Open blanks the inside, so the old help text is gone before the new one is centred; a width_
  // of 0 makes PutCentred use the inside's width.
  window_.Open();  // an open window is only blanked again
  window_.PutCentred(1, text, width_);
}

void HelpLine::Hide() { window_.Close(); }

void ShowNotice(UiContext& ui, const NoticeOptions& options, std::string_view message) {
  if (options.beep) ui.Beep();
  UiWindow window(ui, WindowOptions{.inside = options.inside,
                                    .colour = ui.colours.error,
                                    .frame_colour = ui.colours.error,
                                    .title_colour = ui.colours.error});
  window.Open();
  window.PutCentred(1, message, options.width);
  window.PutCentred(2, "Press Any Key", options.width);
  // Read before it is hidden, so the visibility the caller had when the notice began is the one
  // set again at the end.
  bool cursor_was_visible = ui.screen.CursorVisible();
  ui.screen.SetCursorVisible(false);
  (void)ui.ReadKey();
  window.Close();  // puts back the cursor's visibility too
  ui.screen.SetCursorVisible(cursor_was_visible);
}

void ShowErrorWindow(UiContext& ui, std::string_view message) {
  ShowNotice(ui, NoticeOptions{.inside = Rect{3, 10, 78, 11}, .width = 74, .beep = true},
             message);
}

void ShowMessageWindow(UiContext& ui, std::string_view message) {
  ShowNotice(ui, NoticeOptions{.inside = Rect{6, 22, 75, 23}, .width = 70, .beep = false},
             message);
}

std::string EntryErrorLineText(const EntryError& error) {
  return fmt::format("ERROR: {}{}  {}", error.module, error.number, error.message);
}

std::string EntryErrorMessageText(const EntryError& error) {
  return fmt::format("Error: {} - {}", error.number, error.message);
}

void ShowEntryErrorLine(UiContext& ui, const EntryError& error) {
  ui.Beep();
  std::vector<Cell> cells;
  // No window saves row 1 here, so all kScreenColumns cells (columns counted from 1) are copied to
  // be rewritten after the pause.
  for (int column = 1; column <= kScreenColumns; ++column) cells.push_back(ui.screen.At(column, 1));
  ui.screen.PutText(1, 1, EntryErrorLineText(error), MakeAttribute(kBlack, kLightGrey));
  // Shown for two seconds, as long as the sysop needs to read it; the wait
  // presents the screen first when a console shows it.
  ui.Pause(2000);
  // Each saved cell goes back as a one-character text in its own attribute, one write per column.
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = cells[static_cast<std::size_t>(column - 1)];
    ui.screen.PutText(column, 1, std::string(1, static_cast<char>(cell.code)), cell.attribute);
  }
}

}  // namespace ostrel
