// What every UI component works with: the text screen it draws on, the source
// of keys, the clock (for timed notices) and the colours.
//
// Keys come from a KeySource. ConsoleKeys reads the local console (presenting
// the screen first, so what is drawn is shown before waiting); ScriptedKeys
// hands out a fixed list of keys for tests and scripted runs. A source with
// no key left and no keyboard to wait on throws KeysExhausted, so a component
// waiting for a key can never hang.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/key.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

class LocalConsole;

// No key can ever come: the script is used up or there is no keyboard.
class KeysExhausted : public std::runtime_error {
 public:
  KeysExhausted() : std::runtime_error("no more keys") {}
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, waiting as long as it takes. Throws KeysExhausted.
  [[nodiscard]] virtual Key ReadKey() = 0;
  // Shows what is drawn so far (before a timed pause); nothing by default.
  virtual void Present() {}
};

// Keys typed at the local console. The console's screen is presented before
// each wait.
class ConsoleKeys final : public KeySource {
 public:
  explicit ConsoleKeys(LocalConsole& console) : console_(console) {}
  Key ReadKey() override;
  void Present() override;

 private:
  LocalConsole& console_;
};

// A fixed list of keys, oldest first.
class ScriptedKeys final : public KeySource {
 public:
  ScriptedKeys() = default;
  ScriptedKeys(std::initializer_list<Key> keys) : keys_(keys) {}
  void Add(Key key) { keys_.push_back(key); }
  // Each byte of `text` as a typed character (Key::Char: "\r" is Enter,
  // "\x1b" Escape, "\t" Tab ...).
  void Type(std::string_view text);
  [[nodiscard]] std::size_t Left() const { return keys_.size(); }
  Key ReadKey() override;

 private:
  std::deque<Key> keys_;
};

// Colours of the components (PC attributes). The defaults are the editors'.
struct UiColours {
  std::uint8_t window = MakeAttribute(kLightGrey, kBlue);       // inside of windows
  std::uint8_t frame = MakeAttribute(kLightCyan, kBlue);        // frame lines
  std::uint8_t title = MakeAttribute(kYellow, kBlue);           // frame header/footer
  std::uint8_t prompt = MakeAttribute(kLightCyan, kBlue);       // field prompts
  std::uint8_t field = MakeAttribute(kWhite, kBlue);            // a field not being edited
  std::uint8_t field_active = MakeAttribute(kBlack, kLightGrey);  // the field being edited
  std::uint8_t fixed_text = MakeAttribute(kYellow, kBlue);      // fixed texts in windows
  std::uint8_t bar = MakeAttribute(kBlack, kLightGrey);         // pick list bar, focused button
  std::uint8_t button = MakeAttribute(kWhite, kBlue);           // a button without focus
  std::uint8_t hot_key = MakeAttribute(kYellow, kBlue);         // a button's hot-key letter
  std::uint8_t help = MakeAttribute(kWhite, kCyan);             // help line windows
  std::uint8_t error = MakeAttribute(kWhite, kRed);             // error and message windows
};

// The screen, keys, clock and colours the components share. Not owned.
struct UiContext {
  TextScreen& screen;
  KeySource& keys;
  Clock& clock;
  UiColours colours{};

  // Sounds the console bell.
  void Beep() { screen.Bell(); }
  [[nodiscard]] Key ReadKey() { return keys.ReadKey(); }
  // Shows the screen, then waits `ms` milliseconds on the clock.
  void Pause(std::int64_t ms) {
    keys.Present();
    clock.Sleep(ms);
  }
};

}  // namespace ostrel
