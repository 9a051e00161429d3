// The sysop's console: the text screen drawn on the program's terminal, and
// the keys typed there.
//
// When the program has a terminal, the console is a sink of the TextScreen
// that draws it through wide-character curses: each CP437 code as its Unicode
// character, the PC colours as curses colour pairs, blinking as the terminal's
// blink. It remembers what the terminal shows and sends only the cells that
// changed. Keys are the terminal's bytes read straight from standard input
// and decoded by a KeyParser. Without a terminal (the door run by a board
// whose console is elsewhere, or tests) the null console keeps nothing but
// the screen model itself: keys come only from PushKey.
//
// Drawing is batched: the screen's notices only mark cells; Present (and
// WaitKey, which presents first) sends them.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "platform/clock.hpp"
#include "platform/key.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

class LocalConsole : public ScreenSink {
 public:
  // True when a terminal shows the screen and gives keys.
  [[nodiscard]] virtual bool HasTerminal() const = 0;
  // Sends what changed on the screen since the last call to the terminal.
  virtual void Present() = 0;
  // The descriptor to poll for key bytes, -1 when there is no keyboard.
  [[nodiscard]] virtual int InputFd() const = 0;
  // Reads the key bytes that are waiting, without waiting for more.
  virtual void ReadInput() = 0;
  // The next key typed, if any; a lone ESC whose time is up becomes Escape.
  [[nodiscard]] virtual std::optional<Key> NextKey() = 0;
  // Presents the screen and waits up to `timeout` for a key. Without a
  // keyboard it returns at once.
  [[nodiscard]] virtual std::optional<Key> WaitKey(std::chrono::milliseconds timeout) = 0;
  // Hands the terminal to a child program (the sysop's shell) and takes it
  // back, redrawing everything.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

// The console for a program without a terminal.
class NullConsole final : public LocalConsole {
 public:
  explicit NullConsole(TextScreen& screen);
  ~NullConsole() override;
  NullConsole(const NullConsole&) = delete;
  NullConsole& operator=(const NullConsole&) = delete;

  void ScreenChanged(const TextScreen& screen, const ScreenChange& change) override;
  bool HasTerminal() const override { return false; }
  void Present() override {}
  int InputFd() const override { return -1; }
  void ReadInput() override {}
  std::optional<Key> NextKey() override;
  std::optional<Key> WaitKey(std::chrono::milliseconds timeout) override;
  void Suspend() override {}
  void Resume() override {}

  // A key as if typed at the console (for tests and scripted runs).
  void PushKey(Key key) { keys_.push_back(key); }
  [[nodiscard]] int BellCount() const { return bells_; }

 private:
  TextScreen& screen_;
  std::deque<Key> keys_;
  int bells_ = 0;
};

// The curses console when standard input and output are a terminal that
// curses can drive; otherwise a NullConsole. The screen must outlive the
// console. Sets the program's LC_CTYPE from the environment, which the
// terminal's character set needs.
[[nodiscard]] std::unique_ptr<LocalConsole> OpenLocalConsole(TextScreen& screen, Clock& clock);

}  // namespace ostrel
