// The text screen: writing with its control codes, windows, scrolling,
// clearing, frames, read-back, save and restore, and the notices to sinks.
#include "platform/text_screen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/platform/screen_dump.hpp"

namespace ostrel {
namespace {

using ::testing::ElementsAre;
using testing::DumpAttributes;
using testing::DumpRows;
using testing::GridDifference;

// Counts the bells a screen tells of.
struct BellCounter : ScreenSink {
  explicit BellCounter(TextScreen& s) : screen(s) { screen.AddSink(this); }
  ~BellCounter() override { screen.RemoveSink(this); }
  void ScreenChanged(const TextScreen&, const ScreenChange& change) override {
    if (change.kind == ScreenChange::Kind::kBell) ++count;
  }
  TextScreen& screen;
  int count = 0;
};

TEST(TextScreenTest, StartsBlankInLightGreyWithTheCursorHome) {
  TextScreen screen;
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.At(80, 25), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.Cursor(), (Position{1, 1}));
  EXPECT_EQ(screen.Window(), kWholeScreen);
  EXPECT_TRUE(screen.CursorVisible());
  // Off the screen reads as a blank.
  EXPECT_EQ(screen.At(0, 1), Cell{});
  EXPECT_EQ(screen.At(81, 1), Cell{});
  EXPECT_EQ(screen.RowText(26), "");
}

TEST(TextScreenTest, WritesInTheCurrentColourAndWrapsAtTheRightEdge) {
  TextScreen screen;
  screen.SetAttribute(MakeAttribute(kYellow, kBlue));
  screen.Write("Hello");
  EXPECT_EQ(screen.At(1, 1), (Cell{'H', 0x1E}));
  EXPECT_EQ(screen.Cursor(), (Position{6, 1}));
  screen.MoveCursor(78, 2);
  screen.Write("ABCDE");
  EXPECT_EQ(screen.TextAt(78, 2, 3), "ABC");
  EXPECT_EQ(screen.TextAt(1, 3, 2), "DE");
  EXPECT_EQ(screen.Cursor(), (Position{3, 3}));
  // The last cell of the screen wraps at once, and so scrolls.
  screen.MoveCursor(80, 25);
  screen.Write("Z");
  EXPECT_EQ(screen.Cursor(), (Position{1, 25}));
  EXPECT_EQ(screen.At(80, 24).code, 'Z');
  EXPECT_EQ(screen.TextAt(1, 2, 2), "DE");  // row 3 moved up to row 2
}

TEST(TextScreenTest, ControlCodes) {
  struct Case {
    const char* name;
    ControlRules rules;
    Position start;
    std::string text;
    std::string row;  // row 1 afterwards, trailing blanks cut
    Position cursor;
  };
  const Case cases[] = {
      {"cr", {}, {1, 1}, "abc\rX", "Xbc", {2, 1}},
      {"lf keeps the column", {}, {1, 1}, "ab\nc", "ab", {4, 2}},
      {"bs moves back over", {}, {1, 1}, "abc\b\bX", "aXc", {3, 1}},
      {"bs stops at the left edge", {}, {1, 1}, "\b\bX", "X", {2, 1}},
      {"bs erasing", {true, false}, {1, 1}, "abc\b", "ab", {3, 1}},
      {"tab to column 9", {}, {1, 1}, "ab\tX", "ab      X", {10, 1}},
      {"tab from a stop", {}, {9, 1}, "\tX", "                X", {18, 1}},
      {"bel shows nothing", {}, {1, 1}, "a\a\ab", "ab", {3, 1}},
      {"other controls are glyphs", {}, {1, 1}, std::string("\x01\x00\x0C\x1B", 4),
       std::string("\x01\x00\x0C\x1B", 4), {5, 1}},
  };
  for (const Case& c : cases) {
    TextScreen screen;
    screen.SetRules(c.rules);
    screen.MoveCursor(c.start.column, c.start.row);
    screen.Write(c.text);
    std::string row = screen.RowText(1);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.row) << c.name;
    EXPECT_EQ(screen.Cursor(), c.cursor) << c.name;
  }
}

TEST(TextScreenTest, WindowConfinesWritingScrollingAndClearing) {
  TextScreen screen;
  for (int r = 1; r <= 25; ++r) screen.PutText(1, r, std::string(80, '.'), 0x07);
  screen.SetAttribute(0x1F);
  screen.SetWindow(Rect{3, 2, 8, 4});
  screen.MoveCursor(1, 1);  // kept inside the window
  EXPECT_EQ(screen.Cursor(), (Position{3, 2}));
  screen.Write("abcdefghij\r\nkl\r\nmn\r\nop");
  // "abcdef" and "ghij" scrolled out of the window's three rows; rows 1 and 5
  // and the columns beside the window are untouched. The "kl" row kept the
  // dots it had; the rows scrolled in are blanks in the current colour.
  const std::string dots(72, '.');
  EXPECT_THAT(DumpRows(screen, 1, 5),
              ElementsAre(std::string(80, '.'), "..kl" + std::string(76, '.'), "..mn    " + dots,
                          "..op    " + dots, std::string(80, '.')));
  screen.ClearWindow();
  EXPECT_EQ(screen.Cursor(), (Position{3, 2}));
  EXPECT_EQ(screen.RowText(3), ".." + std::string(6, ' ') + std::string(72, '.'));
  EXPECT_EQ(screen.At(3, 3).attribute, 0x1F);
  EXPECT_EQ(screen.At(9, 3).attribute, 0x07);
  // Positions inside the window count from its corner.
  screen.MoveCursorInWindow(2, 3);
  EXPECT_EQ(screen.Cursor(), (Position{4, 4}));
  screen.MoveCursorInWindow(1000000, -5);
  EXPECT_EQ(screen.Cursor(), (Position{8, 2}));
  // A window off the screen is cut to it; an empty one is refused.
  screen.SetWindow(Rect{70, 20, 200, 200});
  EXPECT_EQ(screen.Window(), (Rect{70, 20, 80, 25}));
  screen.SetWindow(Rect{10, 10, 5, 5});
  EXPECT_EQ(screen.Window(), (Rect{70, 20, 80, 25}));
}

// A child program's window: tabs count from the window's edge, a backspace
// blanks, bells are dropped, long lines wrap and the window scrolls.
TEST(TextScreenTest, ChildProgramWindow) {
  TextScreen screen;
  screen.FillRect(Rect{2, 13, 79, 23}, ' ', 0x1F);
  screen.SetWindow(Rect{3, 14, 78, 22});
  screen.SetAttribute(0x1F);
  screen.SetRules(ControlRules{.backspace_erases = true, .bell_sounds = false});
  BellCounter bells(screen);
  screen.Write("a\tb\r\n");
  screen.Write("xyz\b\b\a\r\n");
  screen.Write(std::string(80, '#'));
  EXPECT_EQ(screen.TextAt(3, 14, 10), "a       b ");
  EXPECT_EQ(screen.TextAt(3, 15, 4), "x   ");
  EXPECT_EQ(screen.TextAt(3, 16, 76), std::string(76, '#'));
  EXPECT_EQ(screen.TextAt(3, 17, 5), "#### ");
  EXPECT_EQ(screen.Cursor(), (Position{7, 17}));
  EXPECT_EQ(bells.count, 0);
  for (int i = 0; i < 8; ++i) screen.Write("\r\nline");
  EXPECT_EQ(screen.TextAt(3, 14, 4), "####");  // three rows scrolled away
  EXPECT_EQ(screen.TextAt(1, 13, 80), std::string(80, ' '));  // above the window: untouched
  EXPECT_EQ(screen.TextAt(3, 22, 5), "line ");
}

TEST(TextScreenTest, PartialClearsAndScrolls) {
  auto filled = [] {
    auto screen = std::make_unique<TextScreen>();
    for (int r = 1; r <= 3; ++r) screen->PutText(1, r, "0123456789", 0x07);
    screen->SetWindow(Rect{1, 1, 10, 3});
    screen->MoveCursor(5, 2);
    return screen;
  };
  struct Case {
    const char* name;
    void (*op)(TextScreen&);
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"to end of line", [](TextScreen& s) { s.ClearToEndOfLine(); },
       {"0123456789", "0123", "0123456789"}},
      {"to start of line", [](TextScreen& s) { s.ClearToStartOfLine(); },
       {"0123456789", "     56789", "0123456789"}},
      {"line", [](TextScreen& s) { s.ClearLine(); }, {"0123456789", "", "0123456789"}},
      {"to end of window", [](TextScreen& s) { s.ClearToEndOfWindow(); },
       {"0123456789", "0123", ""}},
      {"to start of window", [](TextScreen& s) { s.ClearToStartOfWindow(); },
       {"", "     56789", "0123456789"}},
      {"scroll up", [](TextScreen& s) { s.ScrollUp(); }, {"0123456789", "0123456789", ""}},
      {"scroll down 2", [](TextScreen& s) { s.ScrollDown(2); }, {"", "", "0123456789"}},
      {"scroll past the window", [](TextScreen& s) { s.ScrollUp(1000); }, {"", "", ""}},
  };
  for (const Case& c : cases) {
    auto screen = filled();
    c.op(*screen);
    EXPECT_EQ(DumpRows(*screen, 1, 3), c.rows) << c.name;
    EXPECT_EQ(screen->Cursor(), (Position{5, 2})) << c.name;
  }
}

TEST(TextScreenTest, FramesWithCentredTitles) {
  TextScreen screen;
  // The archiver window: the area cleared to white on blue, then framed.
  screen.FillRect(Rect{2, 13, 79, 23}, ' ', 0x1F);
  screen.DrawFrame(Rect{2, 13, 79, 23}, FrameStyle::kSingle, 0x1D, " Compression Window ", 0x70);
  std::vector<std::string> rows = DumpRows(screen, 13, 14);
  EXPECT_EQ(rows[0], " ┌" + [] {
    std::string s;
    for (int i = 0; i < 28; ++i) s += "─";
    s += " Compression Window ";
    for (int i = 0; i < 28; ++i) s += "─";
    return s;
  }() + "┐");
  EXPECT_EQ(rows[1], " │" + std::string(76, ' ') + "│");
  EXPECT_EQ(screen.At(2, 13).attribute, 0x1D);
  EXPECT_EQ(screen.At(30, 13).attribute, 0x1D);
  EXPECT_EQ(screen.At(31, 13), (Cell{' ', 0x70}));  // the title's leading blank
  EXPECT_EQ(screen.At(3, 14).attribute, 0x1F);
  EXPECT_EQ(screen.At(79, 23).code, 0xD9);

  // Double lines, a footer, and a title too long for the frame is cut.
  TextScreen small;
  small.DrawFrame(Rect{1, 1, 8, 3}, FrameStyle::kDouble, 0x1B, "ABCDEFGHIJ", 0x4E, "F", 0x1E);
  EXPECT_THAT(DumpRows(small, 1, 3), ElementsAre("╔ABCDEF╗", "║      ║", "╚══F═══╝"));
  EXPECT_EQ(small.At(2, 1).attribute, 0x4E);
  EXPECT_EQ(small.At(4, 3).attribute, 0x1E);
  EXPECT_EQ(small.Cursor(), (Position{1, 1}));  // frames do not move the cursor
  // Frames off the screen edge are clipped, and a 1-wide frame is nothing.
  small.DrawFrame(Rect{75, 24, 90, 30}, FrameStyle::kSingle, 0x07);
  EXPECT_EQ(small.At(75, 24).code, 0xDA);
  small.DrawFrame(Rect{5, 5, 5, 9}, FrameStyle::kSingle, 0x07);
  EXPECT_EQ(small.At(5, 5).code, ' ');
}

TEST(TextScreenTest, DirectWritesAreClippedAndLeaveTheCursor) {
  TextScreen screen;
  screen.SetWindow(Rect{1, 1, 80, 23});
  screen.MoveCursor(10, 5);
  screen.PutText(75, 25, "status line", 0x70);
  screen.PutText(-2, 24, "abcdef", 0x1F);
  EXPECT_EQ(screen.TextAt(75, 25, 6), "status");
  EXPECT_EQ(screen.TextAt(1, 24, 4), "def ");
  EXPECT_EQ(screen.Cursor(), (Position{10, 5}));
}

TEST(TextScreenTest, RestoreBringsBackCellsCursorColourAndWindow) {
  TextScreen screen;
  screen.Write("Hello, caller\r\nSecond row");
  screen.SetWindow(Rect{1, 1, 80, 23});
  screen.SetAttribute(0x0B);
  ScreenSnapshot saved = screen.Save();
  TextScreen copy;
  copy.Restore(saved);

  screen.ResetWindow();
  screen.FillRect(Rect{1, 5, 80, 23}, 0xB0, 0x09);
  screen.DrawFrame(Rect{13, 6, 68, 19}, FrameStyle::kDouble, 0x1B, " Zmodem Send ", 0x1B);
  screen.SetCursorVisible(false);
  screen.SetAttribute(0x4F);
  screen.ClearWindow();
  screen.Restore(saved);

  EXPECT_EQ(GridDifference(screen, copy), "");
  EXPECT_EQ(screen.Cursor(), (Position{11, 2}));
  EXPECT_EQ(screen.Attribute(), 0x0B);
  EXPECT_EQ(screen.Window(), (Rect{1, 1, 80, 23}));
  EXPECT_TRUE(screen.CursorVisible());
}

// A sink that copies the reported cells into a grid of its own, the way the
// local console redraws only what changed.
class MirrorSink : public ScreenSink {
 public:
  void ScreenChanged(const TextScreen& screen, const ScreenChange& change) override {
    switch (change.kind) {
      case ScreenChange::Kind::kCells:
        ASSERT_FALSE(change.area.Empty());
        for (int r = change.area.top; r <= change.area.bottom; ++r) {
          for (int c = change.area.left; c <= change.area.right; ++c) {
            mirror.PutText(c, r, std::string(1, static_cast<char>(screen.At(c, r).code)),
                           screen.At(c, r).attribute);
          }
        }
        ++cell_notices;
        break;
      case ScreenChange::Kind::kCursor: cursor = screen.Cursor(); break;
      case ScreenChange::Kind::kBell: ++bells; break;
    }
  }
  TextScreen mirror;
  Position cursor;
  int bells = 0;
  int cell_notices = 0;
};

// Write takes runs of shown codes a row at a time; cell by cell (PutGlyph
// for shown codes, one-code writes for controls) must give the same screen,
// at window edges, in narrow windows and across scrolls.
TEST(TextScreenTest, WriteOfARunMatchesCellByCell) {
  struct Case {
    Rect window;
    Position start;
    std::string text;
  };
  const std::string long_row(200, 'x');
  const std::vector<Case> cases = {
      {kWholeScreen, {1, 1}, "hello\r\nworld"},
      {kWholeScreen, {75, 25}, "wraps and scrolls at the bottom right" + long_row},
      {Rect{10, 5, 20, 8}, {18, 8}, "a narrow window\twith a tab\bback\aand more" + long_row},
      {Rect{1, 1, 80, 23}, {1, 23}, "line\r\nline\r\n" + long_row + "\r\n"},
      {Rect{40, 10, 40, 12}, {40, 12}, "one column"},
      {Rect{5, 5, 6, 5}, {6, 5}, "two cells, one row"},
  };
  for (const Case& c : cases) {
    TextScreen whole;
    TextScreen by_cell;
    for (TextScreen* screen : {&whole, &by_cell}) {
      screen->FillRect(kWholeScreen, '.', 0x1E);  // cells outside must stay
      screen->SetWindow(c.window);
      screen->MoveCursor(c.start.column, c.start.row);
      screen->SetAttribute(0x2F);
    }
    whole.Write(c.text);
    for (char ch : c.text) {
      const auto code = static_cast<std::uint8_t>(ch);
      if (code == '\r' || code == '\n' || code == '\b' || code == '\t' || code == '\a') {
        by_cell.Write(std::string_view(&ch, 1));
      } else {
        by_cell.PutGlyph(code);
      }
    }
    EXPECT_EQ(GridDifference(by_cell, whole), "") << c.text;
    EXPECT_EQ(whole.Cursor(), by_cell.Cursor()) << c.text;
  }
}

TEST(TextScreenTest, SinksHearOfEveryChange) {
  TextScreen screen;
  MirrorSink sink;
  screen.AddSink(&sink);
  std::mt19937 rng(1234);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int step = 0; step < 3000; ++step) {
    screen.SetAttribute(static_cast<std::uint8_t>(pick(0, 255)));
    switch (pick(0, 11)) {
      case 0: {
        std::string text;
        for (int n = pick(1, 120); n > 0; --n) text += static_cast<char>(pick(0, 255));
        screen.Write(text);
        break;
      }
      case 1: screen.MoveCursor(pick(-5, 90), pick(-5, 30)); break;
      case 2: screen.SetWindow(Rect{pick(1, 80), pick(1, 25), pick(1, 80), pick(1, 25)}); break;
      case 3: screen.ResetWindow(); break;
      case 4: screen.ScrollUp(pick(1, 5)); break;
      case 5: screen.ScrollDown(pick(1, 5)); break;
      case 6: screen.ClearToEndOfWindow(); break;
      case 7: screen.ClearToStartOfLine(); break;
      case 8:
        screen.DrawFrame(Rect{pick(1, 80), pick(1, 25), pick(1, 80), pick(1, 25)},
                         FrameStyle::kDouble, 0x1B, "Title", 0x4E);
        break;
      case 9: screen.PutText(pick(-10, 80), pick(1, 25), "direct", 0x70); break;
      case 10: screen.FillRect(Rect{pick(1, 80), pick(1, 25), pick(1, 80), pick(1, 25)},
                               0xB0, 0x09);
        break;
      case 11: screen.ClearWindow(); break;
    }
    ASSERT_TRUE(screen.Window().Contains(screen.Cursor())) << step;
  }
  EXPECT_EQ(GridDifference(sink.mirror, screen), "");
  EXPECT_EQ(sink.cursor, screen.Cursor());

  // Bells are told one by one; a write that changes nothing tells nothing.
  sink.bells = 0;
  sink.cell_notices = 0;
  screen.Write("\a\a\a");
  EXPECT_EQ(sink.bells, 3);
  EXPECT_EQ(sink.cell_notices, 0);
  screen.SetRules(ControlRules{false, false});
  screen.Write("\a");
  EXPECT_EQ(sink.bells, 3);
  screen.RemoveSink(&sink);
  screen.Write("after");
  EXPECT_EQ(sink.cell_notices, 0);
}

}  // namespace
}  // namespace ostrel
