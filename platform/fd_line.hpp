// The caller on inherited descriptors: standard input/output ("stdio", the
// way telnet and SSH boards run doors) or one inherited descriptor "fd:N"
// (a socket or a terminal) used both ways.
//
// A terminal is put in raw 8-bit mode for the session and given its old
// mode back when the line goes. The carrier is lost at end of file, at a
// hang-up (a pty whose other side closed, a socket the peer closed) or at an
// I/O error. The descriptors themselves are borrowed and never closed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/fd_channel.hpp"
#include "platform/line.hpp"
#include "platform/tty_mode.hpp"

namespace ostrel {

class FdLine final : public Line {
 public:
  // `name` is what Describe() reports ("stdio", "fd:5").
  FdLine(int input, int output, std::string name, Clock& clock, std::int64_t stall_ms);

  [[nodiscard]] LineStatus Write(std::span<const std::uint8_t> bytes) override;
  using Line::Write;
  [[nodiscard]] ReadResult Read(std::span<std::uint8_t> buffer, std::int64_t timeout_ms) override;
  [[nodiscard]] bool Carrier() override;
  [[nodiscard]] LineStatus Drain() override;
  void PurgeInput() override;
  // There is no DTR here: drains, then ends the connection (a socket is
  // shut down; on a terminal or pipe the door's end closes it). `low_ms` is
  // not waited.
  void DropDtr(std::int64_t low_ms) override;
  [[nodiscard]] std::optional<LineDescriptors> Descriptors() const override;
  [[nodiscard]] std::string Describe() const override { return name_; }

 private:
  // Declared first so that the terminal modes are put back last, after the
  // channel has closed its own descriptors.
  std::vector<TtyModeGuard> modes_;
  FdChannel channel_;
  std::string name_;
};

}  // namespace ostrel
