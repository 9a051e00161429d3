// The transfer front on a real session: the estimates shown to the caller,
// the time check, a protocol that cannot be run, external protocols with
// lrzsz on both ends of the caller's line, the DSZ log, and the relay for a
// line that cannot be handed to a child.
#include "door/transfer/transfer_front.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "door/transfer/external_protocol.hpp"
#include "door/transfer/internal_transfer.hpp"
#include "door/transfer/windowed_runner.hpp"
#include "platform/dos_error.hpp"
#include "tests/door/session_fixture.hpp"
#include "tests/protocol/peer_process.hpp"

// Handed to posix_spawnp below, so the caller's program inherits the test's environment, including
// the PATH that finds lrzsz.
extern char** environ;

namespace ostrel {
namespace {

// A program on the caller's end of the line (lrzsz as the caller's
// terminal program would run it), killed if it outlives the test.
class CallerProgram {
 public:
  // The program's standard input and output both become `fd`, the caller's end of the line. Its
  // standard error goes to /dev/null so that lrzsz messages never mix into the protocol stream. It
  // runs in `dir`, where it reads the files it sends and writes the files it receives.
  CallerProgram(const std::vector<std::string>& argv, int fd, const std::string& dir) {
    // The child applies these actions in the order they are added: the two dup2 calls, then the
    // open of descriptor 2, then the chdir.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fd, 0);
    ::posix_spawn_file_actions_adddup2(&actions, fd, 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // posix_spawnp takes a null-terminated array of non-const char pointers, so the const_cast is
    // needed. The pointers refer into `argv`, which stays alive for the whole call.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    EXPECT_EQ(::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ), 0);
    ::posix_spawn_file_actions_destroy(&actions);
  }
  // A test that stops early through a failed ASSERT still kills and reaps its program here, so no
  // child is left behind holding the line. After a successful Wait, pid_ is -1 and nothing is
  // done.
  ~CallerProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Copying is disabled so that exactly one object owns the pid and reaps it.
  CallerProgram(const CallerProgram&) = delete;
  CallerProgram& operator=(const CallerProgram&) = delete;

  // The exit code, -1 when it had to be killed after 30 seconds.
  int Wait() {
    // Polls without blocking every 10 ms, at most 3000 times, which is about 30 seconds. If the
    // program has not exited by then, pid_ stays set and the destructor kills it.
    for (int i = 0; i < 3000 && pid_ > 0; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        // A program that was ended by a signal also yields -1, the same as a timeout.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

// Each test gets a session with a packet work directory and three directories under the drive. BIN
// serves as the door's own directory and holds the protocol scripts. RA holds the DL_LIST download
// list. CALLER holds the caller's files.
class TransferFrontTest : public test::SessionFixture {
 protected:
  // RA is set to its DOS form, and the tests place DL_LIST under drive_/RA. DSZLOG is cleared so
  // that only tests which set it themselves see a DSZ log.
  TransferFrontTest() {
    work_host_ = MakeWorkDir();
    session_->config.SetQwkBbsId("DEMO");
    std::filesystem::create_directories(drive_ / "BIN");
    std::filesystem::create_directories(drive_ / "RA");
    std::filesystem::create_directories(drive_ / "CALLER");
    session_->own_dir = drive_ / "BIN";
    ::setenv("RA", "C:\\RA", 1);
    ::unsetenv("DSZLOG");
  }
  // The environment is restored here so that later tests do not inherit RA or DSZLOG.
  ~TransferFrontTest() override {
    ::unsetenv("RA");
    ::unsetenv("DSZLOG");
  }

  void WriteFile(const std::string& host, const std::string& bytes) {
    std::ofstream(host, std::ios::binary) << bytes;
  }
  // The entries name these scripts in upper case (for example "XFERDSZ" for "xferdsz"), and the
  // tests expect that the lower-case file is found and run. The owner needs execute permission for
  // the runner to start it.
  void Script(const std::string& name, const std::string& body) {
    const std::string path = drive_ / ("BIN/" + name);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // Offers Zmodem and external entry 1, and selects the external one.
  void OfferExternal(const std::string& program, const std::string& send,
                     const std::string& receive) {
    // Protocol digits count from 0 within the offered list, so '1' picks "E1", which is backed by
    // ext_protocols[0].
    session_->offered_protocols = {"IZ", "E1"};
    session_->ext_protocols[0] = ExtProtocolEntry{"Lrzsz", program, send, receive};
    session_->user.SetProtocol('1');
  }
  // Pump delivers any pending door output to caller_screen_ first. Rows 1 to kScreenRows are then
  // joined with newlines so that find() can match any shown line.
  std::string CallerText() {
    Pump();
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) text += caller_screen_.RowText(row) + "\n";
    return text;
  }
  // The output is deterministic and covers byte values 0 to 250, including control characters, so
  // the round trip tests binary transparency. For example, seed 3 gives 3, 34, 65 and so on.
  static std::string Bytes(std::size_t n, int seed) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 31 + seed) % 251);
    return s;
  }

  std::string work_host_;
};

TEST_F(TransferFrontTest, DownloadShowsEstimatesAndIsRefusedWithoutTime) {
  WriteFile(work_host_ + "/DEMO.QWK", Bytes(40000, 1));
  WriteFile(drive_ / "ONE.ZIP", Bytes(12800, 2));
  session_->packet.send_list = {drive_ / "ONE.ZIP", drive_ / "GONE.ZIP"};
  session_->offered_protocols = {"IX", "IZ"};
  session_->user.SetProtocol('1');
  // Preset so that the check below can show that a download refused for lack of time leaves
  // transfer_result untouched.
  session_->packet.transfer_result = 7;
  io_->SetMinutesLeft(1);
  CallerTypes("x\r");

  TransferFront(*session_, TransferDirection::kDownload);

  // 40000 bytes at 2400 baud: 3.1 minutes, more than the one left.
  EXPECT_EQ(session_->menu_command, 'A');
  EXPECT_EQ(session_->packet.transfer_result, 7);
  const std::string text = CallerText();
  EXPECT_NE(text.find("Files flagged for download:"), std::string::npos);
  EXPECT_NE(text.find("ONE.ZIP          12800   1.0 minutes (approximate)"), std::string::npos);
  // A flagged file that is missing is reported, but the listing and the estimates still go on.
  EXPECT_NE(text.find("Could not find " + (drive_ / "GONE.ZIP")), std::string::npos);
  EXPECT_NE(text.find("Packet Name: DEMO.QWK"), std::string::npos);
  EXPECT_NE(text.find("Packet Size: 40000"), std::string::npos);
  EXPECT_NE(text.find("Packet Time:  3.1 minutes (approximate)"), std::string::npos);
  EXPECT_NE(text.find("   Protocol: Zmodem"), std::string::npos);
  EXPECT_NE(text.find("You do not have enough time remaining to complete this transfer!"),
            std::string::npos);
  EXPECT_NE(text.find("<Press Enter>"), std::string::npos);
}

TEST_F(TransferFrontTest, NoProtocolToRunGivesOne) {
  // An upload is never refused for time, even with none left; a Protocol
  // digit past the offered list runs nothing.
  io_->SetMinutesLeft(0);
  session_->offered_protocols = {"IZ"};
  // Digit '3' lies past the one offered entry, so nothing runs and transfer_result becomes 1.
  session_->user.SetProtocol('3');
  TransferFront(*session_, TransferDirection::kUpload);
  EXPECT_EQ(session_->menu_command, ' ');
  EXPECT_EQ(session_->packet.transfer_result, 1);
  EXPECT_NE(CallerText().find("You must select a Transfer Protocol first!"), std::string::npos);

  // An external entry whose program is nowhere.
  OfferExternal("NOSUCHXF", "#F", "");
  // Reset so that the next check proves RunTransfer itself set the 1.
  session_->packet.transfer_result = 0;
  // clock_ records sleeps without waiting. A program that cannot be found keeps its message up for
  // at least 3 seconds.
  const std::int64_t slept = clock_.SleptMs();
  // The second argument is the position in the offered list, so 1 is the external "E1" entry.
  RunTransfer(*session_, 1, TransferDirection::kUpload);
  EXPECT_EQ(session_->packet.transfer_result, 1);
  EXPECT_GE(clock_.SleptMs() - slept, 3000);
}

TEST_F(TransferFrontTest, ExternalDszDownloadSendsPacketAndFlaggedFilesAndReadsTheLog) {
  const std::string packet = Bytes(30000, 3);
  const std::string flagged = Bytes(5000, 4);
  WriteFile(work_host_ + "/DEMO.QWK", packet);
  std::filesystem::create_directories(drive_ / "FILES");
  WriteFile(drive_ / "FILES/ONE.ZIP", flagged);
  // The list uses the DOS path and a CRLF ending. The script must receive the host path with a
  // plain newline.
  WriteFile(drive_ / "RA/DL_LIST", "C:\\FILES\\ONE.ZIP\r\n");
  ::setenv("DSZLOG", "C:\\DSZ.LOG", 1);  // the program gets the host path
  // A DSZ-style wrapper around sz: the list file after "@", a log with an
  // error line first and a good line after, and an exit code that the log
  // overrules.
  Script("xferdsz",
         "list=\"${2#@}\"\n"
         "sz -q \"$1\" $(cat \"$list\")\n"
         "rc=$?\n"
         "printf 'E      0  2400 bps    0 cps   1 errors     0 1024 %s -1\\n' \"$1\" > \"$DSZLOG\"\n"
         "[ $rc -eq 0 ] && printf 'Z  30000  2400 bps  240 cps   0 errors     0 1024 %s -1\\n' "
         "\"$1\" >> \"$DSZLOG\"\n"
         "echo 'sent' >&2\n"
         "exit 3");
  // The script receives the packet's host path as $1 and "@" followed by the list file as $2.
  OfferExternal("XFERDSZ", "C:\\00000042.007\\DEMO.QWK", "");
  // rz is started before the door sends, so it is already waiting on the caller's end. The -y flag
  // lets it overwrite files.
  CallerProgram rz({"rz", "-q", "-y"}, caller_fd_, drive_ / "CALLER");

  TransferFront(*session_, TransferDirection::kDownload);

  EXPECT_EQ(rz.Wait(), 0);
  // Gives 0 even though the script exits with 3. The good "Z" line, written after the "E" line,
  // decides the result.
  EXPECT_EQ(session_->packet.transfer_result, 0);
  EXPECT_EQ(test::ReadFile(drive_ / "CALLER/DEMO.QWK"), packet);
  EXPECT_EQ(test::ReadFile(drive_ / "CALLER/ONE.ZIP"), flagged);
  EXPECT_FALSE(std::filesystem::exists(drive_ / "DSZ.LOG"));  // read and deleted
  // The program got the host form of the list.
  EXPECT_EQ(test::ReadFile(work_host_ + "/DL_LIST"), drive_ / "FILES/ONE.ZIP\n");
  // The transfer window is cleared afterwards.
  EXPECT_EQ(io_->Screen().At(2, 13), (Cell{' ', 0x0F}));
}

TEST_F(TransferFrontTest, ExternalUploadTakesTheExitCode) {
  Script("rzwrap", "exec rz -q -y");
  // DSZLOG is unset in this test, so the wrapper's exit code alone gives the result. The wrapper
  // ignores its arguments and execs rz.
  OfferExternal("RZWRAP", "", "rz");
  const std::string reply = Bytes(20000, 5);
  WriteFile(drive_ / "CALLER/DEMO.REP", reply);
  CallerProgram sz({"sz", "-q", "DEMO.REP"}, caller_fd_, drive_ / "CALLER");

  TransferFront(*session_, TransferDirection::kUpload);

  EXPECT_EQ(sz.Wait(), 0);
  EXPECT_EQ(session_->packet.transfer_result, 0);
  EXPECT_EQ(test::ReadFile(work_host_ + "/DEMO.REP"), reply);
}

TEST_F(TransferFrontTest, DszLogUnsetIsNotedAndAMissingLogIsARunTimeError) {
  // The script exits with 0 and writes no log.
  Script("quickdsz", "exit 0");
  OfferExternal("QUICKDSZ", "", "");
  RunTransfer(*session_, 1, TransferDirection::kUpload);
  EXPECT_EQ(session_->packet.transfer_result, 0);  // the exit code decides
  EXPECT_NE(console_.Text().find("\aThe DSZLOG environment variable is NOT set!\n"
                                 "Please set it as the docs instruct! (Have you read them?)\n"),
            std::string::npos);

  ::setenv("DSZLOG", (drive_ / "NOLOG.LOG").c_str(), 1);
  // DSZLOG now names a file that the program never writes, and that is an error rather than a
  // failed transfer.
  EXPECT_THROW(RunTransfer(*session_, 1, TransferDirection::kUpload), RunTimeError);
}

TEST_F(TransferFrontTest, NoCarrierBeforeABuiltInTransfer) {
  session_->args = {"OSTREL.CFG", "&2E8,5"};
  ::shutdown(caller_fd_, SHUT_RDWR);
  InternalTransferRequest request;
  request.port = 1;
  request.protocol_number = 6;
  request.line_speed = "2400 BAUD,N,8,1";
  const std::int64_t slept = clock_.SleptMs();
  EXPECT_EQ(InternalTransfer(*session_, request), 1);
  EXPECT_EQ(console_.Text(),
            "Setting UART to Non-standard settings\n"
            "Address = 02E8   IRQ = 5\n"
            "No Carrier Detected on COM1\n");
  // The "No Carrier" message is held for exactly one second before returning 1.
  EXPECT_EQ(clock_.SleptMs() - slept, 1000);
}

TEST_F(TransferFrontTest, BuiltInYmodemDownloadSendsPacketAndListedFiles) {
  const std::string packet = Bytes(50000, 6);
  const std::string flagged = Bytes(3000, 7);
  WriteFile(work_host_ + "/DEMO.QWK", packet);
  std::filesystem::create_directories(drive_ / "FILES");
  WriteFile(drive_ / "FILES/ONE.ZIP", flagged);
  WriteFile(drive_ / "RA/DL_LIST", "C:\\FILES\\ONE.ZIP\r\n");
  // Digit '1' picks "IY", so the batch protocol sends the packet and then each file in DL_LIST.
  session_->offered_protocols = {"IX", "IY"};
  session_->user.SetProtocol('1');
  CallerProgram rb({"rb", "-q", "-y"}, caller_fd_, drive_ / "CALLER");

  const std::int64_t slept = clock_.SleptMs();
  TransferFront(*session_, TransferDirection::kDownload);

  EXPECT_EQ(rb.Wait(), 0);
  EXPECT_EQ(session_->packet.transfer_result, 0);
  EXPECT_EQ(test::ReadFile(drive_ / "CALLER/DEMO.QWK"), packet);
  EXPECT_EQ(test::ReadFile(drive_ / "CALLER/ONE.ZIP"), flagged);
  EXPECT_GE(clock_.SleptMs() - slept, 3000);  // the verdict stays up for 3 seconds
  // The window is gone: what the caller was shown is back, the cursor shows.
  std::string local;
  // Rows 5 to 23 of the local screen must show the caller's text again and no 0xB0 shading from
  // the window.
  for (int row = 5; row <= 23; ++row) local += io_->Screen().RowText(row);
  EXPECT_NE(local.find("Start your download NOW!"), std::string::npos);
  EXPECT_EQ(local.find('\xB0'), std::string::npos);
  EXPECT_TRUE(io_->Screen().CursorVisible());
}

TEST_F(TransferFrontTest, BuiltInXmodemUploadIsStoredAsTheReplyPacket) {
  // 40 blocks of 128 bytes. Xmodem carries no file length, so the stored packet may be padded, and
  // only its leading bytes are compared.
  const std::string reply = Bytes(128 * 40, 8);
  WriteFile(drive_ / "CALLER/UPLOAD.BIN", reply);
  session_->offered_protocols = {"IX"};
  session_->user.SetProtocol('0');
  CallerProgram sx({"sx", "-q", "UPLOAD.BIN"}, caller_fd_, drive_ / "CALLER");

  TransferFront(*session_, TransferDirection::kUpload);

  EXPECT_EQ(sx.Wait(), 0);
  EXPECT_EQ(session_->packet.transfer_result, 0);
  EXPECT_EQ(test::ReadFile(work_host_ + "/DEMO.REP").substr(0, reply.size()), reply);
}

TEST_F(TransferFrontTest, CallerLostDuringABuiltInTransferEndsTheProgram) {
  std::filesystem::create_directories(drive_ / "CALLER/OUT");
  // At 20 MB the transfer is still running when the hang-up comes.
  WriteFile(drive_ / "CALLER/OUT/DEMO.REP", Bytes(20'000'000, 9));
  session_->offered_protocols = {"IY"};
  session_->user.SetProtocol('0');
  // Held by unique_ptr so that the hang-up thread can kill and reap sb through reset() before it
  // cuts the line.
  auto sb = std::make_unique<CallerProgram>(std::vector<std::string>{"sb", "-q", "DEMO.REP"},
                                            caller_fd_, drive_ / "CALLER/OUT");
  // Once part of the file has arrived the caller hangs up.
  std::thread hang_up([&] {
    // Waits up to 3000 × 5 ms = 15 seconds for more than 100000 bytes to arrive.
    for (int i = 0; i < 3000; ++i) {
      std::error_code ec;
      // With an error_code, file_size returns the largest uintmax_t on failure, for example before
      // the file exists. That value passes the size test, so !ec is also required.
      if (std::filesystem::file_size(work_host_ + "/DEMO.REP", ec) > 100'000 && !ec) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sb.reset();
    ::shutdown(caller_fd_, SHUT_RDWR);
  });

  // A lost carrier must leave through SessionEnd; a normal return counts as a failure.
  try {
    TransferFront(*session_, TransferDirection::kUpload);
    ADD_FAILURE() << "the transfer returned";
  } catch (const SessionEnd& end) {
    EXPECT_EQ(end.Reason(), TermReason::kCarrierLost);
  }
  hang_up.join();
  EXPECT_EQ(session_->end_exit_code, 1);
  EXPECT_TRUE(io_->Screen().CursorVisible());
  // Cell (1,5) no longer holds the 0xB0 shading that the transfer window drew.
  EXPECT_NE(io_->Screen().At(1, 5).code, 0xB0);  // the shaded background is gone
}

// A line that cannot be handed to a child (as telnet): the runner relays
// between the child's standard streams and the line.
class RelayOnlyLine final : public Line {
 public:
  explicit RelayOnlyLine(Line& inner) : inner_(inner) {}
  LineStatus Write(std::span<const std::uint8_t> bytes) override { return inner_.Write(bytes); }
  ReadResult Read(std::span<std::uint8_t> buffer, std::int64_t timeout_ms) override {
    return inner_.Read(buffer, timeout_ms);
  }
  bool Carrier() override { return inner_.Carrier(); }
  LineStatus Drain() override { return inner_.Drain(); }
  void PurgeInput() override { inner_.PurgeInput(); }
  void DropDtr(std::int64_t low_ms) override { inner_.DropDtr(low_ms); }
  // Offering no descriptors is what keeps the runner from handing the line to the child, so it
  // relays through Read and Write instead. Every other member forwards to the wrapped line.
  std::optional<LineDescriptors> Descriptors() const override { return std::nullopt; }
  std::string Describe() const override { return "relay"; }

 private:
  Line& inner_;
};

TEST(WindowedRunnerRelay, ProtocolProgramThroughALineWithoutDescriptors) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "in");
  std::string data;
  // i*13 % 256 cycles through all 256 byte values, 13 apart.
  for (int i = 0; i < 100000; ++i) data += static_cast<char>(i * 13 % 256);
  std::ofstream(dir / "DATA.BIN", std::ios::binary) << data;

  // rz receives into dir/in over a socket pair, which the relay line wraps.
  test::PeerProcess peer({"rz", "-q", "-y"}, dir / "in", test::PeerWire::kSocketPair);
  RelayOnlyLine line(peer.line());
  TextScreen screen;
  const DosPaths paths;
  WindowedRunner runner(screen, paths);
  // sz is started in this directory, so the relative name DATA.BIN resolves here.
  runner.SetWorkingDirectory(dir.Path());
  runner.SetLineRelay(&line);
  ASSERT_TRUE(runner.PrepareSwap("OSTREL.SWP"));
  // The window passed here covers rows 14 to 22 from column 3, and the check below reads that area
  // for sz's messages.
  ASSERT_EQ(runner.RunChild("/usr/bin/sz", "DATA.BIN", 3, 14, 78, 22, 0x1F), 0);
  EXPECT_EQ(runner.ExitCode(), 0);
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(test::ReadFile(dir / "in/DATA.BIN"), data);
  // sz's messages (its standard error) are in the window.
  std::string window;
  for (int row = 14; row <= 22; ++row) window += screen.TextAt(3, row, 76);
  EXPECT_NE(window.find("DATA.BIN"), std::string::npos);
}

}  // namespace
}  // namespace ostrel
