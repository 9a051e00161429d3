// The ostconf program itself: its start-up failures run as a plain child
// process, and whole editing sessions run under tmux (a real terminal of
// 80 x 25) with keys sent to it and the screen read back from it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/confedit/editor_harness.hpp"

namespace ostrel {
namespace {

using test::ByteVec;
using test::BytesOf;
using test::TempDir;
using test::ValidConfig;

const std::string kProgram = std::string(OSTREL_BINARY_DIR) + "/confedit/ostconf";

struct Output {
  int exit_code = -1;
  std::string text;
};

// Runs a shell command line and collects its standard output.
Output RunCommand(const std::string& command) {
  Output out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  const int status = ::pclose(pipe);
  out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

bool HaveTmux() { return RunCommand("command -v tmux >/dev/null 2>&1").exit_code == 0; }

// A board as the editor harness builds it (drive C:, RA=C:\RA, MESSAGES.RA
// and CONFIG.RA in C:\RA, zip on PATH), with the editor run in a private
// tmux server. Every wait is bounded.
class TmuxEditor {
 public:
  TmuxEditor() : socket_("ostconf-" + std::to_string(::getpid()) + "-" + std::to_string(++count_)) {
    test::MakeDir(dir_ / "c/RA");
    test::MakeDir(dir_ / "bin");
    test::MakeFile(dir_ / "bin/zip", "#!/bin/sh\n", 0755);
    test::WriteConfigRa(dir_ / "c/RA/CONFIG.RA");
    test::WriteMessagesRa(dir_ / "c/RA/MESSAGES.RA");
  }
  ~TmuxEditor() { (void)RunCommand(Tmux("kill-server") + " 2>/dev/null"); }
  TmuxEditor(const TmuxEditor&) = delete;
  TmuxEditor& operator=(const TmuxEditor&) = delete;

  [[nodiscard]] const TempDir& Dir() const { return dir_; }
  [[nodiscard]] std::string ConfigPath() const { return dir_ / "OSTREL.CFG"; }

  void Start() {
    const std::string command = "cd " + dir_.Path() + " && env OSTREL_DRIVE_C=" + (dir_ / "c") +
                                " 'RA=C:\\RA' PATH=" + (dir_ / "bin") + ":/usr/bin:/bin " +
                                kProgram + " OSTREL.CFG; echo $? > " + (dir_ / "rc");
    ASSERT_EQ(RunCommand(Tmux("new-session -d -x 80 -y 25 \"" + command + "\"")).exit_code, 0);
  }

  // The screen as the terminal shows it.
  std::string Screen() { return RunCommand(Tmux("capture-pane -p")).text; }

  // Waits until the screen shows `text`; false after 10 seconds.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // tmux key names ("Escape", "Tab", "F1") or literal text (-l).
  void Keys(const std::string& names) { (void)RunCommand(Tmux("send-keys " + names)); }
  void Text(const std::string& text) { (void)RunCommand(Tmux("send-keys -l '" + text + "'")); }

  // The program's exit code, -1 when it has not ended within 10 seconds.
  int WaitExit() {
    for (int i = 0; i < 200; ++i) {
      if (std::optional<ByteVec> rc = test::ReadBytes(dir_ / "rc"); rc && !rc->empty()) {
        return std::stoi(std::string(rc->begin(), rc->end()));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

 private:
  std::string Tmux(const std::string& args) const { return "tmux -L " + socket_ + " " + args; }

  static inline int count_ = 0;
  TempDir dir_;
  std::string socket_;
};

std::vector<std::string> BoardNames() {
  std::vector<std::string> names(200);
  for (int b = 1; b < 200; ++b) {
    if (b != 7) names[static_cast<std::size_t>(b - 1)] = "Board number " + std::to_string(b);
  }
  names[199] = "Last Board";
  return names;
}

TEST(OstconfProgram, WithoutArgumentReportsUsageAndExitsOne) {
  const Output out = RunCommand(kProgram + " </dev/null");
  EXPECT_EQ(out.exit_code, 1);
  EXPECT_EQ(out.text,
            "ERROR: You must pass the name of the CFG file to OSTCONF!\n"
            "   Example: OSTCONF OSTREL.CFG\n");
}

TEST(OstconfProgram, WithoutTerminalTheScreensCannotBeBuilt) {
  TempDir dir;
  const Output out = RunCommand("cd " + dir.Path() + " && " + kProgram + " X.CFG </dev/null");
  EXPECT_EQ(out.exit_code, 1);
  EXPECT_EQ(out.text, "Error initializing entry screen: 1\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "X.CFG"));
}

TEST(OstconfProgram, CreatesTheDefaultFileOnSaveAndExit) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxEditor editor;
  editor.Start();
  ASSERT_TRUE(editor.WaitFor("Ostrel Configuration 1.5")) << editor.Screen();
  EXPECT_EQ(test::FileBytes(editor.ConfigPath()).size(), 0u);  // created empty
  editor.Keys("Escape");
  ASSERT_TRUE(editor.WaitFor("Exit Options")) << editor.Screen();
  editor.Text("S");
  EXPECT_EQ(editor.WaitExit(), 0);
  EXPECT_EQ(test::FileBytes(editor.ConfigPath()), BytesOf(DoorConfig::Defaults(BoardNames())));
}

TEST(OstconfProgram, ExitNoSaveKeepsTheFileAndSaveWritesTheEdits) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (const char* choice : {"E", "S"}) {
    TmuxEditor editor;
    const ByteVec original = BytesOf(ValidConfig());
    test::WriteBytes(editor.ConfigPath(), original);
    editor.Start();
    ASSERT_TRUE(editor.WaitFor("Sysop's Name")) << editor.Screen();
    editor.Text("Pat Sysop");
    editor.Keys("Tab");
    ASSERT_TRUE(editor.WaitFor("Name for QWK packets")) << editor.Screen();
    editor.Keys("Escape");
    ASSERT_TRUE(editor.WaitFor("Exit Options")) << editor.Screen();
    editor.Text(choice);
    EXPECT_EQ(editor.WaitExit(), 0);
    DoorConfig expected = ValidConfig();
    if (std::string(choice) == "S") expected.SetSysopName("Pat Sysop");
    EXPECT_EQ(test::FileBytes(editor.ConfigPath()), BytesOf(expected)) << choice;
  }
}

TEST(OstconfProgram, CheckErrorWindowOnTheTerminal) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxEditor editor;
  test::WriteBytes(editor.ConfigPath(), BytesOf(ValidConfig()));
  editor.Start();
  ASSERT_TRUE(editor.WaitFor("Sysop's Name")) << editor.Screen();
  editor.Keys("Tab Tab");
  ASSERT_TRUE(editor.WaitFor("Your RA System Directory")) << editor.Screen();
  editor.Text("C:\\NOPE");
  editor.Keys("Tab");
  ASSERT_TRUE(editor.WaitFor("C:\\NOPE\\CONFIG.RA was not found - Try again")) << editor.Screen();
  EXPECT_NE(editor.Screen().find("Press Any Key"), std::string::npos);
  editor.Keys("Space");
  ASSERT_TRUE(editor.WaitFor("Your RA System Directory")) << editor.Screen();
  editor.Keys("Escape");  // ESC skips the CONFIG.RA check
  ASSERT_TRUE(editor.WaitFor("Exit Options")) << editor.Screen();
  editor.Text("E");
  EXPECT_EQ(editor.WaitExit(), 0);
  EXPECT_EQ(test::FileBytes(editor.ConfigPath()), BytesOf(ValidConfig()));
}

TEST(OstconfProgram, MissingMessagesRaNoticeEndsWithZero) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxEditor editor;
  std::filesystem::remove(editor.Dir() / "c/RA/MESSAGES.RA");
  editor.Start();
  ASSERT_TRUE(editor.WaitFor("Unable to locate MESSAGES.RA!")) << editor.Screen();
  EXPECT_NE(editor.Screen().find("Press Any Key"), std::string::npos);
  editor.Keys("Space");
  EXPECT_EQ(editor.WaitExit(), 0);
  EXPECT_FALSE(std::filesystem::exists(editor.ConfigPath()));
}

}  // namespace
}  // namespace ostrel
