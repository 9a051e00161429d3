// Key sources of the UI components.
#include "platform/ui_context.hpp"

#include <chrono>

#include "platform/local_console.hpp"

namespace ostrel {

Key ConsoleKeys::ReadKey() {
  for (;;) {
    if (auto key = console_.WaitKey(std::chrono::milliseconds(250))) return *key;
    // A console without a keyboard returns at once with nothing: no key can
    // ever come, and waiting would spin for ever.
    if (console_.InputFd() < 0) throw KeysExhausted();
  }
}

void ConsoleKeys::Present() { console_.Present(); }

void ScriptedKeys::Type(std::string_view text) {
  for (char c : text) keys_.push_back(Key::Char(static_cast<std::uint8_t>(c)));
}

Key ScriptedKeys::ReadKey() {
  if (keys_.empty()) throw KeysExhausted();
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace ostrel
