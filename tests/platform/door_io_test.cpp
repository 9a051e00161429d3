// The door kit's output side: text and colours to the caller and the local
// screen, clears, text screens with their pauses, status lines, drop files
// and the release of the line at the end.
#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "door_io_fixture.hpp"
#include "formats/exit_info.hpp"
#include "platform/record_file.hpp"
#include "screen_dump.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;

class DoorOutputTest : public DoorIoTest {};

// The caller's bytes go through the fixture's ANSI parser into caller_screen_. The loop below
// checks that the caller's screen and the kit's local screen agree.
TEST_F(DoorOutputTest, AnsiCallerGetsColourCodesAndBothScreensShowTheText) {
  DoorIo& door = RemoteDoor(/*ansi=*/true);
  door.WriteText(kBlack, kYellow, false, "Hello ");
  door.WriteLine(kBlue, kLightRed, true, "there");
  door.NewLine();
  door.WriteText(kBlack, kYellow, false, "x");

  const std::string bytes = Received();
  // Codes are sent only for what changes. Yellow on black is set in full as 0;1;33;40, and light
  // red on blue with blink keeps bold and adds 5;31;44. The return to plain yellow must drop
  // blink, so it starts over with 0.
  EXPECT_EQ(bytes, "\x1b[0;1;33;40mHello \x1b[5;31;44mthere\r\n\r\n\x1b[0;1;33;40mx");
  for (const TextScreen* screen : {&caller_screen_, &door.Screen()}) {
    EXPECT_EQ(screen->TextAt(1, 1, 11), "Hello there");
    EXPECT_EQ(screen->At(1, 1).attribute, MakeAttribute(kYellow));
    // Column 7 is the t of there, the first cell in the second colour.
    EXPECT_EQ(screen->At(7, 1).attribute, MakeAttribute(kLightRed, kBlue, true));
    EXPECT_EQ(screen->At(1, 3).code, 'x');
  }
  EXPECT_EQ(door.CurrentAttribute(), MakeAttribute(kYellow));
}

TEST_F(DoorOutputTest, PlainCallerGetsTextOnlyAndFormFeedForAClear) {
  DoorIo& door = RemoteDoor(/*ansi=*/false);
  // For a caller without ANSI, colours are dropped and the \x03 goes out untouched with the text.
  door.WriteLine(kBlack, kWhite, false, "Plain \x03 text");
  door.ClearScreen();
  door.WriteText(kBlack, kLightCyan, false, "after");
  // A clear reaches a plain caller as a form feed. The local screen is wiped too, leaving only
  // after on row 1.
  EXPECT_EQ(Received(), "Plain \x03 text\r\n\fafter");
  EXPECT_EQ(door.Screen().RowText(1).substr(0, 5), "after");
  EXPECT_EQ(door.Screen().RowText(2), std::string(80, ' '));
}

TEST_F(DoorOutputTest, AnsiClearAndLocalOnlyText) {
  DoorIo& door = RemoteDoor(/*ansi=*/true);
  door.WriteText(kBlack, kLightGrey, false, "old");
  door.ClearScreen();
  // WriteLocal draws black on light grey on the local screen only, so the caller's bytes end with
  // the clear.
  door.WriteLocal(kLightGrey, kBlack, false, " SYSOP only ");
  EXPECT_EQ(Received(), "\x1b[0;37;40mold\x1b[2J");
  EXPECT_EQ(door.Screen().TextAt(1, 1, 12), " SYSOP only ");
  EXPECT_EQ(door.Screen().At(2, 1).attribute, MakeAttribute(kBlack, kLightGrey));
  EXPECT_EQ(caller_screen_.RowText(1), std::string(80, ' '));
}

TEST_F(DoorOutputTest, LocalLogonHasNoLineAndStillDrawsTheScreen) {
  DoorIo& door = MakeDoor();
  DropFileInfo caller = RemoteCaller(true);
  caller.port = 0;
  caller.local = true;
  door.StartCall(caller);
  door.WriteLine(kBlack, kWhite, false, "local");
  // A local logon counts as having a FOSSIL though no line is opened. open_line is never called,
  // so opened_port_ stays -1.
  EXPECT_TRUE(door.Local());
  EXPECT_TRUE(door.FossilPresent());
  EXPECT_EQ(door.CallerLine(), nullptr);
  EXPECT_EQ(opened_port_, -1);
  EXPECT_EQ(door.Screen().TextAt(1, 1, 5), "local");
}

TEST_F(DoorOutputTest, LineThatCannotBeOpenedMeansNoFossil) {
  DoorIoOptions options;
  options.use_terminal = false;
  options.local_input_fd = -1;
  // A line that fails to open comes back as null with a reason. The kit then reports no FOSSIL and
  // keeps the reason for LineError.
  options.open_line = [](int, Clock&, const LineOptions&) {
    return OpenedLine{nullptr, "no such port"};
  };
  DoorIo door(clock_, options);
  door.StartCall(RemoteCaller(false));
  EXPECT_FALSE(door.FossilPresent());
  EXPECT_EQ(door.LineError(), "no such port");
}

TEST_F(DoorOutputTest, PortLineFollowsTheComVariable) {
  DoorIoOptions options;
  options.use_terminal = false;
  options.local_input_fd = -1;
  ::setenv("OSTREL_COM2", fmt::format("fd:{}", ours_.Get()).c_str(), 1);
  DoorIo door(clock_, options);
  DropFileInfo caller = RemoteCaller(false);
  caller.port = 2;
  door.StartCall(caller);
  ::unsetenv("OSTREL_COM2");
  ASSERT_NE(door.CallerLine(), nullptr);
  EXPECT_EQ(door.CallerLine()->Describe(), fmt::format("fd:{}", ours_.Get()));
  door.WriteText(kBlack, kWhite, false, "via COM2");
  EXPECT_EQ(Received(), "via COM2");
  // A hang-up signal no longer ends the program: the line reports it.
  ASSERT_EQ(::raise(SIGHUP), 0);
  door.WriteText(kBlack, kWhite, false, " still here");
  EXPECT_EQ(Received(), " still here");
}

TEST_F(DoorOutputTest, SettingsMultiNodeAndDiagnosticLog) {
  const test::TempDir scratch;
  const std::string log = scratch / "DOORIO.LOG";
  DoorIo& door = MakeDoor();
  // Diagnostic lines go to DOORIO.LOG in the scratch directory, which is read back after
  // StartCall.
  door.EnableDiagnosticLog(log);
  ::unsetenv("RA");
  ::unsetenv("QUICK");
  // Multi-node mode is refused unless RA or QUICK is set, and the refusal names both on the local
  // screen.
  EXPECT_FALSE(door.SetMultiNode(true));
  EXPECT_NE(door.Screen().RowText(1).find("RA or QUICK"), std::string::npos);
  ::setenv("QUICK", "1", 1);
  EXPECT_TRUE(door.SetMultiNode(true));
  ::unsetenv("QUICK");
  door.StartCall(RemoteCaller(true));
  std::string text;
  ASSERT_EQ(ReadWholeFile(log, text), 0);
  // StartCall logs the caller's name, port, minutes and whether ANSI is on.
  EXPECT_NE(text.find("caller Carla Caller on COM1, 60 minutes, ANSI"), std::string::npos);
}

TEST_F(DoorOutputTest, StatusLinesStayOnRows24And25WhileTextScrolls) {
  DoorIo& door = RemoteDoor(false);
  // The first status text is 89 characters long and is cut to 78.
  door.SetStatusLines("Carla Caller from Springfield" + std::string(60, '.'), "Ostrel 3.2");
  door.ShowStatusLines(true);
  EXPECT_EQ(door.StatusLine(1).size(), 78u);
  // Thirty lines scroll the text area. The clear below wipes it, while rows 24 and 25 keep the
  // status lines.
  for (int i = 1; i <= 30; ++i) door.WriteLine(kBlack, kLightGrey, false, fmt::format("l{}", i));
  door.ClearScreen();
  const TextScreen& screen = door.Screen();
  // Each status line starts with a space, and row 25 is drawn white on blue.
  EXPECT_EQ(screen.TextAt(1, 24, 14), " Carla Caller ");
  EXPECT_EQ(screen.TextAt(1, 25, 12), " Ostrel 3.2 ");
  EXPECT_EQ(screen.At(1, 25).attribute, MakeAttribute(kWhite, kBlue));
  EXPECT_EQ(screen.RowText(23), std::string(80, ' '));
  door.SetStatusLines("one", "two CHAT");
  // RedrawStatus puts the new texts on the status rows.
  door.RedrawStatus();
  EXPECT_EQ(screen.TextAt(1, 25, 10), " two CHAT ");
}

// ---- Text screens -------------------------------------------------------------

class TextFileTest : public DoorIoTest {
 protected:
  void Put(const std::string& name, const std::string& text) { dir_.Write(name, text); }
  std::string Dir() const { return dir_.Path() + "/"; }

  static std::string Lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += fmt::format("line {}\r\n", i);
    return text;
  }

  test::TempDir dir_;
};

TEST_F(TextFileTest, AnsiCallerGetsTheAnsFileOthersTheAscFile) {
  Put("WELC.ANS", "\x1b[1;33mANSI\x1b[0m\r\n");
  Put("welc.asc", "plain\r\n");
  {
    DoorIo& door = RemoteDoor(true);
    // For a base name without extension, an ANSI caller gets the .ANS file byte for byte. Its own
    // codes colour the local screen yellow, not the light cyan given.
    EXPECT_TRUE(door.ShowTextFile(MakeAttribute(kLightCyan), 0, 0, "WELC", Dir()));
    EXPECT_EQ(Received(), "\x1b[1;33mANSI\x1b[0m\r\n");
    EXPECT_EQ(door.Screen().TextAt(1, 1, 4), "ANSI");
    EXPECT_EQ(door.Screen().At(1, 1).attribute, MakeAttribute(kYellow));
  }
  DoorIo& door = RemoteDoor(false);
  // A plain caller gets the .asc file, found although its name is in small letters.
  EXPECT_TRUE(door.ShowTextFile(MakeAttribute(kLightCyan), 0, 0, "WELC", Dir()));
  // The first kit gave the caller's colours back as it went.
  EXPECT_EQ(Received(), "\x1b[0;37;40m" "plain\r\n");
  // Text from an .ASC file takes the attribute passed as the first argument.
  EXPECT_EQ(door.Screen().At(1, 1).attribute, MakeAttribute(kLightCyan));
}

TEST_F(TextFileTest, AnsiCallerFallsBackToAscAndPlainCallerMissesAnAnsOnlyScreen) {
  Put("NEWS.ASC", "news\r\n\x1a" "after end of text");
  Put("ONLY.ANS", "x");
  DoorIo& door = RemoteDoor(true);
  // With no NEWS.ANS, the ANSI caller gets NEWS.ASC. The 0x1A ends the text, so nothing after it
  // reaches row 2.
  EXPECT_TRUE(door.ShowTextFile(MakeAttribute(kLightGrey), 0, 0, "NEWS", Dir()));
  EXPECT_EQ(caller_screen_.RowText(2), std::string(80, ' '));
  door.SetAnsi(false);
  // A plain caller is never given an .ANS file. With no ONLY.ASC, ShowTextFile returns false and
  // the caller sees an error line.
  EXPECT_FALSE(door.ShowTextFile(MakeAttribute(kLightGrey), 0, 0, "ONLY", Dir()));
  Received();
  EXPECT_EQ(caller_screen_.TextAt(1, 2, 35), "ShowFile Error: missing file: ONLY ");
}

TEST_F(TextFileTest, NameWithExtensionIsUsedAsItIs) {
  Put("OSTREL.HLP", "help\r\n");
  Put("OSTREL.HLP.ASC", "wrong\r\n");
  DoorIo& door = RemoteDoor(true);
  // A name with an extension is opened as given, so OSTREL.HLP.ASC is never looked at.
  EXPECT_TRUE(door.ShowTextFile(MakeAttribute(kWhite), 0, 0, "OSTREL.HLP", Dir()));
  Received();
  EXPECT_EQ(caller_screen_.TextAt(1, 1, 5), "help ");
}

TEST_F(TextFileTest, MoreAsksAfterEachScreenfulAndNStops) {
  Put("LONG.ASC", Lines(50));
  DoorIo& door = RemoteDoor(false);
  // In mode 2, fifty lines make three screenfuls of 22. Enter at the first prompt goes on, and N
  // at the second stops.
  Type("\rn");  // Enter goes on after page one, N stops after page two
  EXPECT_TRUE(door.ShowTextFile(MakeAttribute(kLightGrey), 2, MakeAttribute(kYellow), "LONG",
                                Dir()));
  const std::string bytes = Received();
  // More? (Y,n) with its trailing space is 12 characters. It is erased by a return, 12 spaces and
  // another return before the text goes on.
  const std::string erase = "\r" + std::string(12, ' ') + "\r";
  EXPECT_NE(bytes.find("line 22\r\nMore? (Y,n) " + erase + "line 23"), std::string::npos);
  EXPECT_NE(bytes.find("line 44\r\nMore? (Y,n) " + erase), std::string::npos);
  EXPECT_EQ(bytes.find("line 45"), std::string::npos);
  EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
}

TEST_F(TextFileTest, NoPromptAfterTheLastScreenfulOrInModeZero) {
  Put("PAGE.ASC", Lines(22));
  DoorIo& door = RemoteDoor(false);
  // Exactly 22 lines fill one screenful with nothing after it, so no prompt appears.
  EXPECT_TRUE(door.ShowTextFile(MakeAttribute(kLightGrey), 2, MakeAttribute(kWhite), "PAGE",
                                Dir()));
  EXPECT_EQ(Received().find("More?"), std::string::npos);
  Put("PAGE.ASC", Lines(60));
  // Mode 0 never pauses, even for 60 lines.
  EXPECT_TRUE(door.ShowTextFile(MakeAttribute(kLightGrey), 0, MakeAttribute(kWhite), "PAGE",
                                Dir()));
  EXPECT_EQ(Received().find("More?"), std::string::npos);
}

// ---- Drop files ------------------------------------------------------------------

class DropFilesTest : public TextFileTest {
 protected:
  // Builds a DORINFO file with the given port and graphics fields. The caller's names are in
  // capitals, 100 is the security level and 45 the minutes left.
  void WriteDorinfo(const std::string& port, const std::string& graphics) {
    Put("dorinfo1.def", "Test Board\r\nSam\r\nSysop\r\n" + port +
                            "\r\n2400 BAUD,N,8,1\r\n0\r\nCARLA\r\nCALLER\r\nSpringfield\r\n" +
                            graphics + "\r\n100\r\n45\r\n-1\r\n");
  }
  // An EXITINFO.BBS of exactly ExitInfo::kSize bytes.
  void WriteExitInfo() { Put("EXITINFO.BBS", std::string(ExitInfo::kSize, '\0')); }

  // Returns the reason ReadDropFiles ended the call with, or kNormal if it read the files. It also
  // checks that an end leaves the kit Ending.
  TermReason EndReason(DoorIo& door) {
    try {
      door.ReadDropFiles("1", Dir());
    } catch (const SessionEnd& end) {
      EXPECT_TRUE(door.Ending());
      return end.Reason();
    }
    return TermReason::kNormal;
  }
};

TEST_F(DropFilesTest, RemoteCallerFromTheDropFiles) {
  WriteDorinfo("COM1", "1");
  WriteExitInfo();
  DoorIo& door = MakeDoor();
  // With node 1, dorinfo1.def is read: COM1 opens the line on port 1, and graphics 1 turns ANSI
  // on.
  door.ReadDropFiles("1", Dir());
  EXPECT_FALSE(door.Local());
  EXPECT_EQ(door.Port(), 1);
  EXPECT_EQ(opened_port_, 1);
  EXPECT_TRUE(door.FossilPresent());
  EXPECT_TRUE(door.Ansi());
  EXPECT_EQ(door.MinutesLeft(), 45);
  // Names keep the case they have in the file.
  EXPECT_EQ(door.Caller().caller_first_name, "CARLA");
  EXPECT_EQ(door.Caller().location, "Springfield");
  EXPECT_EQ(door.Caller().security_level, 100);
}

TEST_F(DropFilesTest, ComZeroIsALocalLogonWithoutLine) {
  WriteDorinfo("COM0", "0");
  WriteExitInfo();
  DoorIo& door = MakeDoor();
  door.ReadDropFiles("1", Dir());
  // COM0 is a local logon, so no line is opened, and graphics 0 leaves ANSI off.
  EXPECT_TRUE(door.Local());
  EXPECT_FALSE(door.Ansi());
  EXPECT_EQ(opened_port_, -1);
}

TEST_F(DropFilesTest, MissingOrDamagedFilesEndTheCall) {
  DoorIo& door = MakeDoor();
  WriteExitInfo();
  EXPECT_EQ(EndReason(door), TermReason::kDorinfoMissing);
  // A file with too few lines counts as missing too.
  Put("DORINFO1.DEF", "Board\r\nonly three\r\nlines\r\n");
  EXPECT_EQ(EndReason(MakeDoor()), TermReason::kDorinfoMissing);
  WriteDorinfo("COM1", "1");
  // Removing the damaged copy and EXITINFO.BBS leaves a good dorinfo1.def, so the end reason moves
  // on to EXITINFO.
  fs::remove(dir_ / "DORINFO1.DEF");
  fs::remove(dir_ / "EXITINFO.BBS");
  EXPECT_EQ(EndReason(MakeDoor()), TermReason::kExitInfoMissing);
  // An EXITINFO shorter than the record counts as missing.
  Put("EXITINFO.BBS", "short");
  EXPECT_EQ(EndReason(MakeDoor()), TermReason::kExitInfoMissing);
  DoorIo& door2 = MakeDoor();
  try {
    // This drive-letter path maps to no directory, so no DORINFO is found there.
    door2.ReadDropFiles("1", "Q:\\NO\\DRIVE\\");
    ADD_FAILURE() << "an unmapped drive holds no drop file";
  } catch (const SessionEnd& end) {
    EXPECT_EQ(end.Reason(), TermReason::kDorinfoMissing);
  }
}

// ---- The end ---------------------------------------------------------------------

// A line that counts the door's writes and passes them on.
class CountingLine final : public Line {
 public:
  // writes_ refers to the test's counter, which must outlive the line. Every member but Write
  // passes the call to inner_ unchanged.
  CountingLine(std::unique_ptr<Line> inner, int& writes) : inner_(std::move(inner)), writes_(writes) {}
  LineStatus Write(std::span<const std::uint8_t> bytes) override {
    ++writes_;
    return inner_->Write(bytes);
  }
  ReadResult Read(std::span<std::uint8_t> buffer, std::int64_t timeout_ms) override {
    return inner_->Read(buffer, timeout_ms);
  }
  bool Carrier() override { return inner_->Carrier(); }
  LineStatus Drain() override { return inner_->Drain(); }
  void PurgeInput() override { inner_->PurgeInput(); }
  void DropDtr(std::int64_t low_ms) override { inner_->DropDtr(low_ms); }
  std::optional<LineDescriptors> Descriptors() const override { return inner_->Descriptors(); }
  std::string Describe() const override { return inner_->Describe(); }

 private:
  std::unique_ptr<Line> inner_;
  int& writes_;
};

class BatchedOutputTest : public DoorIoTest {
 protected:
  // Opens the same line as MakeDoor, wrapped in CountingLine, so writes_ counts the kit's writes.
  // on_idle runs after each idle slice of a wait.
  DoorIo& CountedDoor(bool ansi, std::function<void()> on_idle = {}) {
    DoorIoOptions options;
    options.on_idle = std::move(on_idle);
    options.use_terminal = false;
    options.local_input_fd = -1;
    options.wait_slice_ms = 2;
    options.open_line = [this](int, Clock& clock, const LineOptions& line_options) {
      OpenedLine opened;
      opened.line = std::make_unique<CountingLine>(
          std::make_unique<FdLine>(ours_.Get(), ours_.Get(), "test", clock, line_options.stall_ms),
          writes_);
      return opened;
    };
    door_ = std::make_unique<DoorIo>(clock_, std::move(options));
    door_->StartCall(RemoteCaller(ansi));
    return *door_;
  }

  int writes_ = 0;
  test::TempDir dir_;
};

// Each call that writes sends its bytes in one write before it returns, so
// the caller never waits for text the door has finished with.
TEST_F(BatchedOutputTest, EachOutputCallIsOneWriteOnTheLineBeforeItReturns) {
  DoorIo& door = CountedDoor(true);
  door.WriteLine(kBlack, kYellow, false, "Scanning");
  // Each call is one write: WriteLine here, then WriteText, NewLine, MoveCursor and ClearScreen
  // make 5.
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(Received(), "\x1b[0;1;33;40mScanning\r\n");
  door.WriteText(kBlack, kWhite, false, "a");
  door.NewLine();
  door.MoveCursor(3, 4);
  door.ClearScreen();
  EXPECT_EQ(writes_, 5);
  // Bold yellow to bold white needs only 37, while the clear restates the colour in full before
  // \x1b[2J.
  EXPECT_EQ(Received(), "\x1b[37ma\r\n\x1b[3;4f\x1b[0;1;37;40m\x1b[2J");

  // A text screen goes out in large pieces, byte for byte as in the file.
  std::string screen;
  for (int i = 0; i < 400; ++i) screen += fmt::format("\x1b[1;3{}mline {}\r\n", i % 8, i);
  dir_.Write("BIG.ANS", screen);
  writes_ = 0;
  EXPECT_TRUE(door.ShowTextFile(MakeAttribute(kWhite), 0, 0, "BIG", dir_.Path() + "/"));
  // The file goes out in writes of up to kOutputBufferBytes, so there are at most size /
  // kOutputBufferBytes + 1 of them.
  EXPECT_LE(writes_, static_cast<int>(screen.size() / kOutputBufferBytes) + 1);
  std::string got;
  // Received stops after 20 ms of quiet, so reading goes on until a call returns nothing.
  for (std::string piece; !(piece = Received()).empty();) got += piece;
  EXPECT_EQ(got, screen);
}

// Inside a call, the bytes written so far reach the caller before the door
// waits for a key: the pause prompt of a text screen is on the caller's
// screen while the door waits for Enter.
TEST_F(BatchedOutputTest, WhatWasWrittenIsSentBeforeAWaitForAKey) {
  std::string seen_while_waiting;
  // At the first idle slice of a wait, the hook takes what the caller has received so far, then
  // types Enter so that the wait ends.
  DoorIo& door = CountedDoor(false, [&] {
    if (!seen_while_waiting.empty()) return;
    seen_while_waiting = Received();
    Type("\r");
  });
  std::string text;
  for (int i = 1; i <= 30; ++i) text += fmt::format("line {}\r\n", i);
  dir_.Write("LIST.ASC", text);
  // Mode 1 pauses with <Press Enter> after 22 lines.
  EXPECT_TRUE(door.ShowTextFile(MakeAttribute(kWhite), 1, 0, "LIST", dir_.Path() + "/"));
  ASSERT_FALSE(seen_while_waiting.empty());
  EXPECT_NE(seen_while_waiting.find("line 22\r\n<Press Enter>"), std::string::npos);
  EXPECT_EQ(seen_while_waiting.find("line 23"), std::string::npos);
  EXPECT_NE(Received().find("line 30\r\n"), std::string::npos);
}

// In a batch the output calls keep their bytes: nothing reaches the caller
// until the batch ends (or the buffer fills), and then the same bytes as
// call by call, in order; the local screen shows the same text. A key typed
// before the batch is seen by its first look.
TEST_F(BatchedOutputTest, ABatchHoldsItsOutputUntilItEnds) {
  DoorIo& door = CountedDoor(true);
  Type("x");
  std::string expected;
  {
    DoorIo::OutputBatch batch(door);
    for (int i = 0; i < 40; ++i) {
      door.WriteText(kBlack, kYellow, false, "line ");
      door.WriteLine(kBlack, kWhite, false, std::to_string(i));
      // The first line sets the colour in full. Later lines only switch the foreground between
      // yellow and white.
      expected += (i == 0 ? "\x1b[0;1;33;40m" : "\x1b[33m");
      expected += "line \x1b[37m" + std::to_string(i) + "\r\n";
    }
    // PollKey inside the batch finds the x typed before it without sending the held output.
    const std::optional<DoorKey> key = door.PollKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->Ascii(), 'x');
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(Received(), "");
  }
  // Closing the batch sends all forty lines in one write.
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(Received(), expected);
  EXPECT_EQ(door.Screen().TextAt(1, door.Screen().Cursor().row - 1, 7), "line 39");

  // Past the buffer's size it goes in pieces of about that size.
  writes_ = 0;
  std::string many;
  {
    DoorIo::OutputBatch batch(door);
    for (int i = 0; i < 1000; ++i) {
      door.WriteLine(kBlack, kWhite, false, "0123456789");
      many += "0123456789\r\n";
    }
    // 1000 lines of 12 bytes make 12000 bytes. Each full buffer is written out while the batch is
    // open, and the rest goes when it closes.
    EXPECT_EQ(writes_, static_cast<int>(many.size() / kOutputBufferBytes));
  }
  std::string got;
  for (std::string piece; !(piece = Received()).empty();) got += piece;
  EXPECT_EQ(got, many);
}

// A wait for a key inside a batch sends what the batch held first.
TEST_F(BatchedOutputTest, AWaitInsideABatchSendsWhatItHeld) {
  std::string seen_while_waiting;
  DoorIo& door = CountedDoor(false, [&] {
    if (!seen_while_waiting.empty()) return;
    seen_while_waiting = Received();
    Type("\r");
  });
  // The batch stays open across the ReadKey. The wait sends Continue? before the hook looks, so
  // the hook sees it and answers with Enter.
  DoorIo::OutputBatch batch(door);
  door.WriteText(kBlack, kWhite, false, "Continue? ");
  EXPECT_EQ(door.ReadKey().key.code, KeyCode::kEnter);
  EXPECT_EQ(seen_while_waiting, "Continue? ");
}

TEST_F(DoorOutputTest, ReleaseResetsTheColourAndLetsTheLastBytesThrough) {
  // Release restores light grey on black for the caller, sends what is left and lets the line go,
  // leaving CallerLine null.
  DoorIo& door = RemoteDoor(true);
  door.WriteText(kBlack, kLightRed, false, "bye");
  door.Release();
  EXPECT_EQ(door.CallerLine(), nullptr);
  EXPECT_EQ(Received(), "\x1b[0;1;31;40mbye\x1b[0;37;40m");
  // After release, text goes to the local screen only, continuing at column 4 after bye.
  door.WriteText(kBlack, kWhite, false, "after release: local only");
  EXPECT_EQ(door.Screen().TextAt(4, 1, 6), "after ");
  // With no line left, ReadKey returns Enter.
  EXPECT_EQ(door.ReadKey().key.code, KeyCode::kEnter);
  door.Release();  // twice is harmless
}

}  // namespace
}  // namespace ostrel::testing
