// The local console: the null console's keys and bells, and the curses
// console run for real on a pseudo-terminal, drawing CP437 as UTF-8 and
// reading keys typed into it.
#include "platform/local_console.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ostrel {
namespace {

using namespace std::chrono_literals;

TEST(NullConsoleTest, KeepsTheModelAndGivesPushedKeys) {
  TextScreen screen;
  {
    NullConsole console(screen);
    EXPECT_FALSE(console.HasTerminal());
    EXPECT_EQ(console.InputFd(), -1);
    EXPECT_EQ(console.WaitKey(10s), std::nullopt);  // returns at once
    console.PushKey(Key::Alt('c'));
    console.PushKey(Key::Char('x'));
    EXPECT_EQ(console.WaitKey(0ms), Key::Alt('c'));
    EXPECT_EQ(console.NextKey(), Key::Char('x'));
    screen.Write("\a\a");
    EXPECT_EQ(console.BellCount(), 2);
  }
  screen.Write("the console has gone");  // and removed itself from the screen
  EXPECT_EQ(screen.At(1, 1).code, 't');
}

// Runs in the child on the pseudo-terminal: draws, then reports the keys it
// reads through its exit code.
[[noreturn]] void ConsoleChild() {
  setenv("TERM", "xterm", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  SystemClock clock;
  TextScreen screen;
  int code = 0;
  {
    std::unique_ptr<LocalConsole> console = OpenLocalConsole(screen, clock);
    if (!console->HasTerminal()) _exit(10);
    screen.FillRect(Rect{2, 13, 79, 23}, ' ', 0x1F);
    screen.DrawFrame(Rect{2, 13, 79, 23}, FrameStyle::kDouble, 0x1B, " Transfer Window ", 0x4E);
    screen.PutText(1, 25, "Hello \x03 sysop", 0x9E);  // blinking, with a heart
    screen.Bell();
    if (console->WaitKey(10s) == Key{KeyCode::kUp, 0}) code |= 1;
    if (console->WaitKey(10s) == Key::Alt('C')) code |= 2;
    if (console->WaitKey(10s) == Key::Char(0x82)) code |= 4;  // é typed in UTF-8
    if (console->WaitKey(10s) == Key{KeyCode::kEscape, 0}) code |= 8;
  }
  _exit(code);
}

TEST(CursesConsoleTest, DrawsOnAPseudoTerminalAndReadsKeys) {
  int master = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) GTEST_SKIP() << "no pseudo-terminal on this machine";
  if (pid == 0) ConsoleChild();

  std::string shown;
  const char* keys[] = {"\x1b[A", "\x1b" "c", "\xC3\xA9", "\x1b"};
  std::size_t sent = 0;
  int status = -1;
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 20s) {
    pollfd pfd{master, POLLIN, 0};
    if (poll(&pfd, 1, 50) > 0) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
    }
    // Each key goes once the screen is up, apart, so that each is read alone.
    if (shown.find("sysop") != std::string::npos && sent < std::size(keys)) {
      ssize_t w = write(master, keys[sent], std::strlen(keys[sent]));
      ASSERT_GT(w, 0);
      ++sent;
      usleep(200000);
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the console child did not finish; it showed: " << shown;
  }
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 15) << "1 Up, 2 Alt-C, 4 é, 8 Esc; 10 = no terminal";
  // CP437 went out as UTF-8: the double frame, the title and the heart.
  EXPECT_NE(shown.find("╔"), std::string::npos);
  EXPECT_NE(shown.find("═"), std::string::npos);
  EXPECT_NE(shown.find("Transfer Window"), std::string::npos);
  EXPECT_NE(shown.find("♥"), std::string::npos);
  EXPECT_NE(shown.find('\a'), std::string::npos);
}

}  // namespace
}  // namespace ostrel
