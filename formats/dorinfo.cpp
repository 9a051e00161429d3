// DORINFO1.DEF parsed into the drop-file values. A damaged file gives a
// result naming the line at fault and leaves the values as they were.
#include "formats/dorinfo.hpp"

#include <charconv>
#include <limits>
#include <optional>
#include <vector>

#include "platform/record_file.hpp"

namespace ostrel {

namespace {

constexpr int kLinesRead = 12;

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The first `count` lines, CR LF or LF ended; the last may lack its end.
std::vector<std::string_view> SplitLines(std::string_view text, int count) {
  std::vector<std::string_view> lines;
  while (!text.empty() && static_cast<int>(lines.size()) < count) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(Trim(line));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The decimal number `text` starts with; the rest of the text is ignored.
// Nothing when no digit leads or the value does not fit in T.
template <typename T>
std::optional<T> LeadingNumber(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end == text.data()) return std::nullopt;
  return value;
}

// A number line must hold the number alone (a signed T takes a "-").
template <typename T>
std::optional<T> WholeNumber(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "COMn" in any case; nothing for any other text.
std::optional<int> PortOf(std::string_view text) {
  if (text.size() < 4) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    if ((text[i] & ~0x20) != "COM"[i]) return std::nullopt;
  }
  std::string_view digits = text.substr(3);
  // Some boards write the port as "COM1:".
  if (!digits.empty() && digits.back() == ':') digits.remove_suffix(1);
  auto port = WholeNumber<int>(digits);
  if (!port || *port < 0 || *port > 255) return std::nullopt;
  return port;
}

}  // namespace

DropFileResult ParseDropFile(std::string_view text, DropFileInfo& info) {
  std::vector<std::string_view> lines = SplitLines(text, kLinesRead);
  if (static_cast<int>(lines.size()) < kLinesRead) {
    return {DropFileStatus::kTooShort, 0, static_cast<int>(lines.size()) + 1};
  }
  auto line = [&](int n) { return lines[static_cast<std::size_t>(n - 1)]; };

  DropFileInfo out;
  out.board_name = line(1);
  out.sysop_first_name = line(2);
  out.sysop_last_name = line(3);

  auto port = PortOf(line(4));
  if (!port) return {DropFileStatus::kBadValue, 0, 4};
  out.port = *port;
  out.local = *port == 0;

  // "2400 BAUD,N,8,1": the speed is the number the line starts with.
  auto baud = LeadingNumber<std::uint32_t>(line(5));
  if (!baud) return {DropFileStatus::kBadValue, 0, 5};
  out.baud = *baud;

  out.caller_first_name = line(7);
  out.caller_last_name = line(8);
  out.full_name = out.caller_first_name;
  if (!out.caller_last_name.empty()) {
    if (!out.full_name.empty()) out.full_name += ' ';
    out.full_name += out.caller_last_name;
  }
  out.location = line(9);
  out.ansi = line(10) != "0";

  auto level = WholeNumber<std::uint16_t>(line(11));
  if (!level) return {DropFileStatus::kBadValue, 0, 11};
  out.security_level = *level;

  auto minutes = WholeNumber<std::int32_t>(line(12));
  if (!minutes) return {DropFileStatus::kBadValue, 0, 12};
  out.minutes_left = *minutes;

  info = out;
  return {};
}

DropFileResult ReadDropFile(const std::string& host_path, DropFileInfo& info) {
  std::string text;
  if (std::uint16_t err = ReadWholeFile(host_path, text)) {
    return {DropFileStatus::kOpenFailed, err, 0};
  }
  return ParseDropFile(text, info);
}

}  // namespace ostrel
