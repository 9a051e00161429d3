// Choosing and opening the caller's line.
#include "platform/line.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/fd_line.hpp"
#include "platform/serial_line.hpp"
#include "platform/telnet_line.hpp"

namespace ostrel {

namespace {

constexpr std::string_view kFdPrefix = "fd:";
constexpr std::string_view kTelnetPrefix = "telnet:";

// A whole decimal descriptor number, nothing before or after it.
std::optional<int> ParseDescriptor(std::string_view text) {
  int fd = -1;
  // from_chars accepts only digits with an optional leading minus and no leading space or plus, so
  // "" and "+5" fail, "12x" stops short of the end and is rejected, and "-3" parses but fails the
  // fd < 0 test.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc{} || end != text.data() + text.size() || fd < 0) return std::nullopt;
  return fd;
}

// F_GETFD fails (returning -1) only when the number names no open descriptor; it says nothing
// about what kind of file it is.
bool DescriptorOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

}  // namespace

std::string_view LineStatusName(LineStatus status) {
  switch (status) {
    case LineStatus::kOk: return "ok";
    case LineStatus::kTimeout: return "timeout";
    case LineStatus::kCarrierLost: return "carrier lost";
    case LineStatus::kOutputStalled: return "output stalled";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "unknown";
}

LineStatus Line::Write(std::string_view text) {
  // Views the characters as bytes in place, without copying them, and hands them to the span
  // overload.
  return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<LineSetting> ParseLineSetting(std::string_view value) {
  LineSetting setting;
  // Both give the default setting: kStdio with fd -1.
  if (value.empty() || value == "stdio") return setting;
  if (value.starts_with(kFdPrefix) || value.starts_with(kTelnetPrefix)) {
    // The prefix is tested again only to know how much to cut: "telnet:7" leaves "7", giving
    // kTelnet with fd 7.
    const bool telnet = value.starts_with(kTelnetPrefix);
    const std::string_view number =
        value.substr(telnet ? kTelnetPrefix.size() : kFdPrefix.size());
    const std::optional<int> fd = ParseDescriptor(number);
    if (!fd) return std::nullopt;
    setting.kind = telnet ? LineKind::kTelnet : LineKind::kFd;
    setting.fd = *fd;
    return setting;
  }
  // Any other text, "stdi" included, is taken as a device path unchecked; only opening it can
  // fail.
  setting.kind = LineKind::kSerial;
  setting.device = std::string(value);
  return setting;
}

OpenedLine OpenLine(const LineSetting& setting, Clock& clock, const LineOptions& options) {
  OpenedLine opened;
  switch (setting.kind) {
    case LineKind::kStdio:
      if (!DescriptorOpen(STDIN_FILENO) || !DescriptorOpen(STDOUT_FILENO)) {
        opened.error = "standard input or output is not open";
        break;
      }
      opened.line = std::make_unique<FdLine>(STDIN_FILENO, STDOUT_FILENO, "stdio", clock,
                                             options.stall_ms);
      break;
    case LineKind::kFd:
      if (!DescriptorOpen(setting.fd)) {
        opened.error = fmt::format("descriptor {} is not open", setting.fd);
        break;
      }
      // One descriptor serves both directions, named "fd:N" for logs.
      opened.line = std::make_unique<FdLine>(setting.fd, setting.fd,
                                             fmt::format("fd:{}", setting.fd), clock,
                                             options.stall_ms);
      break;
    case LineKind::kTelnet:
      if (!DescriptorOpen(setting.fd)) {
        opened.error = fmt::format("descriptor {} is not open", setting.fd);
        break;
      }
      opened.line = std::make_unique<TelnetLine>(setting.fd, clock, options.stall_ms);
      break;
    case LineKind::kSerial:
      // opened.error is passed by reference, so whatever reason SerialLine::Open writes there ends
      // up in the result.
      opened.line = SerialLine::Open(setting.device, clock, options, opened.error);
      break;
  }
  return opened;
}

OpenedLine OpenPortLine(int port, Clock& clock, const LineOptions& options) {
  const std::string variable = fmt::format("OSTREL_COM{}", port);
  const char* value = std::getenv(variable.c_str());
  // An unset variable parses like an empty one, as stdio.
  const std::optional<LineSetting> setting = ParseLineSetting(value ? value : "");
  if (!setting) {
    OpenedLine failed;
    // Only a set variable reaches this, since an empty value always parses, so value is not null
    // here.
    failed.error = fmt::format("{}: not a line setting: \"{}\"", variable, value);
    return failed;
  }
  return OpenLine(*setting, clock, options);
}

}  // namespace ostrel
