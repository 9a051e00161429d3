// The built-in transfer's figures and its status window on the local
// screen, the file list of a download and the DSZ log verdict.
#include "door/transfer/transfer_status_window.hpp"

#include <gtest/gtest.h>

#include "door/transfer/external_protocol.hpp"
#include "door/transfer/internal_transfer.hpp"
#include "door/transfer/transfer_front.hpp"

namespace ostrel {
namespace {

// Screen position of (row, column) inside the window's text area.
constexpr int Col(int column) { return 13 + column; }
// Row 1 of the text area is screen row 7 and column 1 is screen column 14, so Col(3), Row(10) is
// the cell at column 16, row 16.
constexpr int Row(int row) { return 6 + row; }

// The estimate halves each time the speed doubles: 4.0 minutes at 300, 1.0 at 1200, 0.125 at 9600.
TEST(TransferFigures, EstimateMinutesBySpeed) {
  // 6400 bytes = 50 blocks of 128 = one minute at 1200 baud.
  EXPECT_DOUBLE_EQ(EstimateMinutes(6400, 300), 4.0);
  EXPECT_DOUBLE_EQ(EstimateMinutes(6400, 1200), 1.0);
  EXPECT_DOUBLE_EQ(EstimateMinutes(6400, 2400), 0.5);
  EXPECT_DOUBLE_EQ(EstimateMinutes(6400, 9600), 0.125);
  // A speed of 0 gives the same 0.125 minutes as 9600.
  EXPECT_DOUBLE_EQ(EstimateMinutes(6400, 0), 0.125);  // local logon
  // A zero-byte file estimates zero at any speed.
  EXPECT_DOUBLE_EQ(EstimateMinutes(0, 2400), 0.0);
}

TEST(TransferFigures, LineRateTableAndEfficiency) {
  struct Case {
    std::int64_t speed, estimate, nominal;
  };
  // The table is not linear: 19200 gives an estimate rate of 10240, 38400 falls back to the 14400
  // figures, and in each case the nominal rate is one tenth of the estimate rate; speed 0 gives
  // zeros.
  for (const Case c : {Case{19200, 10240, 1024}, Case{14400, 14400, 1440},
                       Case{38400, 14400, 1440}, Case{2400, 2400, 240}, Case{57600, 57600, 5760},
                       Case{0, 0, 0}}) {
    SCOPED_TRACE(c.speed);
    const LineRate rate = LineRateFor(c.speed);
    EXPECT_EQ(rate.estimate_rate, c.estimate);
    EXPECT_EQ(rate.nominal_cps, c.nominal);
  }
  // Efficiency is the measured rate as a percentage of the nominal one: 1024 against 1024 is 100.
  EXPECT_DOUBLE_EQ(EfficiencyPercent(1024, LineRateFor(19200).nominal_cps), 100.0);
  EXPECT_DOUBLE_EQ(EfficiencyPercent(1440, LineRateFor(38400).nominal_cps), 100.0);
  EXPECT_DOUBLE_EQ(EfficiencyPercent(1440, LineRateFor(14400).nominal_cps), 100.0);
  // A nominal rate of 0 gives 0 instead of dividing by it.
  EXPECT_DOUBLE_EQ(EfficiencyPercent(500, 0), 0.0);

  // The speed is the number at the start of the text, after any spaces; text with no leading
  // number gives 0.
  EXPECT_EQ(PortSpeedFromText("19200 BAUD,N,8,1"), 19200);
  EXPECT_EQ(PortSpeedFromText("2400,N,8,1"), 2400);
  EXPECT_EQ(PortSpeedFromText("  300 BAUD"), 300);
  EXPECT_EQ(PortSpeedFromText("LOCAL"), 0);
  EXPECT_EQ(PortSpeedFromText(""), 0);
}

TEST(TransferFigures, ProtocolFieldTimeLeftAndRates) {
  // The check-type word follows the name after one space; kNone leaves only the space.
  EXPECT_EQ(ProtocolField("Xmodem1K", CheckType::kCrc16), "Xmodem1K CRC");
  EXPECT_EQ(ProtocolField("Zmodem", CheckType::kCrc32), "Zmodem CRC32");
  EXPECT_EQ(ProtocolField("Xmodem", CheckType::kChecksum), "Xmodem CHECK");
  EXPECT_EQ(ProtocolField("Ymodem", CheckType::kNone), "Ymodem ");

  // Seconds become minutes and seconds, each at least two digits: 125 is 2 minutes 5 seconds.
  EXPECT_EQ(TimeLeftText(125), "02:05");
  EXPECT_EQ(TimeLeftText(0), "00:00");
  EXPECT_EQ(TimeLeftText(59), "00:59");
  EXPECT_EQ(TimeLeftText(600), "10:00");
  EXPECT_EQ(TimeLeftText(6000), "100:00");  // not cut

  // A resumed file counts only what moved in this call.
  TransferStatus resumed;
  resumed.start_offset = 4096;
  resumed.bytes_done = 8192;
  resumed.elapsed_ms = 2000;
  // (8192 - 4096) bytes over 2 seconds is 2048 characters per second; the resumed 4096 are not
  // counted.
  EXPECT_DOUBLE_EQ(CharactersPerSecond(resumed), 2048.0);
  // Zero elapsed time gives a rate of 0 rather than a division by zero.
  resumed.elapsed_ms = 0;
  EXPECT_DOUBLE_EQ(CharactersPerSecond(resumed), 0.0);

  TransferStatus empty;  // a zero-byte file
  // A file_size of 0 gives 0 percent rather than a division by zero.
  EXPECT_DOUBLE_EQ(PercentDone(empty), 0.0);
  EXPECT_EQ(PercentText(0.0), "   0.0% Completed  ");
  // The 100.0 text is one character longer than the 0.0 text; the figure is not cut to fit.
  EXPECT_EQ(PercentText(100.0), "  100.0% Completed  ");
}

// The 19200 rates are estimate 10240 and nominal 1024; the CPS and efficiency checks below are
// measured against these.
TransferStatusWindow ZmodemWindow(TextScreen& screen) {
  const LineRate rate = LineRateFor(19200);
  return TransferStatusWindow(screen,
                              {.header = " Zmodem Send ",
                               .footer = " Ann Caller at 19200 baud on COM1 "},
                              rate.estimate_rate, rate.nominal_cps);
}

TEST(TransferStatusWindowTest, EveryLabelValueAndTheBar) {
  TextScreen screen;
  // Text put on the screen before the window opens; the snapshot lets the test check that closing
  // puts it back.
  screen.PutText(1, 10, "what was there", 0x07);
  const ScreenSnapshot before = screen.Save();
  {
    TransferStatusWindow window = ZmodemWindow(screen);
    TransferStatus status;
    status.protocol_name = "Zmodem";
    status.check_type = CheckType::kCrc32;
    status.file_name = "DEMO.QWK";
    status.file_size = 10240;
    status.block_size = 1024;
    // Open comes before the first Update in this test.
    window.Open();
    window.Update(status);  // nothing moved yet: the empty bar
    // With bytes_done still 0, all 50 bar cells hold the empty-cell character.
    EXPECT_EQ(screen.TextAt(Col(3), Row(10), 50), std::string(50, '\xB1'));
    EXPECT_EQ(screen.At(Col(3), Row(10)).attribute, 0x0B);

    status.bytes_done = 5120;
    status.block_errors = 1;
    status.total_errors = 3;
    status.elapsed_ms = 5000;
    // 5120 of 10240 bytes in 5 s: 1024 CPS, which is 100% of the nominal 1024; 5 blocks of 1024
    // done and 5 left, and 5120 bytes at 1024 CPS gives 00:05.
    window.Update(status);

    // Background, producer line, frame texts, hidden cursor.
    EXPECT_EQ(screen.At(1, 5), (Cell{0xB0, 0x09}));
    // The background covers the screen from row 5 to row 22, first column to last.
    EXPECT_EQ(screen.At(80, 22), (Cell{0xB0, 0x09}));
    EXPECT_NE(screen.RowText(23).find(" Ostrel 3.2 "), std::string::npos);
    // find returns a 0-based index, and +1 turns it into the 1-based column of the producer text's
    // first letter.
    EXPECT_EQ(screen.At(static_cast<int>(screen.RowText(23).find("Ostrel")) + 1, 23).attribute,
              0x4F);
    // Row 6 is Row(0), the top frame line; the footer sits on row 19, Row(13).
    EXPECT_NE(screen.RowText(6).find(" Zmodem Send "), std::string::npos);
    EXPECT_NE(screen.RowText(19).find(" Ann Caller at 19200 baud on COM1 "), std::string::npos);
    EXPECT_FALSE(screen.CursorVisible());

    struct Expect {
      int row, column;
      const char* text;
      std::uint8_t attribute;
    };
    // Rows and columns are text-area coordinates; the file name is padded to 12 characters and the
    // counts are right-aligned in 8.
    const Expect cells[] = {
        {1, 2, "File Name: ", 0x1B},           {1, 13, "DEMO.QWK    ", 0x1E},
        {2, 2, "File Size: ", 0x1B},           {2, 13, "10240", 0x1F},
        {3, 2, " Protocol: ", 0x1B},           {3, 13, "Zmodem CRC32", 0x1F},
        {1, 27, "Bytes Transferred: ", 0x1B},  {1, 46, "    5120", 0x1F},
        {2, 27, "  Bytes Remaining: ", 0x1B},  {2, 46, "    5120", 0x1F},
        {3, 34, "Time Left: ", 0x1B},          {3, 49, "00:05", 0x1F},
        {5, 2, "Blocks Transferred: ", 0x1B},  {5, 22, "       5", 0x1F},
        {6, 2, "  Blocks Remaining: ", 0x1B},  {6, 22, "       5", 0x1F},
        {5, 32, "Block Errors: ", 0x1B},       {5, 46, "       1", 0x1F},
        {6, 32, "Total Errors: ", 0x1B},       {6, 46, "       3", 0x1F},
        {8, 12, "CPS Rate: ", 0x1B},           {8, 22, "    1024", 0x1F},
        {8, 34, "Efficiency: ", 0x1B},         {8, 46, "    100%", 0x1F},
        {12, 2, "Status: ", 0x1B},             {12, 10, "Transferring", 0x1A},
        {11, 18, "  50.0% Completed  ", 0x1D},
    };
    // Only the first cell of each text has its attribute checked.
    for (const Expect& e : cells) {
      SCOPED_TRACE(e.text);
      const int length = static_cast<int>(std::string_view(e.text).size());
      EXPECT_EQ(screen.TextAt(Col(e.column), Row(e.row), length), e.text);
      EXPECT_EQ(screen.At(Col(e.column), Row(e.row)).attribute, e.attribute);
    }
    // Half done: 25 cells filled, the rest still empty.
    EXPECT_EQ(screen.TextAt(Col(3), Row(10), 25), std::string(25, '\xFE'));
    EXPECT_EQ(screen.At(Col(3), Row(10)).attribute, 0x4E);
    // Col(28) is Col(3) + 25, the first cell still empty.
    EXPECT_EQ(screen.TextAt(Col(28), Row(10), 25), std::string(25, '\xB1'));
  }
  // Closed: the rows are back, and the cursor shows again.
  const ScreenSnapshot after = screen.Save();
  // Leaving the block destroys the window, and that is what puts the saved cells and the cursor
  // back; no close call is made.
  EXPECT_EQ(after.cells, before.cells);
  EXPECT_TRUE(screen.CursorVisible());
}

TEST(TransferStatusWindowTest, ZeroByteFileShowsNoProgress) {
  TextScreen screen;
  TransferStatusWindow window = ZmodemWindow(screen);
  TransferStatus status;
  status.protocol_name = "Xmodem1K";
  status.check_type = CheckType::kCrc16;
  status.file_name = "EMPTY.TXT";
  status.status = ProtocolStatus::kOk;
  // Update draws the fields even though Open was never called.
  window.Update(status);
  EXPECT_EQ(screen.TextAt(Col(13), Row(3), 12), "Xmodem1K CRC");
  EXPECT_EQ(screen.TextAt(Col(3), Row(10), 50), std::string(50, '\xB1'));
  // file_size and bytes_done are both 0, so the bar stays empty and the percent reads 0.0.
  EXPECT_NE(screen.RowText(Row(11)).find("   0.0% Completed  "), std::string::npos);
  // Status kOk shows as "Ok" in the status field, padded with a space.
  EXPECT_EQ(screen.TextAt(Col(10), Row(12), 3), "Ok ");
}

TEST(TransferFileListTest, PacketThenListLinesWhatDoesNotFitIsLeftOut) {
  const std::string packet = "C:\\00000042.007\\DEMO.QWK";  // 24 characters
  const std::string long_name = "C:\\" + std::string(77, 'A');  // 80: over the name limit
  const std::string fits = "C:\\" + std::string(76, 'B');       // 79
  // The blank line after ONE.ZIP gives no entry.
  std::string text = "C:\\FILES\\ONE.ZIP\r\n\r\n" + long_name + "\r\n" + fits + "\r\n" + fits + "\r\n" +
                     fits + "\r\nC:\\FILES\\TWO.ZIP";
  const TransferFileList list = BuildTransferFileList(packet, text);
  // 24 + 1 + 16 + 1 + 79 + 1 + 79 = 201; a third 79 would pass 249, the
  // short last name still fits.
  ASSERT_EQ(list.names.size(), 5u);
  EXPECT_EQ(list.names[0], packet);
  EXPECT_EQ(list.names[1], "C:\\FILES\\ONE.ZIP");
  EXPECT_EQ(list.names[2], fits);
  EXPECT_EQ(list.names[3], fits);
  EXPECT_EQ(list.names[4], "C:\\FILES\\TWO.ZIP");
  // left_out keeps the order of the text: the over-long name, then the 79-character name that did
  // not fit.
  EXPECT_EQ(list.left_out, (std::vector<std::string>{long_name, fits}));

  // The packet is always the first name, even with no other text.
  EXPECT_EQ(BuildTransferFileList(packet, "").names, std::vector<std::string>{packet});
}

TEST(DszLogTest, VerdictFromTheLogLines) {
  struct Case {
    const char* log;
    std::int32_t result;
  };
  // In these cases a Z or R line naming the capitalised DEMO.QWK or DEMO.REP means success (0); an
  // E line alone, another file or an empty log gives 1, and an E line after a success does not
  // undo it.
  const Case cases[] = {
      {"Z  12345 19200 bps 1500 cps   0 errors    99 1024 C:\\W\\DEMO.QWK -1\r\n", 0},
      // An error line first, a good line later: success.
      {"E  12345 19200 bps    0 cps   9 errors     0 1024 C:\\W\\DEMO.QWK -1\r\n"
       "Z  12345 19200 bps 1500 cps   0 errors    99 1024 C:\\W\\DEMO.QWK -1\r\n",
       0},
      // A good line and then an error line: the good one stands.
      {"R  100 2400 bps 200 cps 0 errors 1 1024 DEMO.REP -1\nE 0 0 bps 0 cps 1 errors DEMO.REP\n", 0},
      // Only other files: failure.
      {"Z  12345 19200 bps 1500 cps   0 errors    99 1024 C:\\FILES\\ONE.ZIP -1\r\n", 1},
      // Only error lines: failure.
      {"E  12345 19200 bps    0 cps   9 errors     0 1024 C:\\W\\DEMO.QWK -1\r\n", 1},
      {"", 1},                                    // empty log
      {"Z 1 2 bps 3 cps 0 errors 1 1024 demo.qwk -1\n", 1},  // capitals only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    EXPECT_EQ(DszLogResult(c.log), c.result);
  }
  // The base name is matched without regard to case or extension, and mygsz also counts; sz alone
  // does not.
  EXPECT_TRUE(IsDszStyleProgram("/usr/local/bin/dsz"));
  EXPECT_TRUE(IsDszStyleProgram("/opt/GsZ.EXE"));
  EXPECT_TRUE(IsDszStyleProgram("/opt/xfer/mygsz"));
  EXPECT_FALSE(IsDszStyleProgram("/usr/bin/sz"));
}

// Only ESC (27), Ctrl-C (3) and Ctrl-X (24) as plain characters abort; Enter and Alt-X do not.
TEST(AbortKeyTest, EscCtrlCAndCtrlXOnly) {
  EXPECT_TRUE(IsAbortKey(Key::Char(27)));
  EXPECT_TRUE(IsAbortKey(Key::Char(3)));
  EXPECT_TRUE(IsAbortKey(Key::Char(24)));
  EXPECT_FALSE(IsAbortKey(Key::Char('q')));
  EXPECT_FALSE(IsAbortKey(Key::Char(13)));
  EXPECT_FALSE(IsAbortKey(Key::Alt('X')));
}

}  // namespace
}  // namespace ostrel
