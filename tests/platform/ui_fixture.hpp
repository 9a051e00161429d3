// Test fixture for the UI components: a text screen kept by a null console
// (which counts bells), scripted keys, a manual clock and the context
// binding them.
#pragma once

#include <string>

#include "platform/clock.hpp"
#include "platform/local_console.hpp"
#include "platform/text_screen.hpp"
#include "platform/ui_context.hpp"

namespace ostrel::testing {

struct UiFixture {
  TextScreen screen;
  NullConsole console{screen};
  ScriptedKeys keys;
  ManualClock clock{DateTime{}};
  UiContext ui{screen, keys, clock};

  // `count` codes of the screen from (column, row).
  [[nodiscard]] std::string Text(int column, int row, int count) const {
    return screen.TextAt(column, row, count);
  }
  [[nodiscard]] int Bells() const { return console.BellCount(); }
};

inline Key Ch(char c) { return Key::Char(static_cast<std::uint8_t>(c)); }
inline Key K(KeyCode code) { return Key{code, 0}; }

}  // namespace ostrel::testing
