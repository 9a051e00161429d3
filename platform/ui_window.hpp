// Framed windows on the text screen.
//
// A window is given by its inside: the rectangle that holds its text, with
// rows and columns counted from 1 at its top left. The frame, when there is
// one, is drawn on the cells around the inside (a window over columns 20 to
// 60 has its frame on columns 19 and 61); it is cut where it would leave the
// screen. The header is centred in the top frame line and the footer in the
// bottom one.
//
// Opening a window saves the cells it covers (frame included) and the
// cursor; closing it puts those cells and the cursor back and touches nothing
// else, so what was drawn elsewhere while it was open (a field typed into
// beside a help line) stays. Windows that overlap are closed in the reverse
// order of opening; the destructor closes a window still open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_screen.hpp"
#include "platform/ui_context.hpp"

namespace ostrel {

struct WindowOptions {
  Rect inside;                // screen columns and rows of the text area
  bool framed = true;
  FrameStyle frame_style = FrameStyle::kDouble;
  std::string header;         // shown in the top frame line, centred
  std::string footer;         // shown in the bottom frame line, centred
  // Colours; nullopt takes the context's window / frame / title colours.
  std::optional<std::uint8_t> colour;
  std::optional<std::uint8_t> frame_colour;
  std::optional<std::uint8_t> title_colour;
};

class UiWindow {
 public:
  UiWindow(UiContext& ui, WindowOptions options);
  ~UiWindow();
  UiWindow(const UiWindow&) = delete;
  UiWindow& operator=(const UiWindow&) = delete;

  // Saves the screen, draws the frame and blanks the inside. Opening an open
  // window redraws it without saving again.
  void Open();
  // Puts the screen back as it was before Open. Nothing when not open.
  void Close();
  [[nodiscard]] bool IsOpen() const { return saved_.has_value(); }

  [[nodiscard]] const WindowOptions& Options() const { return options_; }
  [[nodiscard]] Rect Inside() const { return options_.inside; }
  [[nodiscard]] std::uint8_t Colour() const;

  // Screen position of window row `row`, column `column` (both from 1).
  [[nodiscard]] Position ToScreen(int row, int column) const;

  // Writes `text` at window row and column, cut at the window's right edge.
  // Attribute: the window colour when nullopt.
  void PutText(int row, int column, std::string_view text,
               std::optional<std::uint8_t> attribute = std::nullopt);
  // Writes `text` centred in `width` columns starting at window column 1
  // (the window's width when 0); a text longer than the width is cut.
  void PutCentred(int row, std::string_view text, int width = 0,
                  std::optional<std::uint8_t> attribute = std::nullopt);
  // Blanks the inside.
  void Clear();

 private:
  // The cells the window covers, frame included, cut to the screen.
  [[nodiscard]] Rect Covered() const;

  struct Saved {
    Rect area;
    std::vector<Cell> cells;  // row by row
    Position cursor;
    bool cursor_visible = true;
  };

  UiContext& ui_;
  WindowOptions options_;
  std::optional<Saved> saved_;
};

// `text` centred in `width` columns: blanks before it to centre it (the odd
// blank goes after), cut to `width` when longer.
[[nodiscard]] std::string CentreText(std::string_view text, int width);

}  // namespace ostrel
