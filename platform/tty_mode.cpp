// Raw mode and mode restoring for terminal devices.
#include "platform/tty_mode.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ostrel {

void MakeRaw(termios& mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                         ICRNL | IXON | IXOFF | IXANY);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
}

TtyModeGuard::TtyModeGuard(TtyModeGuard&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), restore_(other.restore_) {}

TtyModeGuard& TtyModeGuard::operator=(TtyModeGuard&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) (void)WriteTtyMode(fd_, restore_);
    fd_ = std::exchange(other.fd_, -1);
    restore_ = other.restore_;
  }
  return *this;
}

TtyModeGuard::~TtyModeGuard() {
  // TCSANOW: bytes already queued were translated when written, and waiting
  // for a stalled peer here could hang the end of a session.
  if (fd_ >= 0) (void)WriteTtyMode(fd_, restore_);
}

std::optional<termios> ReadTtyMode(int fd) {
  termios mode{};
  if (::tcgetattr(fd, &mode) != 0) return std::nullopt;
  return mode;
}

bool WriteTtyMode(int fd, const termios& mode) {
  int rc = 0;
  do {
    rc = ::tcsetattr(fd, TCSANOW, &mode);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace ostrel
