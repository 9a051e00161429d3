// The built editor, run for real: its start-up lines on pipes, and paging,
// deletion and the board selection flow on a terminal (tmux) with keys sent
// one by one, checking what the window shows and the bytes of OSUSER.DAT.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/platform/run_command.hpp"
#include "tests/platform/tmux_session.hpp"
#include "tests/useredit/editor_fixture.hpp"

namespace ostrel {
namespace {

using test::EditorBoard;
using test::SampleUsers;
using test::ShellQuote;
using test::TmuxSession;

const std::string kConfigArg = "C:\\OSTREL\\OSTREL.CFG";
const std::string kEditorProgram = std::string(OSTREL_BINARY_DIR) + "/useredit/ostusred";

// Runs the editor in `cwd` with standard input from /dev/null and standard
// output and errors on a pipe; at most 20 seconds.
test::CommandOutput RunEditorOnPipes(const std::vector<std::string>& args, const std::string& cwd,
                                     const std::map<std::string, std::string>& env) {
  std::string command = "cd " + ShellQuote(cwd) + " && ";
  for (const auto& [name, value] : env) command += name + "=" + ShellQuote(value) + " ";
  command += "timeout 20 " + ShellQuote(kEditorProgram);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  return test::RunCommand(command + " </dev/null 2>&1");
}

// The editor on a terminal of its own, in a UTF-8 locale.
TmuxSession EditorOnTerminal(const std::vector<std::string>& args, const std::string& cwd,
                             std::map<std::string, std::string> env) {
  env["LANG"] = "C.UTF-8";
  env["LC_ALL"] = "C.UTF-8";
  return TmuxSession(kEditorProgram, args, cwd, env);
}

TEST(OstusredProgram, StartUpLinesAndExitCodes) {
  EditorBoard board;
  std::map<std::string, std::string> env = board.Env();
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, "\aYou must pass the name of your OSTREL.CFG file on the command line!\n"},
      {{"c:\\nothere.cfg"}, "\aC:\\NOTHERE.CFG not found!\n"},
      // MESSAGES.RA is found, OSUSER.DAT does not exist.
      {{kConfigArg, "C:\\RA\\MESSAGES.RA"}, "Can't open C:\\OSTREL\\OSUSER.DAT!\n"},
  };
  for (const Case& c : cases) {
    test::CommandOutput run = RunEditorOnPipes(c.args, board.Root(), env);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.text, c.out);
  }
  EXPECT_FALSE(std::filesystem::exists(board.UserFile()));

  // Without a terminal no key can come: the MESSAGES.RA notice and the main
  // screen end at once instead of waiting for ever, and the shown record is
  // written back unchanged.
  board.WriteUsers(SampleUsers(2));
  test::ByteVec before = board.UserBytes();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kConfigArg, "C:\\NONE\\MESSAGES.RA"},
        std::vector<std::string>{kConfigArg, "C:\\RA\\MESSAGES.RA"}}) {
    test::CommandOutput run = RunEditorOnPipes(args, board.Root(), env);
    EXPECT_EQ(run.exit_code, 0) << args[1];
    EXPECT_EQ(run.text, "") << args[1];
  }
  EXPECT_EQ(board.UserBytes(), before);
}

class OstusredOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(OstusredOnTerminal, PagingWrapsAroundAndDeletionCompactsTheFile) {
  EditorBoard board;
  std::vector<DoorUser> users = SampleUsers(5);
  board.WriteUsers(users);
  TmuxSession s = EditorOnTerminal({kConfigArg, "C:\\RA\\MESSAGES.RA"}, board.Root(), board.Env());
  ASSERT_TRUE(s.WaitFor("User 0001 of 0005")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("User 1")) << s.Screen();
  EXPECT_NE(s.Screen().find("PgUp=Previous User   PgDn=Next User   Alt-D=Delete User"),
            std::string::npos);

  struct Step {
    const char* key;
    const char* counter;
  } steps[] = {
      {"PageUp", "User 0005 of 0005"},    // from the first to the last
      {"PageDown", "User 0001 of 0005"},  // from the last to the first
      {"PageDown", "User 0002 of 0005"},
      {"PageDown", "User 0003 of 0005"},
      {"M-d", "User 0003 of 0004"},       // record 3 of 5 deleted, the old 4th shown
      {"PageUp", "User 0002 of 0004"},
      {"PageUp", "User 0001 of 0004"},
      {"PageUp", "User 0004 of 0004"},
      {"M-d", "User 0003 of 0003"},       // the last deleted, the one before it shown
  };
  for (const Step& step : steps) {
    s.Send(step.key);
    ASSERT_TRUE(s.WaitFor(step.counter)) << step.key << " -> " << step.counter << "\n"
                                         << s.Screen();
  }
  EXPECT_TRUE(s.WaitFor("User 4")) << s.Screen();
  s.Send("Escape");
  EXPECT_EQ(s.WaitExit(), 0) << s.Screen();
  EXPECT_EQ(board.UserBytes(), test::Concat({users[0], users[1], users[3]}));
  EXPECT_FALSE(std::filesystem::exists(board.Root() + "/OSTREL/OSU.TMP"));
}

TEST_F(OstusredOnTerminal, BoardSelectionAndFieldEditsReachTheRecord) {
  EditorBoard board;
  std::vector<DoorUser> users = SampleUsers(2);
  for (int b = 1; b <= kMaxBoards; ++b) users[0].SetScanMode(b, ScanMode::kNotSelected);
  users[0].SetOwnMail(3, false);
  board.WriteUsers(users);
  TmuxSession s = EditorOnTerminal({kConfigArg}, board.Root(),  // MESSAGES.RA through RA
                                   {{"OSTREL_DRIVE_C", board.Root()}, {"RA", "C:\\RA"}});
  ASSERT_TRUE(s.WaitFor("User 0001 of 0002")) << s.Screen();

  s.Send("Tab");  // to "Include New Bulletins?"
  s.Type("n");
  s.Send("Up");   // back to the name, then up to "Board Selections"
  s.Send("Up");
  s.Send("Enter");
  ASSERT_TRUE(s.WaitFor("Pick Board")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("Board 3"));
  s.Send("Down");
  s.Send("Down");
  s.Send("Enter");
  ASSERT_TRUE(s.WaitFor("Board Selection Options")) << s.Screen();
  s.Send("Tab");    // "Mail To All"
  s.Send("Space");
  s.Send("Tab");    // leaving it stores, and "Mail To You" is marked too
  s.Send("Tab");
  s.Send("Space");  // "Mail From You"
  s.Send("Up");
  ASSERT_TRUE(s.WaitFor("Mail To You \u25A0")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("Mail From You \u25A0")) << s.Screen();
  // Each ESC waits for the window before it to go, so that two never
  // arrive together (ESC ESC is not two Escape keys).
  s.Send("Escape");
  ASSERT_TRUE(s.WaitGone("Board Selection Options")) << s.Screen();
  s.Send("Escape");  // the pick list
  ASSERT_TRUE(s.WaitGone("Pick Board")) << s.Screen();
  s.Send("Escape");  // the editor
  ASSERT_EQ(s.WaitExit(), 0) << s.Screen();

  users[0].SetIncludeBulletins(false);
  users[0].SetScanMode(3, ScanMode::kPersonalAndAll);
  users[0].SetOwnMail(3, true);
  EXPECT_EQ(board.UserBytes(), test::Concat(users));
}

}  // namespace
}  // namespace ostrel
