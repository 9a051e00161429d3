// The caller on standard input/output or on one inherited descriptor.
#include "platform/fd_line.hpp"

#include <sys/stat.h>

#include <utility>

namespace ostrel {

namespace {

// Puts terminal `fd` in raw mode unless it is the same terminal as `other`
// (stdin and stdout on one pty), whose mode is then already saved.
void MakeRawOnce(int fd, int other, std::vector<TtyModeGuard>& modes) {
  if (other >= 0) {
    struct stat a {};
    struct stat b {};
    if (::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino && a.st_rdev == b.st_rdev) {
      return;
    }
  }
  std::optional<termios> saved = ReadTtyMode(fd);
  if (!saved) return;  // not a terminal
  termios raw = *saved;
  MakeRaw(raw);
  if (WriteTtyMode(fd, raw)) modes.emplace_back(fd, *saved);
}

std::vector<TtyModeGuard> RawModes(int input, int output) {
  std::vector<TtyModeGuard> modes;
  MakeRawOnce(input, -1, modes);
  MakeRawOnce(output, input, modes);
  return modes;
}

}  // namespace

FdLine::FdLine(int input, int output, std::string name, Clock& clock, std::int64_t stall_ms)
    : modes_(RawModes(input, output)),
      channel_(input, output, clock, stall_ms),
      name_(std::move(name)) {}

LineStatus FdLine::Write(std::span<const std::uint8_t> bytes) { return channel_.Write(bytes); }

ReadResult FdLine::Read(std::span<std::uint8_t> buffer, std::int64_t timeout_ms) {
  return channel_.Read(buffer, timeout_ms);
}

bool FdLine::Carrier() { return channel_.PeerPresent(); }

LineStatus FdLine::Drain() { return channel_.Drain(); }

void FdLine::PurgeInput() { channel_.PurgeInput(); }

void FdLine::DropDtr(std::int64_t /*low_ms*/) {
  (void)channel_.Drain();  // the caller sees the last screen first
  channel_.HangUp();
}

std::optional<LineDescriptors> FdLine::Descriptors() const {
  return LineDescriptors{channel_.InputFd(), channel_.OutputFd()};
}

}  // namespace ostrel
