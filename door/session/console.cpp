// The sysop's console on a C stream.
#include "door/session/console.hpp"

namespace ostrel {

// Writes console text to a C stream and flushes at once. While the terminal is in use the text is
// held in memory, and it goes out when KitReleased clears the hold. A console on stdout moves to
// stderr when the caller's line is stdout.
void StreamConsole::Write(std::string_view text) {
  if (holding_) {
    held_.append(text);
    return;
  }
  if (stream_ == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), stream_);
  std::fflush(stream_);
}

void StreamConsole::KitStarted(bool terminal_in_use, bool caller_on_stdout) {
  if (caller_on_stdout && stream_ == stdout) stream_ = stderr;
  holding_ = terminal_in_use;
}

void StreamConsole::KitReleased() {
  holding_ = false;
  std::string text;
  text.swap(held_);
  Write(text);
}

}  // namespace ostrel
