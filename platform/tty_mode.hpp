// Terminal modes for the caller's line: the raw mode that makes a terminal
// device an 8-bit clean byte pipe, and an owner that puts a terminal's old
// mode back when it goes.
#pragma once

#include <termios.h>

#include <optional>

namespace ostrel {

// Turns `mode` into raw 8-bit mode: no echo, no line editing, no signals
// from Ctrl-C or Ctrl-Z, no XON/XOFF, no CR/LF translation either way, no
// parity, 8 data bits; a read returns as soon as one byte is there.
void MakeRaw(termios& mode);

// Restores a terminal's mode on destruction. Move-only.
class TtyModeGuard {
 public:
  TtyModeGuard() = default;
  // Will put `restore` back on `fd`.
  TtyModeGuard(int fd, const termios& restore) : fd_(fd), restore_(restore) {}
  TtyModeGuard(const TtyModeGuard&) = delete;
  TtyModeGuard& operator=(const TtyModeGuard&) = delete;
  TtyModeGuard(TtyModeGuard&& other) noexcept;
  TtyModeGuard& operator=(TtyModeGuard&& other) noexcept;
  ~TtyModeGuard();

 private:
  int fd_ = -1;
  termios restore_{};
};

// Reads the mode of terminal `fd`, or nothing when `fd` is no terminal.
[[nodiscard]] std::optional<termios> ReadTtyMode(int fd);

// Sets the mode of terminal `fd` at once; false when the driver refuses.
[[nodiscard]] bool WriteTtyMode(int fd, const termios& mode);

}  // namespace ostrel
