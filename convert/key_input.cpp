// One key without echo from a terminal (raw mode) or one byte from a pipe or file.
#include "convert/key_input.hpp"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace ostrel {

namespace {

// Puts a terminal into raw mode for its lifetime and restores the settings
// it found when it goes away.
class RawTerminal {
 public:
  explicit RawTerminal(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  ~RawTerminal() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
  }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

std::optional<char> ReadOneByte(int fd) {
  char c = 0;
  for (;;) {
    ssize_t n = ::read(fd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

}  // namespace

std::optional<char> ReadKeyNoEcho(int fd) {
  if (!::isatty(fd)) return ReadOneByte(fd);
  RawTerminal raw(fd);
  return ReadOneByte(fd);
}

}  // namespace ostrel
