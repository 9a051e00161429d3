// The PC text screen: 80 x 25 cells, a cursor, a current colour and a window.
//
// A cell is a CP437 code and an attribute byte, background * 16 + foreground,
// with 0x80 as the blink flag. Positions are (column, row) from 1, column 1
// row 1 at the top left, always in whole-screen terms. The screen holds the
// grid and the operations the programs draw with; after each operation it
// tells its sinks (the local console) what changed, so that an output only
// redraws those cells. It never draws anything itself.
//
// Text written through Write/Put goes to the cursor and stays inside the
// current window: it wraps from the window's right column to the next row's
// left column, and a line feed on the window's bottom row scrolls the window
// up one row, the new row blank in the current attribute. Scrolling and
// clearing work on the window too. PutText, FillRect and DrawFrame write
// straight into the grid (as the PC's video memory was written) anywhere on
// the screen and leave the cursor where it is.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// The PC colour numbers the programs name.
enum PcColour : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

inline constexpr std::uint8_t kBlinkBit = 0x80;
inline constexpr std::uint8_t kDefaultAttribute = 0x07;  // light grey on black

// background * 16 + foreground, plus the blink flag. Only the low three bits
// of the background count; the fourth is the blink flag.
constexpr std::uint8_t MakeAttribute(int foreground, int background = kBlack, bool blink = false) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                   (blink ? kBlinkBit : 0));
}
constexpr int ForegroundOf(std::uint8_t attribute) { return attribute & 0x0F; }
constexpr int BackgroundOf(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
constexpr bool BlinkOf(std::uint8_t attribute) { return (attribute & kBlinkBit) != 0; }

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = kDefaultAttribute;
  bool operator==(const Cell&) const = default;
};

struct Position {
  int column = 1;
  int row = 1;
  bool operator==(const Position&) const = default;
};

// A rectangle of cells, both corners included.
struct Rect {
  int left = 1;
  int top = 1;
  int right = kScreenColumns;
  int bottom = kScreenRows;

  [[nodiscard]] int Width() const { return right - left + 1; }
  [[nodiscard]] int Height() const { return bottom - top + 1; }
  [[nodiscard]] bool Empty() const { return right < left || bottom < top; }
  [[nodiscard]] bool Contains(Position p) const {
    return p.column >= left && p.column <= right && p.row >= top && p.row <= bottom;
  }
  bool operator==(const Rect&) const = default;
};

inline constexpr Rect kWholeScreen{};

enum class FrameStyle { kSingle, kDouble };

// What a sink is told after an operation. `area` is the changed cells for
// kCells; for kCursor and kBell it is empty.
struct ScreenChange {
  enum class Kind { kCells, kCursor, kBell };
  Kind kind = Kind::kCells;
  Rect area{1, 1, 0, 0};
};

class TextScreen;

// An output of the screen (the local console). It is told after the grid has
// changed, and reads what it needs from the screen.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  virtual void ScreenChanged(const TextScreen& screen, const ScreenChange& change) = 0;
};

// How Write treats two control codes. The door's own output moves left on a
// backspace and sounds a bell; a child program's window blanks the cell and
// drops bells.
struct ControlRules {
  bool backspace_erases = false;
  bool bell_sounds = true;
};

// Everything needed to put the screen back as it was: cells, cursor, colour
// and window.
struct ScreenSnapshot {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  Position cursor;
  bool cursor_visible = true;
  std::uint8_t attribute = kDefaultAttribute;
  Rect window;
};

class TextScreen {
 public:
  // Blanks in light grey on black, the cursor at the top left, the window the
  // whole screen.
  TextScreen();
  // A screen is not copied: its sinks belong to it. Save and Restore copy
  // what it shows.
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  // --- Reading back ---
  // The cell at (column, row); positions outside the screen read as a blank
  // in the default attribute.
  [[nodiscard]] Cell At(int column, int row) const;
  // The 80 codes of `row` (empty for a row off the screen).
  [[nodiscard]] std::string RowText(int row) const;
  // `count` codes from (column, row) along the row, cut at the screen edge.
  [[nodiscard]] std::string TextAt(int column, int row, int count) const;

  // --- Colour and cursor ---
  [[nodiscard]] std::uint8_t Attribute() const { return attribute_; }
  void SetAttribute(std::uint8_t attribute) { attribute_ = attribute; }
  [[nodiscard]] Position Cursor() const { return cursor_; }
  // Moves the cursor to a screen position, kept inside the window.
  void MoveCursor(int column, int row);
  // Moves the cursor to a position counted from the window's top left (1, 1),
  // kept inside the window.
  void MoveCursorInWindow(int column, int row);
  [[nodiscard]] bool CursorVisible() const { return cursor_visible_; }
  void SetCursorVisible(bool visible);

  // --- Window ---
  [[nodiscard]] Rect Window() const { return window_; }
  // Confines writing, scrolling and clearing to `window` (cut to the screen;
  // an empty one is ignored). The cursor is moved inside it, to the nearest
  // position.
  void SetWindow(Rect window);
  void ResetWindow() { SetWindow(kWholeScreen); }

  [[nodiscard]] ControlRules Rules() const { return rules_; }
  void SetRules(ControlRules rules) { rules_ = rules; }

  // --- Writing at the cursor ---
  // Writes CP437 text at the cursor in the current attribute. CR goes to the
  // window's left column, LF down one row (scrolling at the bottom), BS one
  // column left (never past the left edge), TAB to the next column that is a
  // multiple of 8 from the window's left edge writing blanks, BEL sounds the
  // bell; every other code, 0x00 and the other controls included, is shown.
  void Write(std::string_view text);
  void Put(std::uint8_t code);
  // Shows `code` at the cursor without treating it as a control.
  void PutGlyph(std::uint8_t code);
  // CR LF.
  void NewLine();
  // Tells the sinks to sound the bell.
  void Bell();

  // --- Clearing and scrolling, inside the window, in the current attribute ---
  // Blanks the whole window and puts the cursor at its top left.
  void ClearWindow();
  // From the cursor to the end of its row in the window.
  void ClearToEndOfLine();
  // From the window's left column to the cursor, and the cursor's whole row.
  void ClearToStartOfLine();
  void ClearLine();
  // From the cursor to the end of the window, and from its start to the cursor.
  void ClearToEndOfWindow();
  void ClearToStartOfWindow();
  // Moves the window's rows up (or down) by `rows`; the rows that come in are
  // blanks.
  void ScrollUp(int rows = 1);
  void ScrollDown(int rows = 1);

  // --- Direct writes anywhere on the screen; the cursor does not move ---
  // Writes `text` from (column, row) along the row, cut at the screen edge.
  void PutText(int column, int row, std::string_view text, std::uint8_t attribute);
  void FillRect(Rect area, std::uint8_t code, std::uint8_t attribute);
  // Draws a frame on the edge of `outer`; the inside is not touched. A title
  // is centred in the top line and a footer in the bottom line, each cut to
  // fit between the corners. A frame needs at least 2 x 2 cells.
  void DrawFrame(Rect outer, FrameStyle style, std::uint8_t frame_attribute,
                 std::string_view title = {}, std::uint8_t title_attribute = 0,
                 std::string_view footer = {}, std::uint8_t footer_attribute = 0);

  // --- Whole screen ---
  [[nodiscard]] ScreenSnapshot Save() const;
  void Restore(const ScreenSnapshot& snapshot);

  // --- Sinks (not owned; a sink must be removed before it goes away, and is
  // not removed from inside a notice) ---
  void AddSink(ScreenSink* sink);
  void RemoveSink(ScreenSink* sink);

 private:
  Cell& CellRef(int column, int row) {
    return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
  }
  void PutAtCursor(std::uint8_t code);
  void LineFeed();
  void Tab();
  void Backspace();
  void Blank(Rect area);
  void ScrollRect(Rect area, int rows);
  Position ClampToWindow(Position p) const;
  // Collects a changed area until Publish tells the sinks.
  void Touch(Rect area);
  void Publish();

  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
  Position cursor_;
  bool cursor_visible_ = true;
  std::uint8_t attribute_ = kDefaultAttribute;
  Rect window_;
  ControlRules rules_;
  std::vector<ScreenSink*> sinks_;

  // Changes not yet told to the sinks.
  Rect dirty_{1, 1, 0, 0};
  Position published_cursor_;
  bool published_cursor_visible_ = true;
  int bells_pending_ = 0;
};

}  // namespace ostrel
