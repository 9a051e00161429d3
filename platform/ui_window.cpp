// Framed windows that save and put back the screen under them.
#include "platform/ui_window.hpp"

#include <algorithm>

namespace ostrel {

// Keeps a window's options and, while it is open, the covered cells and cursor state in saved_,
// which also serves as the open flag. Open saves only when nothing is saved yet, so reopening
// redraws frame and inside without replacing the first copy; Close writes the copy back and clears
// it, and the destructor calls Close. Text calls go through ToScreen and are cut at the inside's
// right edge.
std::string CentreText(std::string_view text, int width) {
  if (width <= 0) return {};
  std::string shown(text.substr(0, static_cast<std::size_t>(width)));
  // E.g. "abc" in 8 columns: (8 - 3) / 2 = 2 blanks before it, and nothing pads the right side.
  int before = (width - static_cast<int>(shown.size())) / 2;
  return std::string(static_cast<std::size_t>(before), ' ') + shown;
}

UiWindow::UiWindow(UiContext& ui, WindowOptions options)
    : ui_(ui), options_(std::move(options)) {}

UiWindow::~UiWindow() { Close(); }

std::uint8_t UiWindow::Colour() const { return options_.colour.value_or(ui_.colours.window); }

Rect UiWindow::Covered() const {
  Rect outer = options_.inside;
  if (options_.framed) {
    // The frame lies one cell outside the inside on every side; the result is then cut to the
    // screen.
    outer = Rect{outer.left - 1, outer.top - 1, outer.right + 1, outer.bottom + 1};
  }
  return Rect{std::max(outer.left, 1), std::max(outer.top, 1),
              std::min(outer.right, kScreenColumns), std::min(outer.bottom, kScreenRows)};
}

void UiWindow::Open() {
  if (!saved_) {
    Saved saved{Covered(), {}, ui_.screen.Cursor(), ui_.screen.CursorVisible()};
    for (int row = saved.area.top; row <= saved.area.bottom; ++row) {
      for (int column = saved.area.left; column <= saved.area.right; ++column) {
        saved.cells.push_back(ui_.screen.At(column, row));
      }
    }
    saved_ = std::move(saved);
  }
  if (options_.framed) {
    Rect cut = Covered();
    // The frame is drawn on the cut rectangle, and skipped when that leaves less than 2 by 2
    // cells.
    if (cut.Width() >= 2 && cut.Height() >= 2) {
      ui_.screen.DrawFrame(cut, options_.frame_style,
                           options_.frame_colour.value_or(ui_.colours.frame), options_.header,
                           options_.title_colour.value_or(ui_.colours.title), options_.footer,
                           options_.title_colour.value_or(ui_.colours.title));
    }
  }
  // Blanking comes after the frame, so reopening also erases any text the window held.
  Clear();
}

void UiWindow::Close() {
  if (!saved_) return;
  const Saved& saved = *saved_;
  // Row by row, one write for each run of cells in the same colour.
  std::size_t index = 0;
  for (int row = saved.area.top; row <= saved.area.bottom; ++row) {
    int column = saved.area.left;
    while (column <= saved.area.right) {
      std::uint8_t attribute = saved.cells[index].attribute;
      std::string run;
      int start = column;
      // Cells were saved row by row, so index walks them in that order; e.g. a row with attributes
      // A A B B B is put back in two writes.
      while (column <= saved.area.right && saved.cells[index].attribute == attribute) {
        run += static_cast<char>(saved.cells[index].code);
        ++column;
        ++index;
      }
      ui_.screen.PutText(start, row, run, attribute);
    }
  }
  ui_.screen.MoveCursor(saved.cursor.column, saved.cursor.row);
  ui_.screen.SetCursorVisible(saved.cursor_visible);
  saved_.reset();
}

Position UiWindow::ToScreen(int row, int column) const {
  return {options_.inside.left + column - 1, options_.inside.top + row - 1};
}

void UiWindow::PutText(int row, int column, std::string_view text,
                       std::optional<std::uint8_t> attribute) {
  // Nothing is written outside the inside's rows or left of column 1; e.g. inside 10 wide, column
  // 8: room 3, so at most 3 characters.
  if (row < 1 || row > options_.inside.Height() || column < 1) return;
  int room = options_.inside.Width() - column + 1;
  if (room <= 0) return;
  Position at = ToScreen(row, column);
  ui_.screen.PutText(at.column, at.row, text.substr(0, static_cast<std::size_t>(room)),
                     attribute.value_or(Colour()));
}

void UiWindow::PutCentred(int row, std::string_view text, int width,
                          std::optional<std::uint8_t> attribute) {
  if (width <= 0) width = options_.inside.Width();
  PutText(row, 1, CentreText(text, width), attribute);
}

// Only the inside is filled; the frame stays.
void UiWindow::Clear() { ui_.screen.FillRect(options_.inside, ' ', Colour()); }

}  // namespace ostrel
