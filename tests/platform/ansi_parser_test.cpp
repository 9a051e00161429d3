// The ANSI parser as the caller's terminal: sequences applied to a screen,
// bad input, the round trip from the caller writer, and random bytes.
#include "platform/ansi_parser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/ansi_writer.hpp"
#include "tests/platform/screen_dump.hpp"

namespace ostrel {
namespace {

using ::testing::ElementsAre;
using testing::DumpRows;
using testing::GridDifference;

struct Seen {
  Position cursor;
  std::uint8_t attribute;
};

Seen Feed(std::string_view input) {
  TextScreen screen;
  AnsiParser parser(screen);
  parser.Feed(input);
  return {screen.Cursor(), screen.Attribute()};
}

TEST(AnsiParserTest, CursorMoves) {
  struct Case {
    const char* input;
    Position cursor;
  };
  const Case cases[] = {
      {"\x1b[5;10H", {10, 5}},
      {"\x1b[5;10f", {10, 5}},
      {"\x1b[5;10H\x1b[H", {1, 1}},
      {"\x1b[;7H", {7, 1}},
      {"\x1b[10;10H\x1b[3A\x1b[2C\x1b[B\x1b[D", {11, 8}},
      {"\x1b[A\x1b[D", {1, 1}},                       // kept on the screen
      {"\x1b[99B\x1b[200C", {80, 25}},
      {"\x1b[99999999999999;99999999999999H", {80, 25}},  // no overflow
      {"\x1b[3;4H\x1b[s\x1b[20;20H\x1b[u", {4, 3}},
      {"\x1b[3;4H\x1b" "7\x1b[20;20H\x1b" "8", {4, 3}},
      {"AB\x1b[\r2CX", {4, 1}},                       // a CR inside a sequence acts
      {"\x1b[?25l", {1, 1}},                          // private modes are ignored
      {"\x1b[12\x18", {1, 1}},                        // CAN abandons the sequence
      {"\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;7;9H", {1, 1}},  // 17th on dropped
  };
  for (const Case& c : cases) EXPECT_EQ(Feed(c.input).cursor, c.cursor) << c.input;
}

TEST(AnsiParserTest, Colours) {
  struct Case {
    const char* input;
    std::uint8_t attribute;
  };
  const Case cases[] = {
      {"\x1b[1;31m", 0x0C},          {"\x1b[0;1;5;33;44m", 0x9E},  {"\x1b[31;1m", 0x0C},
      {"\x1b[1m\x1b[22m", 0x07},     {"\x1b[5m\x1b[25m", 0x07},     {"\x1b[35;42m\x1b[m", 0x07},
      {"\x1b[7m", 0x70},             {"\x1b[34;7m\x1b[27m", 0x01},  {"\x1b[94m", 0x09},
      {"\x1b[104m", 0x17},           {"\x1b[38;5;200;32m", 0x02},   {"\x1b[48;2;1;2;3;41m", 0x47},
      {"\x1b[33;44m\x1b[39m", 0x17}, {"\x1b[33;44m\x1b[49m", 0x06}, {"\x1b[6m", 0x87},
  };
  for (const Case& c : cases) EXPECT_EQ(Feed(c.input).attribute, c.attribute) << c.input;
}

TEST(AnsiParserTest, ClearsAndTextInsideAWindow) {
  TextScreen screen;
  for (int r = 13; r <= 23; ++r) screen.PutText(1, r, std::string(80, '.'), 0x07);
  screen.SetWindow(Rect{3, 14, 78, 22});
  screen.SetAttribute(0x1F);
  AnsiParser parser(screen, 0x1F);
  parser.Feed("\x1b[2J\x1b[1;1HTop\x1b[99;99H");
  EXPECT_EQ(screen.TextAt(1, 14, 6), "..Top ");
  EXPECT_EQ(screen.Cursor(), (Position{78, 22}));
  EXPECT_EQ(screen.TextAt(1, 13, 3), "...");  // the frame row is outside
  EXPECT_EQ(screen.TextAt(79, 20, 2), "..");
  // SGR 0 goes back to the window's colour, not to light grey.
  parser.Feed("\x1b[1;31m\x1b[0mx");
  EXPECT_EQ(screen.At(3, 14).attribute, 0x1F);
  EXPECT_EQ(screen.Attribute(), 0x1F);

  parser.Feed("\x1b[2;5Habcdef\x1b[2;7H\x1b[K");
  EXPECT_EQ(screen.TextAt(3, 15, 8), "    ab  ");
  parser.Feed("\x1b[2;6H\x1b[1K");
  EXPECT_EQ(screen.TextAt(3, 15, 8), "        ");
  parser.Feed("\x1b[3;1Hline\x1b[2K");
  EXPECT_EQ(screen.TextAt(3, 16, 4), "    ");
  parser.Feed("\x1b[5;1Hmore\x1b[5;3H\x1b[J");
  EXPECT_EQ(screen.TextAt(3, 18, 4), "mo  ");
  parser.Feed("\x1b[1;1HTop\x1b[1;2H\x1b[1J");
  EXPECT_EQ(screen.TextAt(3, 14, 4), "  p ");
  parser.Feed("\x1b" "c");  // reset: window cleared in the default colour
  EXPECT_EQ(screen.TextAt(3, 14, 4), "    ");
  EXPECT_EQ(screen.Cursor(), (Position{3, 14}));
}

TEST(AnsiParserTest, ShowsCp437ArtAndDropsWhatItDoesNotKnow) {
  TextScreen screen;
  AnsiParser parser(screen);
  // A title string, an unknown sequence and a sequence cut by a high byte.
  parser.Feed("\x1b]0;window title\a\x01\x1b[5n\x1b[3\xDB" "A\x1b(B\x1b[1$pB");
  parser.Feed("\x1bP1;2|data\x1b\\C");
  EXPECT_THAT(DumpRows(screen, 1, 1), ElementsAre("☺█ABC"));
  EXPECT_FALSE(parser.InSequence());
  // A sequence split over two feeds still works.
  parser.Feed("\x1b[3");
  EXPECT_TRUE(parser.InSequence());
  parser.Feed(";5H*");
  EXPECT_EQ(screen.At(5, 3).code, '*');
}

TEST(AnsiParserTest, FollowsColoursSetOnTheScreenMeanwhile) {
  TextScreen screen;
  AnsiParser parser(screen);
  parser.Feed("\x1b[1;32m");
  screen.SetAttribute(0x1E);  // the door wrote in yellow on blue meanwhile
  parser.Feed("\x1b[41mX");
  EXPECT_EQ(screen.At(1, 1).attribute, 0x4E);
}

// Random operations on one screen and, through the caller writer's bytes and
// the parser, on another: both end with the same cells, cursor and colour.
TEST(AnsiParserTest, RoundTripFromTheCallerWriter) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TextScreen local;
    TextScreen remote;
    AnsiWriter writer(true);
    AnsiParser terminal(remote);
    for (int step = 0; step < 400; ++step) {
      switch (pick(0, 9)) {
        case 0:
        case 1: {
          auto attribute = static_cast<std::uint8_t>(pick(0, 255));
          local.SetAttribute(attribute);
          writer.SetAttribute(attribute);
          break;
        }
        case 2:
        case 3:
        case 4: {
          std::string text;
          for (int n = pick(1, 100); n > 0; --n) {
            int code = pick(0, 255);
            if (code == 0x1B) code = '[';  // an ESC in text is not text
            text += static_cast<char>(code);
          }
          local.Write(text);
          writer.Text(text);
          break;
        }
        case 5: {
          int column = pick(1, 80);
          int row = pick(1, 25);
          local.MoveCursor(column, row);
          writer.MoveCursor(column, row);
          break;
        }
        case 6:
          local.NewLine();
          writer.NewLine();
          break;
        case 7:
          local.ClearToEndOfLine();
          writer.ClearToEndOfLine();
          break;
        case 8:
          if (pick(0, 5) == 0) {
            local.ClearWindow();
            writer.ClearScreen();
          }
          break;
        case 9: local.Write("\r\n\t\b\a"); writer.Text("\r\n\t\b\a"); break;
      }
      // The bytes reach the terminal in pieces of any size.
      std::string bytes = writer.TakeOutput();
      for (std::size_t at = 0; at < bytes.size();) {
        std::size_t piece = static_cast<std::size_t>(pick(1, 8));
        terminal.Feed(std::string_view(bytes).substr(at, piece));
        at += piece;
      }
      ASSERT_EQ(remote.Cursor(), local.Cursor()) << "seed " << seed << " step " << step;
      ASSERT_EQ(remote.Attribute(), local.Attribute()) << "seed " << seed << " step " << step;
    }
    EXPECT_EQ(GridDifference(remote, local), "") << "seed " << seed;
    EXPECT_EQ(DumpRows(remote), DumpRows(local));
  }
}

// Random bytes, rich in escape-code pieces, never crash the parser or take
// the cursor out of the window.
TEST(AnsiParserTest, RandomBytesKeepTheCursorInTheWindow) {
  const std::string alphabet =
      "\x1b\x1b\x1b[[[;;;0123456789?ABCDHJKfmsu78c]P\\\a\r\n\b\t\x18\x1a\xdb ";
  const int last = static_cast<int>(alphabet.size()) - 1;
  for (unsigned seed = 1; seed <= 50; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TextScreen screen;
    if (seed % 2 == 0) screen.SetWindow(Rect{pick(1, 80), pick(1, 25), pick(1, 80), pick(1, 25)});
    AnsiParser parser(screen, static_cast<std::uint8_t>(pick(0, 255)));
    std::string input;
    for (int n = 0; n < 4000; ++n) {
      input += pick(0, 3) == 0 ? static_cast<char>(pick(0, 255))
                               : alphabet[static_cast<std::size_t>(pick(0, last))];
    }
    for (char c : input) {
      parser.Feed(static_cast<std::uint8_t>(c));
      ASSERT_TRUE(screen.Window().Contains(screen.Cursor())) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace ostrel
