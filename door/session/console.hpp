// The sysop's console: DOS standard output of the door.
//
// Messages meant only for the sysop (start-up aborts, end reports, work
// directory notes) go here and never to the caller. The program's console
// is its standard output; when the caller's line is standard output itself
// (a remote call over "stdio") it is standard error instead, so that the
// caller never sees a sysop message. While the local screen is drawn on
// the program's terminal, console text is held back and written once the
// terminal is given back, so that it neither garbles the screen nor gets
// lost. Tests collect the lines in memory.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace ostrel {

class Console {
 public:
  virtual ~Console() = default;
  // Writes text as it is (no line end added).
  virtual void Write(std::string_view text) = 0;
  // Writes text and a line end.
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\n");
  }
  // Told once the kit has the caller's line and the local screen: whether
  // the screen is drawn on the program's terminal, and whether the caller
  // is on standard output.
  virtual void KitStarted(bool terminal_in_use, bool caller_on_stdout) {
    (void)terminal_in_use;
    (void)caller_on_stdout;
  }
  // The terminal is the program's again: held text is written now.
  virtual void KitReleased() {}
};

// A console on a C stream; every write is flushed at once, so that the
// sysop sees a message even when the program ends right after it.
class StreamConsole final : public Console {
 public:
  explicit StreamConsole(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override;
  void KitStarted(bool terminal_in_use, bool caller_on_stdout) override;
  void KitReleased() override;

 private:
  std::FILE* stream_;
  bool holding_ = false;
  std::string held_;
};

// A console that keeps what was written (tests).
class MemoryConsole final : public Console {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  [[nodiscard]] const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace ostrel
