// Caller output bytes: colour changes sent as changes, cursor and clear codes,
// and plain text for a caller without ANSI.
#include "platform/ansi_writer.hpp"

#include <gtest/gtest.h>

#include "platform/text_screen.hpp"

namespace ostrel {
namespace {

TEST(AnsiWriterTest, SendsOnlyWhatChangesInTheColour) {
  struct Step {
    std::uint8_t attribute;
    const char* bytes;
  };
  const Step steps[] = {
      {0x0E, "\x1b[0;1;33;40m"},   // the first colour is sent whole: yellow
      {0x0E, ""},                  // the same again sends nothing
      {0x0B, "\x1b[36m"},          // light cyan: only the foreground
      {0x1B, "\x1b[44m"},          // on blue: only the background
      {0x13, "\x1b[0;36;44m"},     // cyan on blue: brightness off needs a reset
      {0x9C, "\x1b[1;5;31m"},      // blinking light red on blue: bright, blink, red
      {0x1C, "\x1b[0;1;31;44m"},   // blink off needs a reset
      {0x4F, "\x1b[37;41m"},       // white on red
      {0x07, "\x1b[0;37;40m"},     // light grey on black
      {0x70, "\x1b[30;47m"},       // black on light grey
      {0x06, "\x1b[33;40m"},       // brown: ANSI yellow without brightness
      {0x01, "\x1b[34m"},          // PC blue is ANSI 4
      {0x05, "\x1b[35m"},
      {0x02, "\x1b[32m"},
      {0x08, "\x1b[1;30m"},        // dark grey
  };
  AnsiWriter writer(true);
  for (const Step& s : steps) {
    writer.SetAttribute(s.attribute);
    EXPECT_EQ(writer.TakeOutput(), s.bytes) << std::hex << int(s.attribute);
  }
  writer.SetColour(kLightGreen, kBlack, false);  // from dark grey: still bright
  EXPECT_EQ(writer.TakeOutput(), "\x1b[32m");
}

TEST(AnsiWriterTest, CursorClearAndTextForAnAnsiCaller) {
  AnsiWriter writer(true);
  writer.ClearScreen();
  writer.MoveCursor(10, 5);
  writer.Text("\xC9\xCD\xBB\a");
  writer.NewLine();
  writer.ClearToEndOfLine();
  writer.MoveCursor(0, 999);  // kept to what a terminal takes
  EXPECT_EQ(writer.TakeOutput(), "\x1b[2J\x1b[5;10H\xC9\xCD\xBB\a\r\n\x1b[K\x1b[255;1H");
  EXPECT_EQ(writer.TakeOutput(), "");

  // After bytes the writer cannot follow the next colour goes whole.
  writer.SetAttribute(0x0A);
  writer.Raw("\x1b[1;31mART");
  writer.SetAttribute(0x0A);
  EXPECT_EQ(writer.TakeOutput(), "\x1b[0;1;32;40m\x1b[1;31mART\x1b[0;1;32;40m");
}

TEST(AnsiWriterTest, PlainCallerGetsTextAndFormFeedsOnly) {
  AnsiWriter writer(false);
  writer.SetAttribute(0x0E);
  writer.Text("Hello \x82");
  writer.MoveCursor(1, 1);
  writer.ClearToEndOfLine();
  writer.ClearScreen();
  writer.NewLine();
  EXPECT_EQ(writer.TakeOutput(), "Hello \x82\f\r\n");
}

TEST(AnsiWriterTest, ColourNumbersMapBothWays) {
  const int pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) {
    EXPECT_EQ(PcToAnsiColour(pc), pc_to_ansi[pc]);
    EXPECT_EQ(PcToAnsiColour(pc + 8), pc_to_ansi[pc]);  // brightness is separate
    EXPECT_EQ(AnsiToPcColour(PcToAnsiColour(pc)), pc);
  }
}

}  // namespace
}  // namespace ostrel
