// End-to-end transfers through the real door on a pseudo-terminal, with
// lrzsz on the caller's side of the line: reply packets uploaded by the
// built-in Zmodem and by an external protocol program (lrzsz behind a
// DSZ-style wrapper that writes the DSZ log).
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "formats/door_config.hpp"
#include "formats/door_user.hpp"
#include "formats/exit_info.hpp"
#include "formats/msg_records.hpp"
#include "tests/door/door_run.hpp"
#include "tests/door/reply_packets.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::DoorRun;
using test::ReplySpec;
using test::TempDir;

constexpr const char* kPrompt = "Ostrel Command?";

// Positions in the offered list of the demo board: the six built-in
// protocols, then the external entries that have a name.
constexpr char kZmodemDigit = '5';
constexpr char kFirstExternalDigit = '6';

// A demo board with a remote caller at 2400 baud who is known to the door,
// a directory for the caller's files and one for protocol programs.
struct TransferBoard {
  TransferBoard() {
    DemoBoardOptions options;
    options.local = false;
    options.baud = 2400;
    options.known_caller = true;
    demo = BuildDemoBoard(drive.Path(), options);
  }

  // The caller's Protocol digit in OSUSER.DAT.
  void SetProtocolDigit(char digit) const {
    const DoorUserFile file(drive / "OSTREL/OSUSER.DAT");
    std::optional<FoundDoorUser> found;
    ASSERT_EQ(file.TryFindByName(demo.caller_name, found), 0);
    ASSERT_TRUE(found.has_value());
    found->user.SetProtocol(digit);
    ASSERT_EQ(file.TryRewrite(found->record, found->user), 0);
  }

  // External protocol entry 1 of the configuration.
  void SetExternalProtocol(const std::string& program, const std::string& send,
                           const std::string& receive) const {
    DoorConfig config;
    ASSERT_EQ(ReadDoorConfig(demo.config_path, config), 0);
    ProtocolDef def;
    def.SetName("Lrzsz");
    def.SetProgram(program);
    def.SetSendCmd(send);
    def.SetReceiveCmd(receive);
    config.SetExtProtocol(1, def);
    ASSERT_EQ(CreateDoorConfigFile(demo.config_path, config), 0);
  }

  // A protocol program in the programs' directory.
  void Script(const std::string& name, const std::string& body) const {
    const std::string path = bin / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }

  [[nodiscard]] test::DoorRunOptions Run() const {
    test::DoorRunOptions run;
    run.args = {demo.config_path};
    run.cwd = cwd.Path();
    run.env = {demo.env.begin(), demo.env.end()};
    run.env["PATH"] = bin.Path() + ":/usr/local/bin:/usr/bin:/bin";
    // DSZ-style programs log here; the door hands them the host path.
    run.env["DSZLOG"] = "C:\\DSZ.LOG";
    return run;
  }

  [[nodiscard]] ExitInfo Exit() const {
    ExitInfo info;
    const std::string bytes = test::ReadFile(drive / "RA/NODE1/EXITINFO.BBS");
    std::copy_n(bytes.begin(), ExitInfo::kSize, info.bytes.begin());
    return info;
  }
  [[nodiscard]] std::size_t HeaderCount() const {
    return fs::file_size(drive / "RA/MSGBASE/MSGHDR.BBS") / MsgHdrRecord::kSize;
  }

  TempDir drive;
  TempDir cwd;
  TempDir caller;
  TempDir bin;
  DemoBoard demo;
};

void ToMenu(DoorRun& run) {
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 1)) << run.ScreenDump();
}

// The caller's reply packet with two replies in conference 1.
void WriteReplyPacket(const TransferBoard& board) {
  const ReplySpec hello{.to = "ALL", .subject = "Hello there", .conference = 1,
                        .lines = {"First reply."}};
  const ReplySpec second{.to = "SYSOP", .subject = "Second", .conference = 1,
                         .lines = {"Second reply."}};
  ASSERT_TRUE(test::ZipFiles(board.caller / "OSTDEMO.REP",
                             {{"OSTDEMO.MSG", test::ReplyFile({hello, second}, "OSTDEMO")}}));
}

// Uploads the packet with `caller_program` once the door asks for it and
// checks that both replies were posted. `over_and_out`: the caller's side
// sends sz's closing "OO" once more, for an rz on the door's side of the
// pty (sz's own copy can be lost when it flushes its output on exit, and rz
// then waits half a minute for it).
void UploadAndCheck(const TransferBoard& board, const std::vector<std::string>& caller_program,
                    bool over_and_out = false) {
  const std::uint16_t posted = board.Exit().MsgsPosted();
  const std::size_t headers = board.HeaderCount();
  DoorRun run(board.Run());
  ToMenu(run);
  run.Send("U");
  ASSERT_TRUE(run.WaitForTranscript("Start your upload NOW!")) << run.ScreenDump();
  EXPECT_EQ(run.RunCallerProgram(caller_program, board.caller.Path()), 0) << run.ConsoleOut();
  if (over_and_out) run.Send("OO");
  ASSERT_TRUE(run.WaitForScreen("2 normal messages were received.", 30000))
      << run.ScreenDump() << run.ConsoleOut();
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2)) << run.ScreenDump();
  run.Send("Q");
  EXPECT_EQ(run.Wait(), 0) << run.ConsoleOut();
  EXPECT_EQ(board.Exit().MsgsPosted(), posted + 2);
  EXPECT_EQ(board.HeaderCount(), headers + 2);
}

TEST(TransferEndToEnd, ReplyPacketUploadedByZmodem) {
  TransferBoard board;
  board.SetProtocolDigit(kZmodemDigit);
  WriteReplyPacket(board);
  UploadAndCheck(board, {"sz", "-q", "OSTDEMO.REP"});
}

TEST(TransferEndToEnd, ReplyPacketUploadedByAnExternalDszStyleProgram) {
  TransferBoard board;
  // rz behind a wrapper that writes a DSZ log line for the packet it got;
  // the exit code is not what counts.
  board.Script("rzdsz",
               "rz -q -y || exit 0\n"
               "printf 'R  %6d  2400 bps  240 cps   0 errors     0 1024 %s -1\\n' "
               "\"$(wc -c < \"$1\")\" \"$1\" > \"$DSZLOG\"\n"
               "exit 9");
  board.SetExternalProtocol("RZDSZ", "#F", "#F");
  board.SetProtocolDigit(kFirstExternalDigit);
  WriteReplyPacket(board);
  UploadAndCheck(board, {"sz", "-q", "OSTDEMO.REP"}, true);
  EXPECT_FALSE(fs::exists(board.drive / "DSZ.LOG"));
}

// A caller who hangs up in the middle of a built-in transfer ends the
// program with exit code 1; the work directory goes with it.
TEST(TransferEndToEnd, HangUpDuringAZmodemUploadEndsTheProgram) {
  TransferBoard board;
  board.SetProtocolDigit(kZmodemDigit);
  {
    std::ofstream big(board.caller / "OSTDEMO.REP", std::ios::binary);
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 64; ++i) big << chunk;
  }
  DoorRun run(board.Run());
  ToMenu(run);
  run.Send("U");
  ASSERT_TRUE(run.WaitForTranscript("Start your upload NOW!")) << run.ScreenDump();
  // The caller's program is cut off a moment into the file, then the line.
  (void)run.RunCallerProgram({"timeout", "-s", "KILL", "0.5", "sz", "-q", "OSTDEMO.REP"},
                             board.caller.Path());
  run.HangUp();
  EXPECT_EQ(run.Wait(30000), 1) << run.ConsoleOut();
  EXPECT_NE(run.ConsoleOut().find("Carrier Lost..."), std::string::npos) << run.ConsoleOut();
  for (const auto& entry : fs::directory_iterator(board.drive.Path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("000")) << entry.path();
  }
}

// Esc on the sysop's keyboard stops a built-in transfer: the caller's
// program is cancelled and the upload reports the failure.
TEST(TransferEndToEnd, SysopEscStopsABuiltInTransfer) {
  TransferBoard board;
  board.SetProtocolDigit(kZmodemDigit);
  WriteReplyPacket(board);
  const std::size_t headers = board.HeaderCount();
  DoorRun run(board.Run());
  ToMenu(run);
  run.Send("U");
  ASSERT_TRUE(run.WaitForTranscript("Start your upload NOW!")) << run.ScreenDump();
  // A lone ESC is told from the start of a key sequence by the pause after
  // it: the caller's program starts once that pause is over.
  run.SendLocal("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The door has cancelled before the caller's program began: it finds
  // nobody to send to (a packet this small would be through in a moment),
  // and what the door says meanwhile ("Transfer aborted!", "<Press
  // Enter>") is read by it, not shown.
  EXPECT_NE(run.RunCallerProgram({"timeout", "3", "sz", "-q", "OSTDEMO.REP"},
                                 board.caller.Path()),
            0);
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2)) << run.ScreenDump();
  run.Send("Q");
  EXPECT_EQ(run.Wait(), 0) << run.ConsoleOut();
  EXPECT_EQ(board.HeaderCount(), headers);
}

}  // namespace
}  // namespace ostrel
