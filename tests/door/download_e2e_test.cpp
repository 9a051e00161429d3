// End-to-end runs of the packet download (menu keys D and E) through the
// real door on demo boards.
//
// Local logons run on a terminal of their own (tmux), where the sysop's
// screen can be read; their packets are unpacked with the archiver that
// made them and checked file by file. Remote calls run on a pty; their
// caller has chosen no protocol, so the transfer fails and takes the abort
// path, except where lrzsz's rz at the caller's end takes the packet (and
// a flagged file) from sz, run as the caller's external protocol.
// Received marks and pointers are checked on the message base's own bytes:
// an abandoned packet leaves MSGHDR.BBS and LASTREAD.BBS exactly as they
// were.
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/config_ra.hpp"
#include "formats/door_config.hpp"
#include "formats/door_user.hpp"
#include "formats/exit_info.hpp"
#include "tests/door/door_run.hpp"
#include "tests/platform/run_command.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tests/platform/tmux_session.hpp"
#include "tools/demo_board.hpp"

extern char** environ;

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::DoorRun;
using test::DoorRunOptions;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::TmuxSession;

constexpr std::string_view kPrompt = "Ostrel Command? ";
// The terminal's text ends at the last character, without trailing blanks.
constexpr std::string_view kChoice = "bort Transfer:";
constexpr std::string_view kPointerQuestion = "Do you want your last-read pointer updated (Y/n)?";
constexpr std::string_view kLocalPrompt = "Ostrel Command?";

int Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// One message of a packet's MESSAGES.DAT.
struct PacketMessage {
  int number = 0;
  int conference = 0;
};

std::vector<PacketMessage> PacketMessages(const std::string& messages_dat) {
  std::vector<PacketMessage> out;
  std::size_t block = 1;  // block 0 is the producer block
  while ((block + 1) * 128 <= messages_dat.size()) {
    const std::string header = messages_dat.substr(block * 128, 128);
    PacketMessage m;
    m.number = std::atoi(header.substr(1, 7).c_str());
    m.conference = static_cast<std::uint8_t>(header[123]);
    out.push_back(m);
    const int blocks = std::atoi(header.substr(116, 6).c_str());
    if (blocks < 1) break;
    block += static_cast<std::size_t>(blocks);
  }
  return out;
}

// A demo board for one download test, with a working directory of its own
// for the program.
struct DownloadBoard {
  explicit DownloadBoard(bool remote, bool known_caller = true) : remote_call(remote) {
    DemoBoardOptions options;
    options.local = !remote;
    options.baud = remote ? 2400 : 0;
    options.known_caller = known_caller;
    demo = BuildDemoBoard(drive.Path(), options);
    // The demo's mail to the caller lies in boards 4, 8 and 12. Protocol
    // slot 9 holds no protocol, so a remote transfer fails at once unless
    // a test chooses one.
    if (known_caller) {
      EditCaller([](DoorUser& user) {
        for (int b : {4, 8, 12}) user.SetScanMode(b, ScanMode::kPersonalOnly);
        user.SetProtocol('9');
      });
    }
    before_headers = Headers();
    before_pointers = Pointers();
  }

  [[nodiscard]] std::string operator/(const std::string& rel) const { return drive / rel; }
  [[nodiscard]] std::string Headers() const { return ReadFile(drive / "RA/MSGBASE/MSGHDR.BBS"); }
  [[nodiscard]] std::string Pointers() const {
    return ReadFile(drive / "RA/MSGBASE/LASTREAD.BBS");
  }
  [[nodiscard]] std::string ExitInfoBytes() const {
    return ReadFile(drive / "RA/NODE1/EXITINFO.BBS");
  }
  [[nodiscard]] std::string Log() const { return ReadFile(drive / "RA/RA.LOG"); }
  [[nodiscard]] std::string Packet() const { return drive / "QWK/OSTDEMO.QWK"; }

  // The caller's 200 pointers in LASTREAD.BBS.
  [[nodiscard]] int PointerOf(const std::string& lastread, int board) const {
    return Word(lastread, 400 * kDemoCallerUserRecord + 2 * static_cast<std::size_t>(board - 1));
  }

  void EditConfig(const std::function<void(DoorConfig&)>& edit) const {
    const std::string path = drive / "OSTREL/OSTREL.CFG";
    DoorConfig config;
    const std::string bytes = ReadFile(path);
    std::memcpy(config.bytes.data(), bytes.data(), DoorConfig::kSize);
    edit(config);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(config.bytes.data()), DoorConfig::kSize);
  }
  void EditCaller(const std::function<void(DoorUser&)>& edit) const {
    const std::string path = drive / "OSTREL/OSUSER.DAT";
    DoorUser user;
    const std::string bytes = ReadFile(path);
    std::memcpy(user.bytes.data(), bytes.data(), DoorUser::kSize);
    edit(user);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(user.bytes.data()), DoorUser::kSize);
  }
  void SetShortLogStyle() const {
    const std::string path = drive / "RA/CONFIG.RA";
    std::string bytes = ReadFile(path);
    bytes[ConfigRa::kLogStyle] = 1;
    std::ofstream(path, std::ios::binary) << bytes;
  }

  [[nodiscard]] DoorRunOptions Run() const {
    DoorRunOptions run;
    run.remote = remote_call;
    run.args = {demo.config_path};
    run.cwd = cwd.Path();
    run.env = {demo.env.begin(), demo.env.end()};
    return run;
  }

  // The door in a terminal of its own: the sysop's screen of a local logon.
  [[nodiscard]] std::unique_ptr<TmuxSession> Local() const {
    std::map<std::string, std::string> env(demo.env.begin(), demo.env.end());
    env["OSTREL_PAUSE_SCALE"] = "0";
    return std::make_unique<TmuxSession>(test::DoorProgramPath(),
                                         std::vector<std::string>{demo.config_path}, cwd.Path(),
                                         env);
  }

  // The work directories on drive C: that still hold files.
  [[nodiscard]] std::vector<std::string> WorkFiles() const {
    static const std::regex kName("[0-9]{8}\\.[0-9]{3}");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(drive.Path())) {
      if (!entry.is_directory() || !std::regex_match(entry.path().filename().string(), kName)) {
        continue;
      }
      for (const auto& file : fs::directory_iterator(entry.path())) {
        files.push_back(file.path().filename().string());
      }
    }
    return files;
  }

  bool remote_call;
  TempDir drive;
  TempDir cwd;
  DemoBoard demo;
  std::string before_headers;
  std::string before_pointers;
};

// Unpacks `archive` into a new directory with the archiver of `method`.
std::string Unpack(const std::string& archive, int method, const TempDir& into) {
  const std::string dir = into.Path();
  const char* command = method == 1   ? "unzip -qq -o "
                        : method == 2 ? "lha -xqf "
                                      : "arj e -y ";
  const test::CommandOutput out =
      RunCommand("cd " + ShellQuote(dir) + " && " + command + ShellQuote(archive) + " >/dev/null 2>&1");
  EXPECT_EQ(out.exit_code, 0) << command;
  return dir;
}

// ---- Local logon ------------------------------------------------------------

// Runs a local logon through a D (or E) command up to the pointer question.
struct LocalDownload {
  explicit LocalDownload(const DownloadBoard& board, const std::string& keys_before = "")
      : tmux(board.Local()) {
    EXPECT_TRUE(tmux->Started());
    EXPECT_TRUE(tmux->WaitFor("<Press Enter>")) << tmux->Screen();
    tmux->Send("Enter");
    EXPECT_TRUE(tmux->WaitFor(std::string(kLocalPrompt))) << tmux->Screen();
    for (char key : keys_before) tmux->Type(std::string(1, key));
  }
  std::unique_ptr<TmuxSession> tmux;
};

TEST(LocalDownloadTest, PacketMovedToLocalMailPathWithEveryFileAndPointersCommitted) {
  DownloadBoard board(false);
  {
    LocalDownload run(board, "D");
    ASSERT_TRUE(run.tmux->WaitFor(std::string(kChoice))) << run.tmux->Screen();
    run.tmux->Type("C");
    ASSERT_TRUE(run.tmux->WaitFor(std::string(kPointerQuestion), 30)) << run.tmux->Screen();
    EXPECT_NE(run.tmux->Screen().find("OSTDEMO.QWK moved to C:\\QWK\\"), std::string::npos)
        << run.tmux->Screen();
    EXPECT_NE(run.tmux->Screen().find("Protocol: Local"), std::string::npos);
    run.tmux->Type("Y");
    ASSERT_TRUE(run.tmux->WaitFor(std::string(kLocalPrompt))) << run.tmux->Screen();
    EXPECT_TRUE(board.WorkFiles().empty());
    run.tmux->Type("G");
    ASSERT_EQ(run.tmux->WaitExit(), 0);
  }

  ASSERT_TRUE(fs::exists(board.Packet()));
  TempDir unpacked;
  const std::string dir = Unpack(board.Packet(), 1, unpacked);
  const std::string messages = ReadFile(dir + "/MESSAGES.DAT");
  const std::vector<PacketMessage> taken = PacketMessages(messages);
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(messages.substr(0, 22), "Produced by Ostrel 3.2");

  // The ANSI caller's screens, the board's DOOR.ID, both new bulletins.
  EXPECT_EQ(ReadFile(dir + "/DOOR.ID"), ReadFile(board / "RA/DOOR.ID"));
  EXPECT_EQ(ReadFile(dir + "/WELCOMEG"), ReadFile(board / "RA/TEXT/WELCOME.ANS"));
  EXPECT_EQ(ReadFile(dir + "/NEWSG"), ReadFile(board / "RA/TEXT/NEWS.ANS"));
  EXPECT_EQ(ReadFile(dir + "/SCRIPT0G"), ReadFile(board / "RA/TEXT/GOODBYE.ANS"));
  EXPECT_EQ(ReadFile(dir + "/BLT-1.1"), ReadFile(board / "RA/TEXT/BULLET1.ANS"));
  EXPECT_EQ(ReadFile(dir + "/BLT-1.2"), ReadFile(board / "RA/TEXT/BULLET2.ANS"));
  EXPECT_FALSE(fs::exists(dir + "/WELCOME"));
  // The demo board's areas have files from this week.
  EXPECT_NE(ReadFile(dir + "/NEWFILES.DAT"), "");

  // CONTROL.DAT: the board count and conference list by the access rule.
  const std::string control = ReadFile(dir + "/CONTROL.DAT");
  EXPECT_NE(control.find("\r\n00000,OSTDEMO\r\n"), std::string::npos) << control;
  EXPECT_NE(control.find("\r\nQMENU\r\n0\r\n0\r\n" + std::to_string(board.demo.named_boards.size()) +
                         "\r\n0\r\n*-Empty-*\r\n1\r\n"),
            std::string::npos)
      << control;
  EXPECT_NE(control.find("\r\nWELCOMEG\r\nNEWSG\r\nSCRIPT0G\r\n"), std::string::npos);

  // Every board's pointer is its last message in the packet; EXITINFO.BBS
  // has the last message taken as the highest read.
  const std::string pointers = board.Pointers();
  std::map<int, int> last_of_board;
  for (const PacketMessage& m : taken) last_of_board[m.conference] = m.number;
  for (int b = 1; b <= kMaxBoards; ++b) {
    const auto it = last_of_board.find(b);
    const int expected = it == last_of_board.end() ? board.PointerOf(board.before_pointers, b)
                                                   : it->second;
    EXPECT_EQ(board.PointerOf(pointers, b), expected) << "board " << b;
  }
  const std::string exit_info = board.ExitInfoBytes();
  EXPECT_EQ(Word(exit_info, ExitInfo::kHighMsgRead), taken.back().number);
  EXPECT_EQ(Word(exit_info, ExitInfo::kReadThroughMsg), taken.back().number);

  // The messages line only: nothing is sent in a local call, and a local
  // log-off writes no line.
  EXPECT_TRUE(std::regex_match(board.Log(),
                               std::regex("> [0-9]{2}-[A-Z][a-z]{2} [0-9:]{8} OSTREL " +
                                          std::to_string(taken.size()) + " messages downloaded\r\n")))
      << board.Log();
  // The caller's mail stays marked received.
  EXPECT_FALSE(board.Headers() == board.before_headers);
}

TEST(LocalDownloadTest, AnswerNKeepsThePacketAndTheMarksButNotThePointers) {
  DownloadBoard board(false);
  board.SetShortLogStyle();
  LocalDownload run(board, "D");
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kChoice))) << run.tmux->Screen();
  run.tmux->Send("Enter");  // Enter is C
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kPointerQuestion), 30)) << run.tmux->Screen();
  run.tmux->Type("n");
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kLocalPrompt))) << run.tmux->Screen();
  EXPECT_TRUE(fs::exists(board.Packet()));
  EXPECT_TRUE(board.Pointers() == board.before_pointers);
  EXPECT_FALSE(board.Headers() == board.before_headers);
  EXPECT_TRUE(std::regex_match(board.Log(),
                               std::regex("> [0-9:]{8}  [0-9]+ messages downloaded thru Ostrel\r\n")))
      << board.Log();
  run.tmux->Type("G");
  EXPECT_EQ(run.tmux->WaitExit(), 0);
}

TEST(LocalDownloadTest, LhaAndArjPacketsUnpackWithTheirOwnPrograms) {
  for (int method : {2, 3}) {
    SCOPED_TRACE(method);
    DownloadBoard board(false);
    board.EditCaller([method](DoorUser& user) { user.SetPacker(static_cast<char>('0' + method)); });
    {
      LocalDownload run(board, "D");
      ASSERT_TRUE(run.tmux->WaitFor(std::string(kChoice))) << run.tmux->Screen();
      run.tmux->Type("C");
      ASSERT_TRUE(run.tmux->WaitFor(std::string(kPointerQuestion), 30)) << run.tmux->Screen();
      run.tmux->Type("Y");
      ASSERT_TRUE(run.tmux->WaitFor(std::string(kLocalPrompt)));
      run.tmux->Type("G");
      ASSERT_EQ(run.tmux->WaitExit(), 0);
    }
    TempDir unpacked;
    const std::string dir = Unpack(board.Packet(), method, unpacked);
    EXPECT_FALSE(PacketMessages(ReadFile(dir + "/MESSAGES.DAT")).empty());
    EXPECT_EQ(ReadFile(dir + "/DOOR.ID"), ReadFile(board / "RA/DOOR.ID"));
    EXPECT_TRUE(fs::exists(dir + "/CONTROL.DAT"));
  }
}

TEST(LocalDownloadTest, ELogsOffAfterThePacket) {
  DownloadBoard board(false);
  LocalDownload run(board, "E");
  // No question about continuing: the packet is made at once.
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kPointerQuestion), 30)) << run.tmux->Screen();
  run.tmux->Type("Y");
  ASSERT_EQ(run.tmux->WaitExit(), 0) << run.tmux->Screen();
  EXPECT_TRUE(fs::exists(board.Packet()));
  EXPECT_FALSE(board.Pointers() == board.before_pointers);
}

TEST(LocalDownloadTest, MissingArchiverAbandonsThePacket) {
  DownloadBoard board(false);
  board.EditConfig([](DoorConfig& config) {
    PackerDef lha = config.Packer(2);
    lha.SetPackProgram("NOLHA.EXE");
    config.SetPacker(2, lha);
  });
  board.EditCaller([](DoorUser& user) { user.SetPacker('2'); });
  LocalDownload run(board, "D");
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kChoice))) << run.tmux->Screen();
  run.tmux->Type("C");
  ASSERT_TRUE(run.tmux->WaitFor("Transfer aborted!")) << run.tmux->Screen();
  EXPECT_NE(run.tmux->Screen().find("The packing program NOLHA.EXE was not found!"),
            std::string::npos)
      << run.tmux->Screen();
  ASSERT_TRUE(run.tmux->WaitFor("<Press Enter>"));
  EXPECT_TRUE(board.Headers() == board.before_headers);
  EXPECT_TRUE(board.Pointers() == board.before_pointers);
  EXPECT_FALSE(fs::exists(board.Packet()));
  EXPECT_TRUE(board.WorkFiles().empty());
  EXPECT_EQ(board.Log(), "");
  run.tmux->Send("Enter");
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kLocalPrompt)));
  run.tmux->Type("G");
  EXPECT_EQ(run.tmux->WaitExit(), 0);
}

TEST(LocalDownloadTest, PacketThatCannotBeMovedIsAbandoned) {
  DownloadBoard board(false);
  board.EditConfig([](DoorConfig& config) { config.SetLocalMailPath("C:\\NOSUCHDIR\\"); });
  LocalDownload run(board, "D");
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kChoice))) << run.tmux->Screen();
  run.tmux->Type("C");
  ASSERT_TRUE(run.tmux->WaitFor("OSTDEMO.QWK copy failed!", 30)) << run.tmux->Screen();
  EXPECT_NE(run.tmux->Screen().find("Unable to open destination file"), std::string::npos)
      << run.tmux->Screen();
  ASSERT_TRUE(run.tmux->WaitFor("<Press Enter>"));
  EXPECT_EQ(run.tmux->Screen().find(std::string(kPointerQuestion)), std::string::npos);
  EXPECT_TRUE(board.Headers() == board.before_headers);
  EXPECT_TRUE(board.Pointers() == board.before_pointers);
  EXPECT_TRUE(board.WorkFiles().empty());
  EXPECT_EQ(board.Log(), "");
  run.tmux->Send("Enter");
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kLocalPrompt)));
  run.tmux->Type("G");
  EXPECT_EQ(run.tmux->WaitExit(), 0);
}

TEST(LocalDownloadTest, LocalMailPathInTheCurrentDirectoryKeepsThePacketThere) {
  DownloadBoard board(false);
  board.EditConfig([](DoorConfig& config) { config.SetLocalMailPath(""); });
  LocalDownload run(board, "D");
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kChoice))) << run.tmux->Screen();
  run.tmux->Type("C");
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kPointerQuestion), 30)) << run.tmux->Screen();
  run.tmux->Type("Y");
  ASSERT_TRUE(run.tmux->WaitFor(std::string(kLocalPrompt)));
  run.tmux->Type("G");
  ASSERT_EQ(run.tmux->WaitExit(), 0);
  EXPECT_TRUE(fs::exists(board.cwd / "OSTDEMO.QWK"));
  EXPECT_TRUE(board.WorkFiles().empty());
}

// ---- Remote calls -----------------------------------------------------------

// A remote call up to the menu.
struct RemoteDownload {
  explicit RemoteDownload(const DownloadBoard& board) : run(board.Run()) {
    EXPECT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump();
    run.Send("\r");
    EXPECT_TRUE(run.WaitForScreen(kPrompt)) << run.ScreenDump();
  }
  DoorRun run;
};

TEST(RemoteDownloadTest, FailedTransferOrAbortPutsPointersAndMarksBack) {
  struct Case {
    const char* key;
    const char* shown;
    const char* then;  // what the caller types afterwards to get the menu back
  };
  for (const Case& c :
       {Case{"C", "\aTransfer aborted!", "\r"}, Case{"A", "Please wait...", ""}}) {
    SCOPED_TRACE(c.key);
    DownloadBoard board(true);
    RemoteDownload call(board);
    DoorRun& run = call.run;
    run.Send("D");
    ASSERT_TRUE(run.WaitForScreen(kChoice)) << run.ScreenDump();
    // The scan has marked the caller's mail received.
    ASSERT_FALSE(board.Headers() == board.before_headers);
    run.Send(c.key);
    ASSERT_TRUE(run.WaitForTranscript(c.shown)) << run.ScreenDump();
    run.Send(c.then);
    ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2)) << run.ScreenDump();
    EXPECT_TRUE(board.Headers() == board.before_headers);
    EXPECT_TRUE(board.Pointers() == board.before_pointers);
    EXPECT_TRUE(board.WorkFiles().empty());
    EXPECT_EQ(board.Log(), "");
    run.Send("G");
    EXPECT_EQ(run.Wait(), 0);
  }
}

TEST(RemoteDownloadTest, NoMailTodayLeavesEverythingAsItWas) {
  DownloadBoard board(true);
  // Every pointer of the caller past the end of the base: nothing is new.
  std::string pointers = board.before_pointers;
  std::fill_n(pointers.begin() + 400 * kDemoCallerUserRecord, 400, '\x7F');
  std::ofstream(board / "RA/MSGBASE/LASTREAD.BBS", std::ios::binary) << pointers;
  board.before_pointers = pointers;
  RemoteDownload call(board);
  call.run.Send("D");
  ASSERT_TRUE(call.run.WaitForScreen("No mail today Ann... ")) << call.run.ScreenDump();
  call.run.Send("\r");
  ASSERT_TRUE(call.run.WaitForTranscriptCount(kPrompt, 2));
  EXPECT_TRUE(board.Headers() == board.before_headers);
  EXPECT_TRUE(board.Pointers() == board.before_pointers);
  call.run.Send("G");
  EXPECT_EQ(call.run.Wait(), 0);
}

TEST(RemoteDownloadTest, NewCallerIsRemindedOfConferenceSelection) {
  DownloadBoard board(true, false);
  DoorRun run(board.Run());
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen(kPrompt)) << run.ScreenDump();
  run.Send("D");
  ASSERT_TRUE(run.WaitForScreen("Ann, you must configure your conference selections"))
      << run.ScreenDump();
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>"));
  EXPECT_TRUE(run.ScreenHas("before attempting a packet download."));
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2));
  EXPECT_EQ(run.Transcript().find("Preparing your mail packet"), std::string::npos);
  EXPECT_TRUE(board.Headers() == board.before_headers);
  run.Send("G");
  EXPECT_EQ(run.Wait(), 0);
}

TEST(RemoteDownloadTest, EAfterAFailedTransferCountsDownAndLogsOff) {
  DownloadBoard board(true);
  RemoteDownload call(board);
  call.run.Send("E");
  ASSERT_EQ(call.run.Wait(), 0) << call.run.ScreenDump();
  const std::string& sent = call.run.Transcript();
  EXPECT_EQ(sent.find("bort Transfer"), std::string::npos);
  EXPECT_NE(sent.find("Transfer aborted!"), std::string::npos);
  EXPECT_NE(sent.find("Logging you off in "), std::string::npos);
  EXPECT_NE(sent.find("Thanks for using Ostrel, Ann! Call again!"), std::string::npos);
  EXPECT_TRUE(board.Headers() == board.before_headers);
  EXPECT_TRUE(board.Pointers() == board.before_pointers);
  EXPECT_TRUE(std::regex_match(
      board.Log(), std::regex("> [0-9]{2}-[A-Z][a-z]{2} [0-9:]{8} OSTREL Caller Logged Off "
                              "Normally\r\n")))
      << board.Log();
}

TEST(RemoteDownloadTest, CarrierLostDuringTheDownloadTakesTheMarksBack) {
  // Hung up at the choice, and during the transfer (Xmodem, slot 0).
  for (bool in_transfer : {false, true}) {
    SCOPED_TRACE(in_transfer);
    DownloadBoard board(true);
    board.EditCaller([](DoorUser& user) { user.SetProtocol('0'); });
    RemoteDownload call(board);
    call.run.Send("D");
    ASSERT_TRUE(call.run.WaitForScreen(kChoice)) << call.run.ScreenDump();
    ASSERT_FALSE(board.Headers() == board.before_headers);
    if (in_transfer) {
      call.run.Send("C");
      ASSERT_TRUE(call.run.WaitForTranscript("Start your download NOW!")) << call.run.ScreenDump();
    }
    call.run.HangUp();
    ASSERT_GE(call.run.Wait(30000), 0);
    EXPECT_NE(call.run.ConsoleOut().find("Carrier Lost..."), std::string::npos)
        << call.run.ConsoleOut();
    EXPECT_TRUE(board.Headers() == board.before_headers);
    EXPECT_TRUE(board.Pointers() == board.before_pointers);
    EXPECT_TRUE(board.WorkFiles().empty());
  }
}

// A program at the caller's end of the line (lrzsz, as the caller's
// terminal would run it) until it ends; its exit code, -1 when it had to be
// killed.
int RunAtCallersEnd(std::vector<std::string> argv, int caller_fd, const std::string& dir) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, caller_fd, 0);
  ::posix_spawn_file_actions_adddup2(&actions, caller_fd, 1);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  // Generous: rz waits up to 30 s for the sender's closing "OO", which
  // the door's side may have flushed off the pty on its way out.
  for (int i = 0; i < 2400; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::usleep(50 * 1000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// From the welcome screen to the start of a download: one file (area 1's
// PKZ204G.EXE) is flagged to travel with the packet, then D and C.
void FlagOneFileAndStartDownload(DoorRun& run) {
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen(kPrompt)) << run.ScreenDump();
  run.Send("F");
  ASSERT_TRUE(run.WaitForTranscript("Enter to Quit")) << run.ScreenDump();
  run.Send("1\r");
  ASSERT_TRUE(run.WaitForTranscript("(F)lag (U)nflag? ")) << run.ScreenDump();
  run.Send("F");
  ASSERT_TRUE(run.WaitForTranscript("Enter File Name to Flag:")) << run.ScreenDump();
  run.Send("pkz204g.exe\r");
  ASSERT_TRUE(run.WaitForTranscriptCount("(F)lag (U)nflag? ", 2)) << run.ScreenDump();
  run.Send("n");
  ASSERT_TRUE(run.WaitForTranscriptCount("Enter to Quit", 2)) << run.ScreenDump();
  run.Send("0\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2)) << run.ScreenDump();
  run.Send("D");
  ASSERT_TRUE(run.WaitForScreen(kChoice)) << run.ScreenDump();
  run.Send("C");
  ASSERT_TRUE(run.WaitForTranscript("Start your download NOW!")) << run.ScreenDump();
}

// Where the flagged file lies on the board.
std::string FlaggedFilePath(const DownloadBoard& board) {
  std::string flagged;
  for (const auto& entry : fs::recursive_directory_iterator(board / "FILES")) {
    if (entry.path().filename().string() == "PKZ204G.EXE") flagged = entry.path().string();
  }
  return flagged;
}

TEST(RemoteDownloadTest, DeliveredPacketCommitsPointersAndLogsBothLines) {
  DownloadBoard board(true);
  // The caller's protocol is an external one: sz behind a DSZ-style
  // wrapper (the list file after "@"), with rz at the caller's end.
  TempDir bin;
  test::MakeFile(bin / "xfersz",
                 "#!/bin/sh\nlist=\"${2#@}\"\nexec sz -q \"$1\" $(cat \"$list\" 2>/dev/null)\n",
                 0755);
  board.EditConfig([](DoorConfig& config) {
    ProtocolDef sz;
    sz.SetName("Lrzsz");
    sz.SetProgram("XFERSZ");
    sz.SetSendCmd("#F");
    sz.SetReceiveCmd("rz");
    config.SetExtProtocol(1, sz);
  });
  board.EditCaller([](DoorUser& user) { user.SetProtocol('6'); });  // after the six built-ins
  DoorRunOptions options = board.Run();
  options.env["PATH"] = bin.Path() + ":/usr/local/bin:/usr/bin:/bin";
  DoorRun run(options);
  FlagOneFileAndStartDownload(run);
  TempDir received;
  ASSERT_EQ(RunAtCallersEnd({"rz", "-q", "-y"}, run.CallerFd(), received.Path()), 0);
  // What the door writes right after the transfer may still be read by
  // rz on its way out, so the outcome is read from the board's files: the
  // log lines come with the commit.
  for (int i = 0; i < 60 && board.Log().empty(); ++i) (void)run.WaitForTranscript("\x01", 500);
  ASSERT_FALSE(board.Log().empty()) << run.ScreenDump();
  run.Send("\r");  // "<Press Enter>"
  // Back at the menu (its third prompt): the commit and the clean-up are
  // done, so the board's files can be read without racing the door.
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 3, 30'000)) << run.ScreenDump();
  EXPECT_TRUE(board.WorkFiles().empty());

  // The packet as the caller got it.
  TempDir unpacked;
  const std::string dir = Unpack(received / "OSTDEMO.QWK", 1, unpacked);
  const std::vector<PacketMessage> taken = PacketMessages(ReadFile(dir + "/MESSAGES.DAT"));
  ASSERT_FALSE(taken.empty());

  // The flagged file came after it, and counts in EXITINFO.BBS.
  const std::string flagged = FlaggedFilePath(board);
  ASSERT_FALSE(flagged.empty());
  EXPECT_TRUE(ReadFile(received / "PKZ204G.EXE") == ReadFile(flagged));

  // Committed: pointers and EXITINFO.BBS; the marks stay; both log lines.
  const std::string pointers = board.Pointers();
  for (const PacketMessage& m : taken) EXPECT_GE(board.PointerOf(pointers, m.conference), m.number);
  const std::string exit_info = board.ExitInfoBytes();
  EXPECT_EQ(Word(exit_info, ExitInfo::kHighMsgRead), taken.back().number);
  EXPECT_EQ(Word(exit_info, ExitInfo::kReadThroughMsg), taken.back().number);
  EXPECT_EQ(Word(exit_info, ExitInfo::kDownloads), 7 + 1);
  EXPECT_EQ(Word(exit_info, ExitInfo::kDownloadKb),
            900 + static_cast<int>(fs::file_size(flagged) / 1024));
  const std::string marked = board.Headers();
  EXPECT_FALSE(marked == board.before_headers);
  EXPECT_TRUE(std::regex_match(
      board.Log(), std::regex("> [0-9]{2}-[A-Z][a-z]{2} [0-9:]{8} OSTREL " +
                              std::to_string(taken.size()) +
                              " messages downloaded\r\n> [0-9]{2}-[A-Z][a-z]{2} [0-9:]{8} OSTREL 1 "
                              "files downloaded\r\n")))
      << board.Log();

  // The next D finds nothing new, and its end leaves the delivered
  // packet's marks alone.
  run.Send("D");
  ASSERT_TRUE(run.WaitForScreen("No mail today Ann... ")) << run.ScreenDump();
  run.Send("\rG");
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_TRUE(board.Headers() == marked);
}


// A protocol program at the caller's end with a socket between it and the
// line, the way a terminal program relays a transfer: lrzsz sits on a
// socket and the bytes are pumped to and from the pty until it ends. Its
// exit code, -1 when it had to be killed.
int RunBridgedAtCallersEnd(std::vector<std::string> argv, int caller_fd, const std::string& dir) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  ::posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  ::posix_spawn_file_actions_addclose(&actions, pair[0]);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pair[1]);
  if (spawned != 0) {
    ::close(pair[0]);
    return -1;
  }
  // Copies what one side has to the other; false at its end.
  // Writes to the socket never raise SIGPIPE once the program has gone.
  const auto copy = [&](int from, int to) {
    char buffer[16384];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0) return false;
    for (ssize_t done = 0; done < n;) {
      const std::size_t left = static_cast<std::size_t>(n - done);
      const ssize_t w = to == pair[0] ? ::send(to, buffer + done, left, MSG_NOSIGNAL)
                                      : ::write(to, buffer + done, left);
      if (w <= 0) return false;
      done += w;
    }
    return true;
  };
  int exit_code = -1;
  bool ended = false;
  bool open_to_program = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // Once the program has closed its socket, only its end is waited for.
    pollfd fds[2] = {{open_to_program ? caller_fd : -1, POLLIN, 0}, {pair[0], POLLIN, 0}};
    if (::poll(fds, 2, 50) > 0) {
      if ((fds[0].revents & POLLIN) != 0 && !copy(caller_fd, pair[0])) open_to_program = false;
      if ((fds[1].revents & (POLLIN | POLLHUP)) != 0 && !copy(pair[0], caller_fd)) {
        // The program closed its end: what it wrote last is through.
      }
    }
    int status = 0;
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      // Its last words still on the socket go to the line.
      pollfd rest{pair[0], POLLIN, 0};
      while (::poll(&rest, 1, 100) > 0 && copy(pair[0], caller_fd)) {
      }
      break;
    }
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ::close(pair[0]);
  return exit_code;
}

// The packet and a flagged file by each built-in batch protocol, with
// lrzsz receiving at the caller's end: the files arrive whole and the
// download is committed.
TEST(RemoteDownloadTest, BuiltInZmodemAndYmodemDeliverThePacketAndAFlaggedFile) {
  struct Case {
    char digit;  // position in the demo board's offered list
    std::vector<std::string> receiver;
  };
  for (const Case& c : {Case{'5', {"rz", "-q", "-y"}}, Case{'3', {"rb", "-q", "-y"}}}) {
    SCOPED_TRACE(std::string(1, c.digit));
    DownloadBoard board(true);
    board.EditCaller([&](DoorUser& user) { user.SetProtocol(c.digit); });
    DoorRun run(board.Run());
    FlagOneFileAndStartDownload(run);
    TempDir received;
    EXPECT_EQ(RunBridgedAtCallersEnd(c.receiver, run.CallerFd(), received.Path()), 0)
        << run.ConsoleOut();
    for (int i = 0; i < 60 && board.Log().empty(); ++i) (void)run.WaitForTranscript("\x01", 500);
    ASSERT_FALSE(board.Log().empty()) << run.ScreenDump() << run.ConsoleOut();
    run.Send("\r");  // "<Press Enter>"
    ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 3, 30'000)) << run.ScreenDump();

    TempDir unpacked;
    const std::string dir = Unpack(received / "OSTDEMO.QWK", 1, unpacked);
    const std::vector<PacketMessage> taken = PacketMessages(ReadFile(dir + "/MESSAGES.DAT"));
    ASSERT_FALSE(taken.empty());
    const std::string flagged = FlaggedFilePath(board);
    ASSERT_FALSE(flagged.empty());
    EXPECT_TRUE(ReadFile(received / "PKZ204G.EXE") == ReadFile(flagged));
    const std::string pointers = board.Pointers();
    for (const PacketMessage& m : taken) {
      EXPECT_GE(board.PointerOf(pointers, m.conference), m.number);
    }
    EXPECT_EQ(Word(board.ExitInfoBytes(), ExitInfo::kDownloads), 7 + 1);
    run.Send("G");
    EXPECT_EQ(run.Wait(), 0);
  }
}

}  // namespace
}  // namespace ostrel
