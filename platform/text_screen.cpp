// The text screen's operations on its grid, and the change notices to sinks.
#include "platform/text_screen.hpp"

#include <algorithm>
#include <cstdlib>

namespace ostrel {
namespace {

constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCr = 0x0D;

// The CP437 line characters of a frame.
struct FrameChars {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
constexpr FrameChars kSingleFrame{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameChars kDoubleFrame{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// The result is empty (right < left or bottom < top) when the two do not overlap, so callers check
// Empty before using it; for example {70,1,90,5} cut to the whole screen gives {70,1,80,5}.
Rect Intersect(Rect a, Rect b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Empty rects are skipped so that the kNothing placeholder in dirty_ does not stretch the union to
// (1,1); the result is the bounding box, which may take in cells that did not change.
Rect Union(Rect a, Rect b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// Both right < left and bottom < top, so Empty() holds; it resets dirty_ and is the area of cursor
// and bell notices.
constexpr Rect kNothing{1, 1, 0, 0};

// True for the codes Write acts on rather than shows.
bool IsControl(std::uint8_t code) {
  return code == kCr || code == kLf || code == kBs || code == kTab || code == kBel;
}

}  // namespace

TextScreen::TextScreen() = default;

// Row-major index: (80,25) gives 24 * 80 + 79 = 1999, the last cell.
Cell TextScreen::At(int column, int row) const {
  if (!kWholeScreen.Contains({column, row})) return Cell{};
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

std::string TextScreen::RowText(int row) const { return TextAt(1, row, kScreenColumns); }

std::string TextScreen::TextAt(int column, int row, int count) const {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  const int first = std::max(column, 1);
  // `end` is one past the last column; column 75 with count 10 gives end 81 and six codes, and
  // column -2 with count 5 gives first 1, end 3 and two codes.
  const int end = std::min(column + count, kScreenColumns + 1);
  if (end <= first) return text;
  text.reserve(static_cast<std::size_t>(end - first));
  const std::size_t at = static_cast<std::size_t>((row - 1) * kScreenColumns + (first - 1));
  for (std::size_t i = at; i < at + static_cast<std::size_t>(end - first); ++i) {
    text += static_cast<char>(cells_[i].code);
  }
  return text;
}

void TextScreen::MoveCursor(int column, int row) {
  // The cursor is clamped to the window, not just to the screen.
  cursor_ = ClampToWindow({column, row});
  Publish();
}

void TextScreen::MoveCursorInWindow(int column, int row) {
  // Counted from the window's corner; large values must not overflow.
  column = std::clamp(column, 1, window_.Width());
  row = std::clamp(row, 1, window_.Height());
  MoveCursor(window_.left + column - 1, window_.top + row - 1);
}

void TextScreen::SetCursorVisible(bool visible) {
  cursor_visible_ = visible;
  Publish();
}

void TextScreen::SetWindow(Rect window) {
  Rect cut = Intersect(window, kWholeScreen);
  // A window wholly off the screen leaves window, cursor and sinks untouched.
  if (cut.Empty()) return;
  window_ = cut;
  cursor_ = ClampToWindow(cursor_);
  Publish();
}

void TextScreen::Write(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint8_t code = static_cast<std::uint8_t>(text[i]);
    if (!IsControl(code)) {
      // A run of shown codes up to the window's right column goes into the
      // row in one step; the code that fills the last column wraps as
      // PutAtCursor does.
      const std::size_t room =
          static_cast<std::size_t>(std::max(window_.right - cursor_.column, 0));
      std::size_t run = 0;
      while (run < room && i + run < text.size() &&
             !IsControl(static_cast<std::uint8_t>(text[i + run]))) {
        ++run;
      }
      // With the cursor already on the right column, room and run are 0 and the code falls to the
      // switch's default, PutAtCursor, which writes that column and wraps.
      if (run > 0) {
        const int row = cursor_.row;
        for (std::size_t k = 0; k < run; ++k) {
          CellRef(cursor_.column + static_cast<int>(k), row) =
              Cell{static_cast<std::uint8_t>(text[i + k]), attribute_};
        }
        Touch(Rect{cursor_.column, row, cursor_.column + static_cast<int>(run) - 1, row});
        cursor_.column += static_cast<int>(run);
        // The loop's own ++i steps past the run's last code.
        i += run - 1;
        continue;
      }
    }
    switch (code) {
      case kCr: cursor_.column = window_.left; break;
      case kLf: LineFeed(); break;
      case kBs: Backspace(); break;
      case kTab: Tab(); break;
      case kBel:
        // Only counted when the rules allow; Bell() counts unconditionally.
        if (rules_.bell_sounds) ++bells_pending_;
        break;
      default: PutAtCursor(code); break;
    }
  }
  // One Publish for the whole string, so sinks get a single cells notice covering every change it
  // made.
  Publish();
}

void TextScreen::Put(std::uint8_t code) {
  char c = static_cast<char>(code);
  // Goes through Write, so a control code acts rather than shows.
  Write(std::string_view(&c, 1));
}

void TextScreen::PutGlyph(std::uint8_t code) {
  // Skips IsControl, so 0x0A, for instance, shows as a glyph.
  PutAtCursor(code);
  Publish();
}

void TextScreen::NewLine() { Write("\r\n"); }

void TextScreen::Bell() {
  ++bells_pending_;
  Publish();
}

void TextScreen::PutAtCursor(std::uint8_t code) {
  CellRef(cursor_.column, cursor_.row) = Cell{code, attribute_};
  Touch(Rect{cursor_.column, cursor_.row, cursor_.column, cursor_.row});
  if (cursor_.column < window_.right) {
    ++cursor_.column;
    return;
  }
  // The PC wraps at once: the next character goes to the next row.
  cursor_.column = window_.left;
  LineFeed();
}

void TextScreen::LineFeed() {
  // The column is kept; only the window scrolls, never the whole screen.
  if (cursor_.row < window_.bottom) {
    ++cursor_.row;
  } else {
    ScrollRect(window_, 1);
  }
}

void TextScreen::Tab() {
  int offset = cursor_.column - window_.left;
  // Stops count from the window's left: left 11 and cursor 14 give offset 3 and next 19, blanking
  // 14 to 18; from a stop the tab moves a full 8.
  int next = window_.left + (offset / 8 + 1) * 8;
  // The tab stops at the window's edge rather than wrapping.
  int last = std::min(next, window_.right + 1);
  int row = cursor_.row;
  for (int c = cursor_.column; c < last; ++c) CellRef(c, row) = Cell{' ', attribute_};
  Touch(Rect{cursor_.column, row, last - 1, row});
  // With right 15 in that example, columns 14 and 15 are blanked and the cursor wraps to the next
  // row.
  if (next > window_.right) {
    cursor_.column = window_.left;
    LineFeed();
  } else {
    cursor_.column = next;
  }
}

void TextScreen::Backspace() {
  // At the left column the cursor stays, yet with backspace_erases the cell under it is still
  // blanked.
  if (cursor_.column > window_.left) --cursor_.column;
  if (rules_.backspace_erases) {
    CellRef(cursor_.column, cursor_.row) = Cell{' ', attribute_};
    Touch(Rect{cursor_.column, cursor_.row, cursor_.column, cursor_.row});
  }
}

void TextScreen::ClearWindow() {
  Blank(window_);
  cursor_ = {window_.left, window_.top};
  Publish();
}

void TextScreen::ClearToEndOfLine() {
  Blank(Rect{cursor_.column, cursor_.row, window_.right, cursor_.row});
  Publish();
}

void TextScreen::ClearToStartOfLine() {
  // The cursor's own cell is included.
  Blank(Rect{window_.left, cursor_.row, cursor_.column, cursor_.row});
  Publish();
}

void TextScreen::ClearLine() {
  Blank(Rect{window_.left, cursor_.row, window_.right, cursor_.row});
  Publish();
}

void TextScreen::ClearToEndOfWindow() {
  Blank(Rect{cursor_.column, cursor_.row, window_.right, cursor_.row});
  Blank(Rect{window_.left, cursor_.row + 1, window_.right, window_.bottom});
  Publish();
}

void TextScreen::ClearToStartOfWindow() {
  // On the window's top row this rect has bottom < top and Blank ignores it.
  Blank(Rect{window_.left, window_.top, window_.right, cursor_.row - 1});
  Blank(Rect{window_.left, cursor_.row, cursor_.column, cursor_.row});
  Publish();
}

void TextScreen::ScrollUp(int rows) {
  // Counts of 0 or less move nothing but still publish; a count of the window height or more
  // blanks the window in ScrollRect.
  if (rows > 0) ScrollRect(window_, std::min(rows, kScreenRows));
  Publish();
}

void TextScreen::ScrollDown(int rows) {
  if (rows > 0) ScrollRect(window_, -std::min(rows, kScreenRows));
  Publish();
}

void TextScreen::PutText(int column, int row, std::string_view text, std::uint8_t attribute) {
  if (row < 1 || row > kScreenRows) return;
  int c = column;
  for (char ch : text) {
    if (c > kScreenColumns) break;
    // Columns left of 1 are skipped but still advance `c`, so the text keeps its place: at column
    // -1, "abcd" puts c in 1 and d in 2.
    if (c >= 1) CellRef(c, row) = Cell{static_cast<std::uint8_t>(ch), attribute};
    ++c;
  }
  // For empty text the rect is {column, row, column - 1, row}, empty, so nothing is touched.
  Touch(Intersect(Rect{column, row, c - 1, row}, kWholeScreen));
  Publish();
}

void TextScreen::FillRect(Rect area, std::uint8_t code, std::uint8_t attribute) {
  Rect cut = Intersect(area, kWholeScreen);
  for (int r = cut.top; r <= cut.bottom; ++r) {
    for (int c = cut.left; c <= cut.right; ++c) CellRef(c, r) = Cell{code, attribute};
  }
  Touch(cut);
  Publish();
}

void TextScreen::DrawFrame(Rect outer, FrameStyle style, std::uint8_t frame_attribute,
                           std::string_view title, std::uint8_t title_attribute,
                           std::string_view footer, std::uint8_t footer_attribute) {
  // Narrower or shorter outlines are ignored without a notice.
  if (outer.Width() < 2 || outer.Height() < 2) return;
  const FrameChars& f = style == FrameStyle::kDouble ? kDoubleFrame : kSingleFrame;
  auto put = [&](int c, int r, std::uint8_t code, std::uint8_t attribute) {
    // Off-screen cells are skipped, so a frame may hang over the screen edge.
    if (kWholeScreen.Contains({c, r})) CellRef(c, r) = Cell{code, attribute};
  };
  for (int c = outer.left + 1; c < outer.right; ++c) {
    put(c, outer.top, f.horizontal, frame_attribute);
    put(c, outer.bottom, f.horizontal, frame_attribute);
  }
  for (int r = outer.top + 1; r < outer.bottom; ++r) {
    put(outer.left, r, f.vertical, frame_attribute);
    put(outer.right, r, f.vertical, frame_attribute);
  }
  // Corners go last, over the ends the edge loops leave out.
  put(outer.left, outer.top, f.top_left, frame_attribute);
  put(outer.right, outer.top, f.top_right, frame_attribute);
  put(outer.left, outer.bottom, f.bottom_left, frame_attribute);
  put(outer.right, outer.bottom, f.bottom_right, frame_attribute);

  auto centre = [&](int row, std::string_view text, std::uint8_t attribute) {
    std::size_t room = static_cast<std::size_t>(outer.Width() - 2);
    text = text.substr(0, std::min(text.size(), room));
    // Outer left 10 to 29 (width 20) and "Menu" give start 18, columns 18 to 21; a title cut to 18
    // codes starts at 11 and ends at 28, clear of both corners.
    int start = outer.left + (outer.Width() - static_cast<int>(text.size())) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
      put(start + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), attribute);
    }
  };
  if (!title.empty()) centre(outer.top, title, title_attribute);
  if (!footer.empty()) centre(outer.bottom, footer, footer_attribute);
  Touch(Intersect(outer, kWholeScreen));
  Publish();
}

// Rules and sinks are not saved.
ScreenSnapshot TextScreen::Save() const {
  ScreenSnapshot snapshot;
  snapshot.cells = cells_;
  snapshot.cursor = cursor_;
  snapshot.cursor_visible = cursor_visible_;
  snapshot.attribute = attribute_;
  snapshot.window = window_;
  return snapshot;
}

void TextScreen::Restore(const ScreenSnapshot& snapshot) {
  cells_ = snapshot.cells;
  window_ = Intersect(snapshot.window, kWholeScreen);
  // A saved window that is off the screen falls back to the whole screen, so window_ is never
  // empty.
  if (window_.Empty()) window_ = kWholeScreen;
  cursor_ = ClampToWindow(snapshot.cursor);
  cursor_visible_ = snapshot.cursor_visible;
  attribute_ = snapshot.attribute;
  // The whole screen is touched because any cell may differ from the restored grid.
  Touch(kWholeScreen);
  Publish();
}

void TextScreen::AddSink(ScreenSink* sink) {
  // Null and duplicate sinks are ignored, so each sink gets each notice once.
  if (sink != nullptr && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) {
    sinks_.push_back(sink);
  }
}

void TextScreen::RemoveSink(ScreenSink* sink) {
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void TextScreen::Blank(Rect area) {
  Rect cut = Intersect(area, kWholeScreen);
  if (cut.Empty()) return;
  for (int r = cut.top; r <= cut.bottom; ++r) {
    // The cut rect's cells on one row are contiguous, so each row is one fill, in the current
    // attribute.
    std::fill_n(&CellRef(cut.left, r), cut.Width(), Cell{' ', attribute_});
  }
  Touch(cut);
}

// Positive `rows` moves the area's contents up, negative down; the rows that come in are blanks.
void TextScreen::ScrollRect(Rect area, int rows) {
  if (rows == 0 || area.Empty()) return;
  int height = area.Height();
  if (rows >= height || rows <= -height) {
    Blank(area);
    return;
  }
  // A row of the area is one contiguous run of cells in the grid, and
  // rows of the screen's full width are one run together.
  const bool full_width = area.left == 1 && area.right == kScreenColumns;
  const int moved = height - std::abs(rows);
  if (rows > 0) {
    if (full_width) {
      // Scrolling the whole screen up by 1: moved is 24, so 24 * 80 cells from row 2 go to row 1
      // in one copy.
      std::copy_n(&CellRef(1, area.top + rows), moved * kScreenColumns, &CellRef(1, area.top));
    } else {
      for (int r = area.top; r + rows <= area.bottom; ++r) {
        std::copy_n(&CellRef(area.left, r + rows), area.Width(), &CellRef(area.left, r));
      }
    }
    // The last `rows` rows come in blank: bottom 20 and rows 3 blank 18 to 20.
    Blank(Rect{area.left, area.bottom - rows + 1, area.right, area.bottom});
  } else {
    int down = -rows;
    if (full_width) {
      // The destination lies after the overlapping source, so the copy runs backward to read every
      // cell before it is overwritten.
      std::copy_backward(&CellRef(1, area.top), &CellRef(1, area.top) + moved * kScreenColumns,
                         &CellRef(1, area.top + down) + moved * kScreenColumns);
    } else {
      // Bottom row first, for the same reason.
      for (int r = area.bottom; r - down >= area.top; --r) {
        std::copy_n(&CellRef(area.left, r - down), area.Width(), &CellRef(area.left, r));
      }
    }
    Blank(Rect{area.left, area.top, area.right, area.top + down - 1});
  }
  Touch(area);
}

Position TextScreen::ClampToWindow(Position p) const {
  return Position{std::clamp(p.column, window_.left, window_.right),
                  std::clamp(p.row, window_.top, window_.bottom)};
}

void TextScreen::Touch(Rect area) {
  // dirty_ grows as a bounding box until Publish clears it.
  if (!area.Empty()) dirty_ = Union(dirty_, area);
}

void TextScreen::Publish() {
  Rect changed = dirty_;
  bool cursor_changed =
      cursor_ != published_cursor_ || cursor_visible_ != published_cursor_visible_;
  int bells = bells_pending_;
  // The record is cleared before any sink is called, so a nested Publish from inside a notice sees
  // only changes made after this point.
  dirty_ = kNothing;
  published_cursor_ = cursor_;
  published_cursor_visible_ = cursor_visible_;
  bells_pending_ = 0;
  // No notice at all when nothing changed, as when the cursor is moved to where it already is.
  if (changed.Empty() && !cursor_changed && bells == 0) return;
  // By index, so that a sink added from inside a notice invalidates nothing.
  for (std::size_t i = 0; i < sinks_.size(); ++i) {
    ScreenSink* sink = sinks_[i];
    if (!changed.Empty()) sink->ScreenChanged(*this, {ScreenChange::Kind::kCells, changed});
    if (cursor_changed) sink->ScreenChanged(*this, {ScreenChange::Kind::kCursor, kNothing});
    // One kBell notice per pending bell.
    for (int bell = 0; bell < bells; ++bell) {
      sink->ScreenChanged(*this, {ScreenChange::Kind::kBell, kNothing});
    }
  }
}

}  // namespace ostrel
