// A serial port with a modem: raw 8N1, RTS/CTS, DCD for carrier, DTR drop.
#include "platform/serial_line.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace ostrel {

namespace {

// Longest single wait for input before DCD is looked at again.
constexpr std::int64_t kDcdCheckMs = 250;

struct BaudSetting {
  std::uint32_t baud;
  speed_t speed;
};

constexpr std::array<BaudSetting, 14> kBaudSettings{{
    {300, B300},
    {600, B600},
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {921600, B921600},
    {110, B110},
}};

}  // namespace

std::optional<speed_t> SpeedForBaud(std::uint32_t baud) {
  for (const BaudSetting& setting : kBaudSettings) {
    if (setting.baud == baud) return setting.speed;
  }
  return std::nullopt;
}

std::unique_ptr<SerialLine> SerialLine::Open(const std::string& device, Clock& clock,
                                             const LineOptions& options, std::string& error) {
  // O_NONBLOCK so that the open does not wait for carrier.
  UniqueFd port(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!port.Valid()) {
    error = fmt::format("cannot open {}: {}", device, std::strerror(errno));
    return nullptr;
  }
  std::optional<termios> saved = ReadTtyMode(port.Get());
  if (!saved) {
    error = fmt::format("{} is not a serial device", device);
    return nullptr;
  }
  termios mode = *saved;
  MakeRaw(mode);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | HUPCL);
  // CLOCAL: the driver neither blocks nor hangs the port up on DCD; carrier
  // is watched through TIOCMGET instead.
  mode.c_cflag |= CREAD | CLOCAL | CRTSCTS;
  if (options.baud != 0) {
    if (std::optional<speed_t> speed = SpeedForBaud(options.baud)) {
      ::cfsetispeed(&mode, *speed);
      ::cfsetospeed(&mode, *speed);
    }
  }
  if (!WriteTtyMode(port.Get(), mode)) {
    error = fmt::format("cannot set up {}: {}", device, std::strerror(errno));
    return nullptr;
  }
  // The port descriptor itself goes back to blocking mode: it is what a
  // child program gets, and the line does its own I/O on a twin.
  const int flags = ::fcntl(port.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(port.Get(), F_SETFL, flags & ~O_NONBLOCK);
  termios restore = *saved;
  restore.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  return std::unique_ptr<SerialLine>(
      new SerialLine(std::move(port), restore, device, clock, options.stall_ms));
}

SerialLine::SerialLine(UniqueFd port, const termios& restore, std::string device_name,
                       Clock& clock, std::int64_t stall_ms)
    : port_(std::move(port)),
      mode_(port_.Get(), restore),
      channel_(port_.Get(), port_.Get(), clock, stall_ms),
      clock_(clock),
      device_name_(std::move(device_name)) {
  // DTR and RTS up: the modem keeps the call and may send.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(port_.Get(), TIOCMBIS, &lines);
}

void SerialLine::CheckDcd() {
  if (channel_.Lost()) return;
  int lines = 0;
  if (::ioctl(port_.Get(), TIOCMGET, &lines) != 0) return;  // no modem lines
  if ((lines & TIOCM_CAR) == 0) channel_.MarkLost();
}

LineStatus SerialLine::Write(std::span<const std::uint8_t> bytes) {
  CheckDcd();
  const LineStatus status = channel_.Write(bytes);
  if (status == LineStatus::kOutputStalled) {
    CheckDcd();  // a modem that hung up drops CTS as well
    if (channel_.Lost()) return LineStatus::kCarrierLost;
  }
  return status;
}

ReadResult SerialLine::Read(std::span<std::uint8_t> buffer, std::int64_t timeout_ms) {
  const std::int64_t deadline = clock_.MonotonicMs() + timeout_ms;
  std::int64_t left = timeout_ms;
  for (;;) {
    CheckDcd();
    const std::int64_t slice = timeout_ms < 0 ? kDcdCheckMs : std::min(kDcdCheckMs, left);
    const ReadResult result = channel_.Read(buffer, slice);
    if (result.status != LineStatus::kTimeout) return result;
    if (timeout_ms < 0) continue;
    // A slice that timed out took its time; the clock may say less (a test
    // clock that does not move), never more.
    left = std::min(left - slice, deadline - clock_.MonotonicMs());
    if (left <= 0) {
      CheckDcd();
      return channel_.Lost() ? ReadResult{LineStatus::kCarrierLost, 0} : result;
    }
  }
}

bool SerialLine::Carrier() {
  CheckDcd();
  return channel_.PeerPresent();
}

LineStatus SerialLine::Drain() {
  CheckDcd();
  return channel_.Drain();
}

void SerialLine::PurgeInput() { channel_.PurgeInput(); }

void SerialLine::DropDtr(std::int64_t low_ms) {
  (void)Drain();
  int dtr = TIOCM_DTR;
  ::ioctl(port_.Get(), TIOCMBIC, &dtr);
  clock_.Sleep(low_ms);
  ::ioctl(port_.Get(), TIOCMBIS, &dtr);
  channel_.MarkLost();
}

std::optional<LineDescriptors> SerialLine::Descriptors() const {
  return LineDescriptors{port_.Get(), port_.Get()};
}

}  // namespace ostrel
