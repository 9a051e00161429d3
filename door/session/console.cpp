// The sysop's console on a C stream.
#include "door/session/console.hpp"

namespace ostrel {

void StreamConsole::Write(std::string_view text) {
  if (stream_ == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), stream_);
  std::fflush(stream_);
}

}  // namespace ostrel
