// The ostconf program itself: its start-up failures run as a plain child
// process, and whole editing sessions run under tmux (a real terminal of
// 80 x 25) with keys sent to it and the screen read back from it.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/confedit/editor_harness.hpp"
#include "tests/platform/run_command.hpp"
#include "tests/platform/tmux_session.hpp"

namespace ostrel {
namespace {

using test::ByteVec;
using test::BytesOf;
using test::CommandOutput;
using test::RunCommand;
using test::TempDir;
using test::TmuxAvailable;
using test::ValidConfig;

// OSTREL_BINARY_DIR must be defined by the build; the editor is run from the build tree.
const std::string kProgram = std::string(OSTREL_BINARY_DIR) + "/confedit/ostconf";

// A board as the editor harness builds it (drive C:, RA=C:\RA, MESSAGES.RA
// and CONFIG.RA in C:\RA, zip on PATH), with the editor run on a terminal
// of its own once the test has put its files in place.
class TmuxEditor {
 public:
  // The board is built at once so that a test can change its files before Start runs the editor.
  TmuxEditor() { test::MakeEditorBoard(dir_); }

  [[nodiscard]] const TempDir& Dir() const { return dir_; }
  // The editor runs with the board root as its working directory and is given the relative name
  // "OSTREL.CFG", so the file it edits is this one.
  [[nodiscard]] std::string ConfigPath() const { return dir_ / "OSTREL.CFG"; }

  // Must be called after the test's files are in place and before Session, which dereferences the
  // session without checking that it exists. Drive C: maps to the board's "c" directory, and the
  // board's bin comes first on PATH so that zip is found there.
  void Start() {
    const std::map<std::string, std::string> env = {
        {"OSTREL_DRIVE_C", dir_ / "c"},
        {"RA", "C:\\RA"},
        {"PATH", (dir_ / "bin") + ":/usr/bin:/bin"},
    };
    session_.emplace(kProgram, std::vector<std::string>{"OSTREL.CFG"}, dir_.Path(), env);
    ASSERT_TRUE(session_->Started());
  }

  [[nodiscard]] const test::TmuxSession& Session() const { return *session_; }

 private:
  TempDir dir_;
  // Kept optional because the session can start only after the test has prepared the board.
  std::optional<test::TmuxSession> session_;
};

// Standard input is /dev/null, so the exit code and text come from the argument check alone.
TEST(OstconfProgram, WithoutArgumentReportsUsageAndExitsOne) {
  const CommandOutput out = RunCommand(kProgram + " </dev/null");
  EXPECT_EQ(out.exit_code, 1);
  EXPECT_EQ(out.text,
            "ERROR: You must pass the name of the CFG file to OSTCONF!\n"
            "   Example: OSTCONF OSTREL.CFG\n");
}

// With no terminal the entry screen fails to start, error 1, and this happens before X.CFG is
// created, so nothing is left in the directory.
TEST(OstconfProgram, WithoutTerminalTheScreensCannotBeBuilt) {
  TempDir dir;
  const CommandOutput out =
      RunCommand("cd " + dir.Path() + " && " + kProgram + " X.CFG </dev/null");
  EXPECT_EQ(out.exit_code, 1);
  EXPECT_EQ(out.text, "Error initializing entry screen: 1\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "X.CFG"));
}

TEST(OstconfProgram, CreatesTheDefaultFileOnSaveAndExit) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxEditor editor;
  editor.Start();
  const test::TmuxSession& s = editor.Session();
  ASSERT_TRUE(s.WaitFor("Ostrel Configuration 1.5")) << s.Screen();
  // A missing configuration file is created empty as soon as the editor is up, and its contents
  // are written only on save.
  EXPECT_EQ(test::FileBytes(editor.ConfigPath()).size(), 0u);  // created empty
  s.Send("Escape");
  ASSERT_TRUE(s.WaitFor("Exit Options")) << s.Screen();
  s.Type("S");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(test::FileBytes(editor.ConfigPath()), BytesOf(DoorConfig::Defaults(test::FixtureBoardNames())));
}

TEST(OstconfProgram, ExitNoSaveKeepsTheFileAndSaveWritesTheEdits) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  // Each choice runs on a fresh board, so neither run can see the other's file; "E" must leave the
  // original bytes and "S" must write the edited sysop name.
  for (const char* choice : {"E", "S"}) {
    TmuxEditor editor;
    const ByteVec original = BytesOf(ValidConfig());
    test::WriteBytes(editor.ConfigPath(), original);
    editor.Start();
    const test::TmuxSession& s = editor.Session();
    ASSERT_TRUE(s.WaitFor("Sysop's Name")) << s.Screen();
    s.Type("Pat Sysop");
    // Waiting for the next field's label shows that the name field was left, and its edit kept,
    // before ESC opens the exit menu.
    s.Send("Tab");
    ASSERT_TRUE(s.WaitFor("Name for QWK packets")) << s.Screen();
    s.Send("Escape");
    ASSERT_TRUE(s.WaitFor("Exit Options")) << s.Screen();
    s.Type(choice);
    EXPECT_EQ(s.WaitExit(), 0);
    DoorConfig expected = ValidConfig();
    if (std::string(choice) == "S") expected.SetSysopName("Pat Sysop");
    EXPECT_EQ(test::FileBytes(editor.ConfigPath()), BytesOf(expected)) << choice;
  }
}

// Two tabs from the first field reach the RA directory; after the error window the same field
// takes focus again.
TEST(OstconfProgram, CheckErrorWindowOnTheTerminal) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxEditor editor;
  test::WriteBytes(editor.ConfigPath(), BytesOf(ValidConfig()));
  editor.Start();
  const test::TmuxSession& s = editor.Session();
  ASSERT_TRUE(s.WaitFor("Sysop's Name")) << s.Screen();
  s.Send("Tab");
  s.Send("Tab");
  ASSERT_TRUE(s.WaitFor("Your RA System Directory")) << s.Screen();
  s.Type("C:\\NOPE");
  s.Send("Tab");
  ASSERT_TRUE(s.WaitFor("C:\\NOPE\\CONFIG.RA was not found - Try again")) << s.Screen();
  EXPECT_NE(s.Screen().find("Press Any Key"), std::string::npos);
  s.Send("Space");
  ASSERT_TRUE(s.WaitFor("Your RA System Directory")) << s.Screen();
  s.Send("Escape");  // ESC skips the CONFIG.RA check
  ASSERT_TRUE(s.WaitFor("Exit Options")) << s.Screen();
  s.Type("E");
  EXPECT_EQ(s.WaitExit(), 0);
  // Leaving by ESC and "E" writes nothing, so the file keeps its original bytes.
  EXPECT_EQ(test::FileBytes(editor.ConfigPath()), BytesOf(ValidConfig()));
}

// Without MESSAGES.RA the editor shows a notice, waits for a key and ends with code 0 before it
// creates the configuration file.
TEST(OstconfProgram, MissingMessagesRaNoticeEndsWithZero) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxEditor editor;
  std::filesystem::remove(editor.Dir() / "c/RA/MESSAGES.RA");
  editor.Start();
  const test::TmuxSession& s = editor.Session();
  ASSERT_TRUE(s.WaitFor("Unable to locate MESSAGES.RA!")) << s.Screen();
  EXPECT_NE(s.Screen().find("Press Any Key"), std::string::npos);
  s.Send("Space");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_FALSE(std::filesystem::exists(editor.ConfigPath()));
}

}  // namespace
}  // namespace ostrel
