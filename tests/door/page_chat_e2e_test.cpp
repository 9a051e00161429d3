// End-to-end runs of the real door program for the sysop's chat (Alt-C),
// the sysop's shell (Alt-J), the caller's page (P) and the statistics (S).
// The local keyboard is the program's standard input.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "formats/config_ra.hpp"
#include "platform/record_file.hpp"
#include "tests/door/door_run.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

using test::DoorRun;
using test::DoorRunOptions;
using test::TempDir;

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A demo board with a remote caller who knows the door, and a working
// directory for the program.
struct Board {
  Board() {
    DemoBoardOptions options;
    options.local = false;
    options.baud = 2400;
    options.known_caller = true;
    demo = BuildDemoBoard(drive.Path(), options);
  }

  [[nodiscard]] DoorRunOptions Run() const {
    DoorRunOptions run;
    run.args = {demo.config_path};
    run.cwd = cwd.Path();
    run.env = {demo.env.begin(), demo.env.end()};
    return run;
  }

  TempDir drive;
  TempDir cwd;
  DemoBoard demo;
};

// Pumps the door's output until `done` holds (10 seconds at most).
template <typename Done>
bool PumpUntil(DoorRun& run, Done done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    // Waits 50 ms for a text that never comes, taking in what does.
    (void)run.WaitForTranscript("\x01\x02 no such text", 50);
  }
  return done();
}

// Runs the call up to the command menu.
void ToTheMenu(DoorRun& run) {
  ASSERT_TRUE(run.WaitForScreen("<Press Enter>")) << run.ScreenDump() << run.ConsoleOut();
  run.Send("\r");
  ASSERT_TRUE(run.WaitForScreen("Ostrel Command? ")) << run.ScreenDump();
}

TEST(SysopChatCall, AltCFromTheLocalKeyboardChatsAndGivesTheMenuBack) {
  Board board;
  DoorRun run(board.Run());
  ToTheMenu(run);
  const std::string menu_prompt = run.Screen().RowText(run.RowOf("Ostrel Command? "));

  run.SendLocal("\x1b" "c");  // Alt-C at the local keyboard
  ASSERT_TRUE(run.WaitForScreen("Hello ANN, this is SAM")) << run.ScreenDump();
  run.Send("hi\x1b");  // the caller's Escape is echoed and ends nothing
  ASSERT_TRUE(run.WaitForTranscript("hi\x1b")) << run.Transcript();
  run.SendLocal("yo");
  ASSERT_TRUE(run.WaitForScreen("yo")) << run.ScreenDump();
  run.SendLocal("\x1b");  // the sysop's Escape ends the chat
  ASSERT_TRUE(run.WaitForScreen("CHAT ended<Press Enter>")) << run.ScreenDump();
  run.Send("\r");
  // The menu screen comes back as it was, and the menu still waits.
  ASSERT_TRUE(PumpUntil(run, [&] {
    return !run.ScreenHas("CHAT ended") &&
           run.Screen().RowText(run.RowOf("Ostrel Command? ")) == menu_prompt;
  })) << run.ScreenDump();
  EXPECT_TRUE(run.ScreenHas("Ostrel command menu"));

  run.Send("G");
  ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut();
  EXPECT_NE(run.Transcript().find("Thank you for using Ostrel!"), std::string::npos);
}

TEST(SysopShellCall, AltJRunsComspecAndTheCallGoesOn) {
  Board board;
  const std::string out = board.drive / "shell.out";
  const std::string script = board.drive / "shell.sh";
  test::MakeFile(script, "#!/bin/sh\necho \"shell in $(pwd)\" > '" + out + "'\n", 0755);
  DoorRunOptions options = board.Run();
  options.env["COMSPEC"] = script;
  DoorRun run(options);
  ToTheMenu(run);

  run.SendLocal("\x1b" "j");  // Alt-J at the local keyboard
  ASSERT_TRUE(run.WaitForScreen("The Sysop has returned. You may now continue..."))
      << run.ScreenDump() << run.ConsoleOut() << run.ConsoleErr();
  EXPECT_NE(run.Transcript().find("\aThe Sysop has dropped to DOS. Please wait...\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile(out), "shell in " + board.cwd.Path() + "\n");

  run.Send("G");
  ASSERT_EQ(run.Wait(), 0) << run.ConsoleOut();
}

}  // namespace
}  // namespace ostrel
