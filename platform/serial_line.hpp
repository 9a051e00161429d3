// The caller on a serial port with a modem ("/dev/ttyS0", a USB adapter).
//
// The port is opened without waiting for carrier and set to raw 8N1 with
// hardware flow control (RTS/CTS), so that the caller's modem is held off
// instead of bytes being lost, and the line stays 8-bit clean for the
// transfer protocols. The speed is set from the caller's rate when one is
// given and the driver has a setting for it; otherwise the rate the board
// set is kept. Closing never hangs up the caller: HUPCL is off, also in the
// mode put back at the end, as the board expects the call to go on after the
// door.
//
// Carrier is the modem's DCD line (TIOCMGET). A device without modem lines
// (a pty standing in for a port) has carrier while its other side is open.
// A wait for input is cut into slices so that a DCD drop ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.hpp"
#include "platform/fd_channel.hpp"
#include "platform/line.hpp"
#include "platform/tty_mode.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel {

class SerialLine final : public Line {
 public:
  // Opens and prepares `device`; null with `error` set when that fails.
  [[nodiscard]] static std::unique_ptr<SerialLine> Open(const std::string& device, Clock& clock,
                                                        const LineOptions& options,
                                                        std::string& error);

  [[nodiscard]] LineStatus Write(std::span<const std::uint8_t> bytes) override;
  using Line::Write;
  [[nodiscard]] ReadResult Read(std::span<std::uint8_t> buffer, std::int64_t timeout_ms) override;
  [[nodiscard]] bool Carrier() override;
  [[nodiscard]] LineStatus Drain() override;
  void PurgeInput() override;
  // Drains, lowers DTR, waits `low_ms` on the clock, raises DTR again.
  void DropDtr(std::int64_t low_ms) override;
  [[nodiscard]] std::optional<LineDescriptors> Descriptors() const override;
  [[nodiscard]] std::string Describe() const override { return device_name_; }

 private:
  SerialLine(UniqueFd port, const termios& restore, std::string device_name, Clock& clock,
             std::int64_t stall_ms);

  // Reads DCD; a drop marks the line lost for good.
  void CheckDcd();

  // Destroyed in reverse: the channel first, then the old mode is put back,
  // then the port is closed.
  UniqueFd port_;
  TtyModeGuard mode_;
  FdChannel channel_;
  Clock& clock_;
  std::string device_name_;
};

// The termios speed constant for `baud` bits per second, or nothing when
// the driver has no such setting (14400, 28800 ...).
[[nodiscard]] std::optional<speed_t> SpeedForBaud(std::uint32_t baud);

}  // namespace ostrel
