// The caller's line on stdio/fd descriptors (pty, pipe, socket) and on a
// serial port (a pty standing in for the device): raw mode, 8-bit
// transparency, carrier loss and its stickiness, drain, stall, hang-up; the
// line settings and the "&base,IRQ" argument.
#include "platform/line.hpp"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fd_line.hpp"
#include "platform/tty_mode.hpp"
#include "platform/uart_argument.hpp"
#include "tests/platform/line_fixture.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

using test::AllByteValues;
using test::Bytes;
using test::Pipe;
using test::Pty;
using test::ReadFor;
using test::SocketPair;
using test::WriteAll;

// A ManualClock built from this value does not advance unless slept on. The DropDtr tests read its
// SleptMs to see how long the line waited.
DateTime Start() { return DateTime{}; }

// Reads from a line until `count` bytes came or a read does not return kOk.
std::vector<std::uint8_t> ReadLine(Line& line, std::size_t count, std::int64_t timeout_ms = 2000) {
  // The result can be shorter than count; the caller's comparison then shows what was lost.
  std::vector<std::uint8_t> got;
  std::uint8_t chunk[512];
  while (got.size() < count) {
    // Each call waits up to timeout_ms. Any status other than kOk ends the loop, whether a
    // timeout, carrier loss or stall.
    const ReadResult r = line.Read(chunk, timeout_ms);
    if (r.status != LineStatus::kOk) break;
    // Only the first r.count bytes of the chunk were filled by this read.
    got.insert(got.end(), chunk, chunk + r.count);
  }
  return got;
}

// If the open fails, the error text goes into the test log and the returned pointer is empty.
std::unique_ptr<Line> MustOpen(const LineSetting& setting, Clock& clock,
                               const LineOptions& options = {}) {
  OpenedLine opened = OpenLine(setting, clock, options);
  EXPECT_TRUE(opened.line) << opened.error;
  return std::move(opened.line);
}

// The device is empty because an fd line names its descriptor, not a path.
LineSetting FdSetting(int fd) { return LineSetting{LineKind::kFd, fd, {}}; }

// ---- settings ---------------------------------------------------------------

TEST(LineSettingTest, ValuesOfTheComVariable) {
  // An empty kind means parsing must fail. fd is -1 for kinds that carry no descriptor.
  struct Case {
    const char* value;
    std::optional<LineKind> kind;
    int fd;
    const char* device;
  };
  // An empty value means stdio. "fd:" and "telnet:" need a non-negative decimal number with
  // nothing after it. So "fd:3 " fails on its trailing space, and a number too large for an int is
  // rejected.
  const Case cases[] = {
      {"", LineKind::kStdio, -1, ""},
      {"stdio", LineKind::kStdio, -1, ""},
      {"fd:0", LineKind::kFd, 0, ""},
      {"fd:17", LineKind::kFd, 17, ""},
      {"telnet:5", LineKind::kTelnet, 5, ""},
      {"/dev/ttyS0", LineKind::kSerial, -1, "/dev/ttyS0"},
      {"/dev/ttyUSB1", LineKind::kSerial, -1, "/dev/ttyUSB1"},
      {"fd:", std::nullopt, 0, ""},
      {"fd:x", std::nullopt, 0, ""},
      {"fd:3 ", std::nullopt, 0, ""},
      {"fd:-1", std::nullopt, 0, ""},
      {"telnet:", std::nullopt, 0, ""},
      {"telnet:99999999999", std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::optional<LineSetting> setting = ParseLineSetting(c.value);
    // An ASSERT inside the loop ends the whole test, so cases after a failing one are not checked.
    ASSERT_EQ(setting.has_value(), c.kind.has_value());
    if (!setting) continue;
    EXPECT_EQ(setting->kind, *c.kind);
    EXPECT_EQ(setting->fd, c.fd);
    EXPECT_EQ(setting->device, c.device);
  }
}

// Sets OSTREL_COM7 for one test and puts the old value back.
class ComVariable {
 public:
  // The old value is saved before anything changes. A null value unsets the variable, which is how
  // the unset case is tested.
  explicit ComVariable(const char* value) {
    if (const char* old = std::getenv(kName)) saved_ = old;
    if (value) {
      ::setenv(kName, value, 1);
    } else {
      ::unsetenv(kName);
    }
  }
  // Setting the variable back keeps one case's value from leaking into the next case or test.
  ~ComVariable() {
    if (saved_) {
      ::setenv(kName, saved_->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }

 private:
  // This name belongs to port 7, the port OpenPortLine is asked for below.
  static constexpr const char* kName = "OSTREL_COM7";
  // Empty means the variable was not set at all, which is different from set to an empty string.
  std::optional<std::string> saved_;
};

TEST(OpenPortLineTest, ChoosesTheKindFromTheEnvironment) {
  ManualClock clock(Start());
  SocketPair pair;
  // The temporary directory provides a path that surely does not exist and a regular file that is
  // not a terminal.
  test::TempDir dir;
  test::MakeFile(dir / "plain.txt", "x");
  // pair stays open for the whole test, so this descriptor is valid when the case opens it.
  const std::string fd_value = "fd:" + std::to_string(pair.ours.Get());
  const std::string plain = dir / "plain.txt";
  const std::string missing = dir / "ttyS9";

  struct Case {
    const char* value;
    const char* describe;  // nullptr: the open fails
  };
  // Both the unset and the "stdio" value describe themselves as "stdio". An fd line describes
  // itself with its setting text.
  const Case cases[] = {
      {nullptr, "stdio"},
      {"stdio", "stdio"},
      {fd_value.c_str(), fd_value.c_str()},
      {"fd:9999", nullptr},          // not an open descriptor
      {"telnet:9999", nullptr},
      {"fd:zz", nullptr},            // not a setting
      {missing.c_str(), nullptr},    // no such device
      {plain.c_str(), nullptr},      // not a serial device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    // Declared inside the loop, so the environment is put back before the next case sets it.
    ComVariable variable(c.value);
    OpenedLine opened = OpenPortLine(7, clock);
    if (c.describe == nullptr) {
      EXPECT_FALSE(opened.line);
      EXPECT_FALSE(opened.error.empty());
    } else {
      ASSERT_TRUE(opened.line) << opened.error;
      EXPECT_EQ(opened.line->Describe(), c.describe);
    }
  }
}

// ---- "&base,IRQ" -------------------------------------------------------------

TEST(UartArgumentTest, BaseAndIrqWithTheirVector) {
  // A missing vector means the IRQ was accepted but has no interrupt vector.
  struct Case {
    const char* argument;
    bool parsed;
    std::uint16_t base;
    int irq;
    std::optional<std::uint8_t> vector;
  };
  // IRQ 2..7 maps to vector 0x08 plus the IRQ, e.g. 5 gives 0x0D. IRQ 8..15 maps to 0x70 plus IRQ
  // minus 8, e.g. 15 gives 0x77. The base is hex with an optional "$", and spaces, a comma or a
  // space may separate the parts.
  const Case cases[] = {
      {"&2E8,5", true, 0x2E8, 5, 0x0D},
      {"&2F8,3", true, 0x2F8, 3, 0x0B},
      {"&$3e8 4", true, 0x3E8, 4, 0x0C},
      {"& $2E8 , 7", true, 0x2E8, 7, 0x0F},
      {"&2E8,2", true, 0x2E8, 2, 0x0A},
      {"&2E8,8", true, 0x2E8, 8, 0x70},
      {"&2E8,15", true, 0x2E8, 15, 0x77},
      {"&2E8,0", true, 0x2E8, 0, std::nullopt},   // kept, but no vector
      {"&2E8,1", true, 0x2E8, 1, std::nullopt},
      {"&2E8,16", true, 0x2E8, 16, std::nullopt},
      {"2E8,5", false, 0, 0, std::nullopt},       // no "&": the defaults apply
      {"DEBUG", false, 0, 0, std::nullopt},
      {"&", false, 0, 0, std::nullopt},
      {"&2E8", false, 0, 0, std::nullopt},
      {"&2G8,5", false, 0, 0, std::nullopt},
      {"&2E8,five", false, 0, 0, std::nullopt},
      {"&12345,5", false, 0, 0, std::nullopt},    // more than 16 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const std::optional<UartSetting> setting = ParseUartArgument(c.argument);
    ASSERT_EQ(setting.has_value(), c.parsed);
    if (!setting) continue;
    EXPECT_EQ(setting->base, c.base);
    EXPECT_EQ(setting->irq, c.irq);
    EXPECT_EQ(setting->vector, c.vector);
  }
}

// The base is zero-padded to four upper-case hex digits (0x2e8 gives "02E8"), while the IRQ prints
// in decimal.
TEST(UartArgumentTest, ConsoleLineShowsFourHexDigits) {
  EXPECT_EQ(UartAddressLine(*ParseUartArgument("&2e8,5")), "Address = 02E8   IRQ = 5");
  EXPECT_EQ(UartAddressLine(*ParseUartArgument("&$3F8,12")), "Address = 03F8   IRQ = 12");
}

// ---- a pty: what a telnet or SSH board gives the door ----------------------

TEST(FdLineTest, PtyIsRawWhileTheLineIsOpenAndRestoredAfter) {
  Pty pty;
  // The mode is read before the line exists, so the restored mode can be compared with it.
  const termios before = *ReadTtyMode(pty.slave.Get());
  ASSERT_TRUE(before.c_lflag & ICANON);
  ManualClock clock(Start());
  {
    // The line lives only in this block, so the mode read after the block is the one left behind
    // on close.
    std::unique_ptr<Line> line = MustOpen(FdSetting(pty.slave.Get()), clock);
    const termios raw = *ReadTtyMode(pty.slave.Get());
    // Raw means no line editing, echo or signal characters.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // There is no CR-to-NL translation, no XON/XOFF and no stripping of the eighth bit.
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    // Eight data bits keep every byte value intact.
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  }
  const termios after = *ReadTtyMode(pty.slave.Get());
  // Only the local, input and output flags are compared after close.
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(FdLineTest, EveryByteValuePassesThePtyBothWays) {
  Pty pty;
  SystemClock clock;
  std::unique_ptr<Line> line = MustOpen(FdSetting(pty.slave.Get()), clock);
  const std::vector<std::uint8_t> all = AllByteValues();

  // Ctrl-C, Ctrl-S, CR, DEL ... arrive as bytes, not as signals or edits.
  WriteAll(pty.master.Get(), all);
  // ReadLine keeps reading until all 256 values have come, however the pty splits them.
  EXPECT_EQ(ReadLine(*line, all.size()), all);

  ASSERT_EQ(line->Write(all), LineStatus::kOk);
  // Draining first means the bytes have left the line before the master is read.
  ASSERT_EQ(line->Drain(), LineStatus::kOk);
  EXPECT_EQ(ReadFor(pty.master.Get(), all.size()), all);
}

TEST(FdLineTest, BorrowedDescriptorsKeepTheirBlockingMode) {
  Pty pty;
  Pipe pipe;
  SystemClock clock;
  {
    // Reading with an empty span and no wait exercises the read path without consuming input. The
    // descriptors must still be blocking both during and after this.
    FdLine line(pipe.read_end.Get(), pty.slave.Get(), "stdio", clock, 1000);
    (void)line.Read(std::span<std::uint8_t>(), 0);
    EXPECT_EQ(::fcntl(pipe.read_end.Get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(::fcntl(pty.slave.Get(), F_GETFL) & O_NONBLOCK, 0);
    // The two descriptors handed in come back unchanged, input and output.
    const std::optional<LineDescriptors> fds = line.Descriptors();
    ASSERT_TRUE(fds);
    EXPECT_EQ(fds->input, pipe.read_end.Get());
    EXPECT_EQ(fds->output, pty.slave.Get());
  }
  EXPECT_EQ(::fcntl(pipe.read_end.Get(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(FdLineTest, ClosedPtyMasterLosesTheCarrierForGood) {
  Pty pty;
  SystemClock clock;
  std::unique_ptr<Line> line = MustOpen(FdSetting(pty.slave.Get()), clock);
  EXPECT_TRUE(line->Carrier());
  // Closing the master hangs up the slave side the line holds.
  pty.master.Reset();

  std::uint8_t buffer[16];
  const auto started = std::chrono::steady_clock::now();
  // Carrier loss ends the read well before its 5000 ms limit.
  EXPECT_EQ(line->Read(buffer, 5000).status, LineStatus::kCarrierLost);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  // From here on, every operation keeps reporting the loss, so it is sticky.
  EXPECT_FALSE(line->Carrier());
  EXPECT_EQ(line->Write("still there?"), LineStatus::kCarrierLost);
  EXPECT_EQ(line->Drain(), LineStatus::kCarrierLost);
  EXPECT_EQ(line->Read(buffer, 5000).status, LineStatus::kCarrierLost);
}

TEST(FdLineTest, DrainedOutputReachesThePeerAfterTheLineCloses) {
  Pty pty;
  SystemClock clock;
  // 100,000 bytes is more than a pty buffers. That is why the reading thread starts before the
  // write: without it, Write could not finish.
  std::vector<std::uint8_t> screen(100'000);
  // Multiplying by 7 wraps through all byte values, so reordered or dropped bytes show up in the
  // comparison.
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> seen;
  std::thread caller([&] { seen = ReadFor(pty.master.Get(), screen.size(), 10'000); });
  {
    std::unique_ptr<Line> line = MustOpen(FdSetting(pty.slave.Get()), clock);
    ASSERT_EQ(line->Write(screen), LineStatus::kOk);
    EXPECT_EQ(line->Drain(), LineStatus::kOk);
  }
  // Closing the slave gives the reader end of file if it has not yet got every byte.
  pty.slave.Reset();  // the door ends
  caller.join();
  EXPECT_EQ(seen, screen);
}

TEST(FdLineTest, PeerThatReadsNothingIsReportedAsStalled) {
  Pty pty;
  SystemClock clock;
  // Nothing reads the master, so a 1 MiB write must block past the 200 ms stall limit.
  std::unique_ptr<Line> line = MustOpen(FdSetting(pty.slave.Get()), clock, {.stall_ms = 200});
  const std::vector<std::uint8_t> flood(1 << 20, 'x');
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(line->Write(flood), LineStatus::kOutputStalled);
  // The 190 ms lower bound allows for timer slack around the 200 ms limit.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(190));

  // Sticky for output, at once; input still works and the carrier is there.
  const auto again = std::chrono::steady_clock::now();
  // Once stalled, writes and drains fail at once instead of waiting another 200 ms.
  EXPECT_EQ(line->Write("more"), LineStatus::kOutputStalled);
  EXPECT_EQ(line->Drain(), LineStatus::kOutputStalled);
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(100));
  // The stall affects output only; bytes from the caller still come in.
  WriteAll(pty.master.Get(), Bytes("k"));
  EXPECT_EQ(ReadLine(*line, 1), Bytes("k"));
  EXPECT_TRUE(line->Carrier());
}

TEST(FdLineTest, ReadWaitsForItsTimeoutThenReportsIt) {
  Pty pty;
  SystemClock clock;
  std::unique_ptr<Line> line = MustOpen(FdSetting(pty.slave.Get()), clock);
  std::uint8_t buffer[8];
  // A zero timeout returns kTimeout at once when nothing is pending.
  EXPECT_EQ(line->Read(buffer, 0).status, LineStatus::kTimeout);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(line->Read(buffer, 150).status, LineStatus::kTimeout);
  // The 140 ms bound allows for timer slack around the 150 ms wait.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(140));

  // A byte that comes during the wait ends it.
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WriteAll(pty.master.Get(), Bytes("y"));
  });
  // The byte arrives after about 50 ms and ends the 5000 ms wait with a count of 1.
  const ReadResult r = line->Read(buffer, 5000);
  caller.join();
  ASSERT_EQ(r.status, LineStatus::kOk);
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(buffer[0], 'y');
}

TEST(FdLineTest, PurgeInputDiscardsWhatCameBefore) {
  Pty pty;
  Pipe pipe;
  SystemClock clock;
  // Both lines write to the pty slave. They differ only in their input descriptor: one reads from
  // a tty, the other from a pipe.
  FdLine tty_line(pty.slave.Get(), pty.slave.Get(), "fd", clock, 1000);
  FdLine pipe_line(pipe.read_end.Get(), pty.slave.Get(), "stdio", clock, 1000);
  WriteAll(pty.master.Get(), Bytes("noise"));
  WriteAll(pipe.write_end.Get(), Bytes("noise"));
  pollfd delivered{pty.slave.Get(), POLLIN, 0};  // the pty delivers asynchronously
  // Without this wait the purge could run before the pty delivered "noise", and the noise would
  // then be read after the purge. A pipe write is readable at once, so the pipe needs no such
  // wait.
  ASSERT_EQ(::poll(&delivered, 1, 2000), 1);
  tty_line.PurgeInput();
  pipe_line.PurgeInput();
  WriteAll(pty.master.Get(), Bytes("C"));
  WriteAll(pipe.write_end.Get(), Bytes("C"));
  EXPECT_EQ(ReadLine(tty_line, 1), Bytes("C"));
  EXPECT_EQ(ReadLine(pipe_line, 1), Bytes("C"));
}

// ---- pipes and sockets ----------------------------------------------------

TEST(FdLineTest, ClosedInputPipeKeepsCarrierUntilTheLastBytesAreRead) {
  Pipe input;
  Pipe output;
  SystemClock clock;
  FdLine line(input.read_end.Get(), output.write_end.Get(), "stdio", clock, 1000);
  WriteAll(input.write_end.Get(), Bytes("bye"));
  // Closing the writer puts the pipe at end of file, but three bytes are still buffered.
  input.write_end.Reset();
  EXPECT_TRUE(line.Carrier());  // "bye" is still to be read
  EXPECT_EQ(ReadLine(line, 3), Bytes("bye"));
  std::uint8_t buffer[4];
  // Only once the buffered bytes are read does end of file count as carrier loss.
  EXPECT_EQ(line.Read(buffer, 1000).status, LineStatus::kCarrierLost);
  EXPECT_FALSE(line.Carrier());
}

TEST(FdLineTest, OutputPipeWithoutReaderIsALostCarrierNotASignal) {
  Pipe input;
  Pipe output;
  SystemClock clock;
  FdLine line(input.read_end.Get(), output.write_end.Get(), "stdio", clock, 1000);
  // Carrier looks at the output side too: with no reader left on the output pipe, it is false.
  output.read_end.Reset();
  EXPECT_FALSE(line.Carrier());
  EXPECT_EQ(line.Write("anyone?"), LineStatus::kCarrierLost);
}

TEST(FdLineTest, WriteToAVanishedPipeReaderIsLost) {
  Pipe input;
  Pipe output;
  SystemClock clock;
  FdLine line(input.read_end.Get(), output.write_end.Get(), "stdio", clock, 1000);
  // The first write succeeds while the reader is still there.
  ASSERT_EQ(line.Write("hello"), LineStatus::kOk);
  output.read_end.Reset();
  EXPECT_EQ(line.Write("anyone?"), LineStatus::kCarrierLost);  // EPIPE, and the test lives
}

TEST(FdLineTest, HangUpOnASocketDeliversTheLastBytesThenEnds) {
  SocketPair pair;
  ManualClock clock(Start());
  std::unique_ptr<Line> line = MustOpen(FdSetting(pair.ours.Get()), clock);
  ASSERT_EQ(line->Write("Goodbye!\r\n"), LineStatus::kOk);
  // On a socket there is no DTR line to hold low, so nothing is slept on the clock.
  line->DropDtr(2000);
  EXPECT_EQ(clock.SleptMs(), 0);  // no DTR to hold low here
  EXPECT_FALSE(line->Carrier());
  EXPECT_EQ(line->Write("x"), LineStatus::kCarrierLost);
  // Bytes written before the hang-up still reach the peer. End of file then follows, so only these
  // 10 of the 100 requested arrive.
  EXPECT_EQ(ReadFor(pair.peer.Get(), 100), Bytes("Goodbye!\r\n"));  // then end of file
}

TEST(FdLineTest, SocketPeerClosingIsALostCarrier) {
  SocketPair pair;
  SystemClock clock;
  std::unique_ptr<Line> line = MustOpen(FdSetting(pair.ours.Get()), clock);
  EXPECT_TRUE(line->Carrier());
  // The peer closing shows up in Carrier at once, without any read.
  pair.peer.Reset();
  EXPECT_FALSE(line->Carrier());
  std::uint8_t buffer[4];
  EXPECT_EQ(line->Read(buffer, 1000).status, LineStatus::kCarrierLost);
}

// ---- a serial port (a pty stands in for the device) ------------------------

TEST(SerialLineTest, DeviceIsSetRawWithFlowControlAndTheCallersSpeed) {
  Pty pty;
  termios with_hupcl = *ReadTtyMode(pty.slave.Get());
  // HUPCL is set beforehand so the test can check that closing the line leaves it cleared.
  with_hupcl.c_cflag |= HUPCL;
  ASSERT_TRUE(WriteTtyMode(pty.slave.Get(), with_hupcl));
  ManualClock clock(Start());
  {
    std::unique_ptr<Line> line =
        MustOpen(LineSetting{LineKind::kSerial, -1, pty.slave_path}, clock, {.baud = 19200});
    EXPECT_EQ(line->Describe(), pty.slave_path);
    const termios mode = *ReadTtyMode(pty.slave.Get());
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
    // The line uses eight data bits, no parity and one stop bit, and clears HUPCL while open.
    EXPECT_EQ(mode.c_cflag & (CSIZE | PARENB | CSTOPB | HUPCL), static_cast<tcflag_t>(CS8));
    // Modem status is ignored, the receiver is enabled and RTS/CTS flow control is on.
    EXPECT_EQ(mode.c_cflag & (CLOCAL | CREAD | CRTSCTS),
              static_cast<tcflag_t>(CLOCAL | CREAD | CRTSCTS));
    // The caller's 19200 is applied as the output speed.
    EXPECT_EQ(::cfgetospeed(&mode), static_cast<speed_t>(B19200));

    const std::vector<std::uint8_t> all = AllByteValues();
    WriteAll(pty.master.Get(), all);
    EXPECT_EQ(ReadLine(*line, all.size()), all);
    ASSERT_EQ(line->Write(all), LineStatus::kOk);
    EXPECT_EQ(ReadFor(pty.master.Get(), all.size()), all);
  }
  // The old mode is back, except that closing must never hang up the caller.
  EXPECT_EQ(ReadTtyMode(pty.slave.Get())->c_cflag & HUPCL, 0u);
  // Canonical mode comes back, which shows the rest of the old mode was restored.
  EXPECT_NE(ReadTtyMode(pty.slave.Get())->c_lflag & ICANON, 0u);
}

TEST(SerialLineTest, UnknownRateLeavesTheSpeedAlone) {
  Pty pty;
  termios mode = *ReadTtyMode(pty.slave.Get());
  ::cfsetospeed(&mode, B38400);
  ::cfsetispeed(&mode, B38400);
  ASSERT_TRUE(WriteTtyMode(pty.slave.Get(), mode));
  ManualClock clock(Start());
  std::unique_ptr<Line> line =
      MustOpen(LineSetting{LineKind::kSerial, -1, pty.slave_path}, clock, {.baud = 14400});
  const termios after = *ReadTtyMode(pty.slave.Get());
  EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B38400));
}

TEST(SerialLineTest, DropDtrDrainsWaitsOnTheClockAndEndsTheCall) {
  Pty pty;
  ManualClock clock(Start());
  std::unique_ptr<Line> line = MustOpen(LineSetting{LineKind::kSerial, -1, pty.slave_path}, clock);
  EXPECT_TRUE(line->Carrier());
  ASSERT_EQ(line->Write("NO CARRIER soon"), LineStatus::kOk);
  // The 2000 ms wait goes to the clock, which only records it, so the test does not really sleep.
  line->DropDtr(2000);
  EXPECT_EQ(clock.SleptMs(), 2000);
  EXPECT_FALSE(line->Carrier());
  EXPECT_EQ(line->Write("x"), LineStatus::kCarrierLost);
  // Text written before DropDtr is drained to the master; 15 is its length.
  EXPECT_EQ(ReadFor(pty.master.Get(), 15), Bytes("NO CARRIER soon"));
}

TEST(SerialLineTest, TimedReadEndsEvenOnAClockThatDoesNotMove) {
  Pty pty;
  ManualClock clock(Start());
  std::unique_ptr<Line> line = MustOpen(LineSetting{LineKind::kSerial, -1, pty.slave_path}, clock);
  std::uint8_t buffer[4];
  const auto started = std::chrono::steady_clock::now();
  // The ManualClock never moves, yet the read still ends after about 600 ms of real time, so the
  // limit cannot rest on that clock alone.
  EXPECT_EQ(line->Read(buffer, 600).status, LineStatus::kTimeout);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(590));
  EXPECT_LT(took, std::chrono::milliseconds(3000));

  // Closing the master turns the next read into carrier loss instead of a timeout.
  pty.master.Reset();
  EXPECT_EQ(line->Read(buffer, 600).status, LineStatus::kCarrierLost);
}

}  // namespace
}  // namespace ostrel
