// End-to-end reply uploads through the real door: a local logon on a
// terminal of its own (tmux) with reply packets made by zip in the local
// mail directory (sound, empty, damaged, missing, another board's), two
// doors importing into one base at once, and a remote caller whose upload
// fails or brings a packet with lrzsz's sx.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "formats/door_config.hpp"
#include "formats/exit_info.hpp"
#include "formats/msg_consistency.hpp"
#include "formats/msg_records.hpp"
#include "tests/door/door_run.hpp"
#include "tests/door/reply_packets.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tests/platform/tmux_session.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::ReplySpec;
using test::TempDir;

constexpr const char* kPrompt = "Ostrel Command?";

// A demo board whose caller is known to the door; the sysop's packets go
// to C:\QWK\.
struct ReplyBoard {
  explicit ReplyBoard(bool remote) {
    DemoBoardOptions options;
    options.local = !remote;
    options.baud = remote ? 2400 : 0;
    options.known_caller = true;
    demo = BuildDemoBoard(drive.Path(), options);
  }
  [[nodiscard]] std::string LocalPacket() const { return drive / "QWK/OSTDEMO.REP"; }
  [[nodiscard]] std::uint16_t MsgsPosted() const {
    ExitInfo info;
    const std::string bytes = test::ReadFile(drive / "RA/NODE1/EXITINFO.BBS");
    std::copy_n(bytes.begin(), ExitInfo::kSize, info.bytes.begin());
    return info.MsgsPosted();
  }
  // Messages in the base: records of MSGHDR.BBS.
  [[nodiscard]] std::size_t HeaderCount() const {
    return fs::file_size(drive / "RA/MSGBASE/MSGHDR.BBS") / MsgHdrRecord::kSize;
  }
  // The work directories on drive C: ("000nnnnn.nnn").
  [[nodiscard]] std::size_t WorkDirs() const {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(drive.Path())) {
      if (entry.is_directory() && entry.path().filename().string().starts_with("000")) ++n;
    }
    return n;
  }

  TempDir drive;
  TempDir cwd;
  DemoBoard demo;
};

// The door in a local logon on a tmux terminal, through the welcome screen
// to the menu.
class LocalDoor {
 public:
  // `pauses`: whether the door's pauses take their real time (a message
  // that the menu's screen clear follows at once is seen only during them).
  // `config`: another configuration file than the board's.
  explicit LocalDoor(const ReplyBoard& board, bool pauses = false, std::string config = "") {
    std::map<std::string, std::string> env(board.demo.env.begin(), board.demo.env.end());
    env["OSTREL_PAUSE_SCALE"] = pauses ? "1" : "0";
    if (config.empty()) config = board.demo.config_path;
    // Each door in a working directory of its own (its run script is there).
    tmux_.emplace(test::DoorProgramPath(), std::vector<std::string>{config}, cwd_.Path(), env);
  }
  [[nodiscard]] const test::TmuxSession& Tmux() const { return *tmux_; }
  void ToMenu() const {
    ASSERT_TRUE(tmux_->WaitFor("<Press Enter>")) << tmux_->Screen();
    tmux_->Send("Enter");
    ASSERT_TRUE(tmux_->WaitFor(kPrompt)) << tmux_->Screen();
  }
  void Quit() const {
    tmux_->Type("Q");
    EXPECT_EQ(tmux_->WaitExit(), std::optional<int>(0)) << tmux_->Screen();
  }

 private:
  TempDir cwd_;
  std::optional<test::TmuxSession> tmux_;
};

// Rows of the screen in order: each of `texts` on a row at or below the
// previous one.
bool ShowsInOrder(const std::string& screen, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& t : texts) {
    at = screen.find(t, at);
    if (at == std::string::npos) return false;
    at += t.size();
  }
  return true;
}

struct UploadCase {
  const char* name;
  // What the local mail directory holds: entries of the .REP (none: no
  // packet at all).
  std::optional<std::vector<std::pair<std::string, std::string>>> packet;
  std::vector<std::string> shown;  // in order, ending before the wait for Enter
  bool press_enter;                // the report ends with "<Press Enter>"
  bool packet_stays;               // the packet is still in the local mail directory
  int posted;                      // replies in the message base afterwards
};

TEST(ReplyUpload, LocalLogonPackets) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const ReplySpec hello{.to = "ALL", .subject = "Hello there", .conference = 1,
                        .lines = {"First reply."}};
  const ReplySpec second{.to = "SYSOP", .subject = "Second", .conference = 1,
                         .lines = {"Second reply."}};
  ReplySpec zero = second;
  zero.block_count_text = "0";
  ReplySpec past = second;
  past.block_count_text = "77";
  const std::vector<UploadCase> cases = {
      {"no packet",
       std::nullopt,
       {"Transfer successful!", "Processing your reply packet...",
        "OSTDEMO.REP not found! Aborting reply processing..."},
       false,
       false,
       0},
      {"two replies",
       std::vector<std::pair<std::string, std::string>>{
           {"OSTDEMO.MSG", test::ReplyFile({hello, second}, "OSTDEMO")}},
       {"Processing your reply packet...", "Posting message #", "Posting message #",
        "2 normal messages were received."},
       true,
       false,
       2},
      {"a replies file of one block",
       std::vector<std::pair<std::string, std::string>>{
           {"OSTDEMO.MSG", test::ReplyFile({}, "OSTDEMO")}},
       {"Processing your reply packet...", "NO MESSAGES RECEIVED!"},
       true,
       false,
       0},
      {"a packet made for another board",
       std::vector<std::pair<std::string, std::string>>{
           {"OTHERBBS.MSG", test::ReplyFile({hello}, "OTHERBBS")}},
       {"ERROR: ", "OSTDEMO.MSG was not found!", "OTHERBBS.MSG was found instead.",
        "Processing aborted..."},
       false,
       true,
       0},
      {"BlockCount 0 in the second reply",
       std::vector<std::pair<std::string, std::string>>{
           {"OSTDEMO.MSG", test::ReplyFile({hello, zero, hello}, "OSTDEMO")}},
       {"Posting message #", "Your reply packet is damaged at block 4!",
        "The replies from there on were not imported.", "1 normal messages were received."},
       true,
       false,
       1},
      {"text past the end of the file",
       std::vector<std::pair<std::string, std::string>>{
           {"OSTDEMO.MSG", test::ReplyFile({hello, past}, "OSTDEMO")}},
       {"Your reply packet is damaged at block 4!", "1 normal messages were received."},
       true,
       false,
       1},
  };
  for (const UploadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyBoard board(false);
    if (c.packet) {
      ASSERT_TRUE(test::ZipFiles(board.LocalPacket(), *c.packet));
    }
    const std::uint16_t posted_before = board.MsgsPosted();
    const std::size_t headers_before = board.HeaderCount();
    LocalDoor door(board, !c.press_enter);
    door.ToMenu();
    const test::TmuxSession& t = door.Tmux();
    t.Type("U");
    ASSERT_TRUE(t.WaitFor(c.shown.back())) << t.Screen();
    EXPECT_TRUE(t.WaitFor("Ready to receive OSTDEMO.REP!")) << t.Screen();
    EXPECT_TRUE(ShowsInOrder(t.Screen(), c.shown)) << t.Screen();
    if (c.press_enter) {
      ASSERT_TRUE(t.WaitFor("<Press Enter>")) << t.Screen();
      t.Send("Enter");
    }
    ASSERT_TRUE(t.WaitFor(kPrompt)) << t.Screen();
    EXPECT_EQ(fs::exists(board.LocalPacket()), c.packet_stays);
    // The work directory is empty again after the command.
    for (const auto& entry : fs::directory_iterator(board.drive.Path())) {
      if (entry.path().filename().string().starts_with("000")) {
        EXPECT_TRUE(fs::is_empty(entry.path())) << entry.path();
      }
    }
    EXPECT_EQ(board.MsgsPosted(), posted_before + c.posted);
    EXPECT_EQ(board.HeaderCount(), headers_before + static_cast<std::size_t>(c.posted));
    door.Quit();
    EXPECT_EQ(board.WorkDirs(), 0u);
  }
}

// A remote caller's upload whose transfer fails: "Transfer aborted!", the
// wait for Enter, and back to the menu with the caller's pointers as they
// were.
TEST(ReplyUpload, RemoteTransferFailure) {
  ReplyBoard board(true);
  const std::string lastread = test::ReadFile(board.drive / "RA/MSGBASE/LASTREAD.BBS");
  test::DoorRunOptions options;
  options.args = {board.demo.config_path};
  options.cwd = board.cwd.Path();
  options.env = {board.demo.env.begin(), board.demo.env.end()};
  test::DoorRun run(options);
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 1)) << run.ScreenDump();
  run.Send("U");
  ASSERT_TRUE(run.WaitForScreen("Ready to receive OSTDEMO.REP!")) << run.ScreenDump();
  // The caller's program gives up once the door's receiver asks for the
  // first block: five cancels end any receiving protocol.
  ASSERT_TRUE(run.WaitForScreen("Start your upload NOW!")) << run.ScreenDump();
  const std::size_t asked = run.TranscriptCount("C");
  ASSERT_TRUE(run.WaitForTranscriptCount("C", asked + 1, 30000)) << run.ScreenDump();
  run.Send("\x18\x18\x18\x18\x18");
  ASSERT_TRUE(run.WaitForScreen("Transfer aborted!", 60000)) << run.ScreenDump();
  EXPECT_NE(run.Transcript().find("\aTransfer aborted!"), std::string::npos);
  EXPECT_EQ(run.Transcript().find("Processing your reply packet..."), std::string::npos);
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2)) << run.ScreenDump();
  EXPECT_EQ(test::ReadFile(board.drive / "RA/MSGBASE/LASTREAD.BBS"), lastread);
  run.Send("Q");
  EXPECT_EQ(run.Wait(), 0) << run.ConsoleOut();
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

// Two doors on one board take in reply packets at the same time, each from
// its own local mail directory: afterwards every reply is in the base
// exactly once, under a number of its own, and the base is sound.
TEST(ReplyUpload, TwoDoorsImportIntoOneBaseAtOnce) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  constexpr int kReplies = 150;
  ReplyBoard board(false);
  // The second door's configuration: the same, with packets in C:\QWK2\.
  const std::string second_config = board.drive / "OSTREL/OSTREL2.CFG";
  {
    DoorConfig config;
    const std::string bytes = test::ReadFile(board.demo.config_path);
    ASSERT_GE(bytes.size(), DoorConfig::kSize);
    std::copy_n(bytes.begin(), DoorConfig::kSize, config.bytes.begin());
    config.SetLocalMailPath("C:\\QWK2\\");
    test::MakeFile(second_config,
                   std::string(config.bytes.begin(), config.bytes.end()) + bytes.substr(DoorConfig::kSize));
    fs::create_directories(board.drive / "QWK2");
  }
  std::set<std::string> expected;
  for (const char* node : {"A", "B"}) {
    std::vector<ReplySpec> replies;
    for (int i = 1; i <= kReplies; ++i) {
      ReplySpec r;
      r.subject = fmt::format("Node {} reply {:03}", node, i);
      r.conference = static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 3);  // boards the caller may write
      r.lines = {fmt::format("Text of {}", r.subject), std::string(150, 'x')};
      expected.insert(r.subject);
      replies.push_back(r);
    }
    const std::string packet =
        std::string(node) == "A" ? board.LocalPacket() : board.drive / "QWK2/OSTDEMO.REP";
    ASSERT_TRUE(test::ZipFiles(packet, {{"OSTDEMO.MSG", test::ReplyFile(replies, "OSTDEMO")}}));
  }
  const std::size_t headers_before = board.HeaderCount();

  // Real pauses: the lock on the base waits for the other door between its
  // tries (a lock not had after its tries lets a write go ahead, which is
  // what pauses of no length would bring about at once).
  LocalDoor first(board, true);
  LocalDoor second(board, true, second_config);
  first.ToMenu();
  second.ToMenu();
  first.Tmux().Type("U");
  second.Tmux().Type("U");
  const std::string report = fmt::format("{} normal messages were received.", kReplies);
  ASSERT_TRUE(first.Tmux().WaitFor(report, 120)) << first.Tmux().Screen();
  ASSERT_TRUE(second.Tmux().WaitFor(report, 120)) << second.Tmux().Screen();
  first.Tmux().Send("Enter");
  second.Tmux().Send("Enter");
  ASSERT_TRUE(first.Tmux().WaitFor(kPrompt)) << first.Tmux().Screen();
  ASSERT_TRUE(second.Tmux().WaitFor(kPrompt)) << second.Tmux().Screen();
  first.Quit();
  second.Quit();

  const std::string base = board.drive / "RA/MSGBASE";
  EXPECT_EQ(CheckBaseConsistency(base), std::vector<std::string>{});
  const std::string headers = test::ReadFile(base + "/MSGHDR.BBS");
  ASSERT_EQ(headers.size() / MsgHdrRecord::kSize, headers_before + 2 * kReplies);
  std::multiset<std::string> found;
  std::set<std::int16_t> numbers;
  for (std::size_t i = headers_before; i < headers_before + 2 * kReplies; ++i) {
    MsgHdrRecord h;
    std::copy_n(headers.begin() + static_cast<std::ptrdiff_t>(i * MsgHdrRecord::kSize),
                MsgHdrRecord::kSize, h.bytes.begin());
    found.insert(h.Subject());
    EXPECT_TRUE(numbers.insert(h.MsgNum()).second) << h.MsgNum();
  }
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
  EXPECT_EQ(found.size(), expected.size());
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

// A remote caller's upload with lrzsz's sx (the demo caller's protocol is
// Xmodem): the packet arrives in the work directory and its replies are
// posted. A packet the sysop left in the local mail directory is neither
// taken nor deleted.
TEST(ReplyUpload, RemoteUploadWithXmodem) {
  if (std::system("command -v sx >/dev/null 2>&1") != 0) GTEST_SKIP() << "lrzsz is not installed";
  ReplyBoard board(true);
  const ReplySpec remote{.subject = "From the caller", .conference = 1, .lines = {"Uploaded."}};
  const ReplySpec local{.subject = "From the sysop", .conference = 1, .lines = {"Local."}};
  TempDir staging;
  ASSERT_TRUE(test::ZipFiles(staging / "OSTDEMO.REP",
                             {{"OSTDEMO.MSG", test::ReplyFile({remote, remote}, "OSTDEMO")}}));
  ASSERT_TRUE(test::ZipFiles(board.LocalPacket(),
                             {{"OSTDEMO.MSG", test::ReplyFile({local}, "OSTDEMO")}}));
  const std::string local_packet = test::ReadFile(board.LocalPacket());
  const std::size_t headers_before = board.HeaderCount();

  test::DoorRunOptions options;
  options.args = {board.demo.config_path};
  options.cwd = board.cwd.Path();
  options.env = {board.demo.env.begin(), board.demo.env.end()};
  test::DoorRun run(options);
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 1)) << run.ScreenDump();
  run.Send("U");
  ASSERT_TRUE(run.WaitForScreen("Start your upload NOW!")) << run.ScreenDump();
  // sx on the caller's end of the line until it is done.
  const pid_t sender = ::fork();
  if (sender == 0) {
    ::dup2(run.CallerFd(), STDIN_FILENO);
    ::dup2(run.CallerFd(), STDOUT_FILENO);
    if (::chdir(staging.Path().c_str()) != 0) ::_exit(126);
    ::execlp("sx", "sx", "-q", "OSTDEMO.REP", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(sender, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(sender, &status, 0), sender);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(run.WaitForScreen("2 normal messages were received.", 30000)) << run.ScreenDump();
  EXPECT_NE(run.Transcript().find("Transfer successful!"), std::string::npos);
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForTranscriptCount(kPrompt, 2)) << run.ScreenDump();
  run.Send("Q");
  EXPECT_EQ(run.Wait(), 0) << run.ConsoleOut();

  EXPECT_EQ(board.HeaderCount(), headers_before + 2);
  EXPECT_EQ(test::ReadFile(board.LocalPacket()), local_packet);
  EXPECT_EQ(board.WorkDirs(), 0u);
}

}  // namespace
}  // namespace ostrel
