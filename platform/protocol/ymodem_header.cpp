#include "platform/protocol/ymodem_header.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/protocol/xmodem_block.hpp"

namespace ostrel::xmodem {
namespace {

// Reads one number in `base` from `text` at `pos`, which must stand at the
// number's first digit; moves `pos` past it and one following blank.
std::optional<std::int64_t> TakeNumber(std::string_view text, std::size_t& pos, int base) {
  std::int64_t value = 0;
  std::size_t digits = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    const int digit = c - '0';
    if (digit < 0 || digit >= base) break;
    // A number too long for 63 bits is not a size or a date anyone sent.
    if (value > (INT64_MAX - digit) / base) return std::nullopt;
    value = value * base + digit;
    ++pos;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (pos < text.size() && text[pos] != ' ') return std::nullopt;
  if (pos < text.size()) ++pos;
  return value;
}

}  // namespace

std::vector<std::uint8_t> EncodeFileHeader(const YmodemFileInfo& info, int files_left,
                                           std::int64_t bytes_left) {
  std::string text = info.name;
  text.push_back('\0');
  // Mode 100644: a regular Unix file, so that no receiver converts text.
  text += fmt::format("{} {:o} 100644 0 {} {}", info.size.value_or(0),
                      std::max<std::int64_t>(0, info.mtime), files_left, bytes_left);
  text.push_back('\0');
  const std::size_t size =
      text.size() <= static_cast<std::size_t>(kShortBlock) ? kShortBlock : kLongBlock;
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.resize(size, 0);
  return data;
}

std::vector<std::uint8_t> EncodeEndOfBatch() { return std::vector<std::uint8_t>(kShortBlock, 0); }

YmodemFileInfo ParseFileHeader(std::span<const std::uint8_t> data) {
  YmodemFileInfo info;
  const auto name_end = std::find(data.begin(), data.end(), std::uint8_t{0});
  info.name.assign(data.begin(), name_end);
  if (name_end == data.end()) return info;
  const auto fields_begin = name_end + 1;
  const auto fields_end = std::find(fields_begin, data.end(), std::uint8_t{0});
  const std::string fields(fields_begin, fields_end);
  std::size_t pos = 0;
  info.size = TakeNumber(fields, pos, 10);
  if (!info.size) return info;
  if (const auto mtime = TakeNumber(fields, pos, 8)) info.mtime = *mtime;
  return info;
}

std::optional<std::string> SafeReceiveName(std::string_view sender_name) {
  const std::size_t cut = sender_name.find_last_of("/\\:");
  const std::string_view name =
      cut == std::string_view::npos ? sender_name : sender_name.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return std::string(name);
}

}  // namespace ostrel::xmodem
