// Parsing the "&base,IRQ" argument.
#include "platform/uart_argument.hpp"

#include <charconv>
#include <vector>

#include <fmt/format.h>

namespace ostrel {

namespace {

// Space, '&' and ',' all separate words, and runs of them give no empty words: "& $2F8 , 3" gives
// "$2F8" and "3"; the end of text acts as a last separator.
std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ' && text[i] != '&' && text[i] != ',') continue;
    if (i > start) words.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return words;
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text, int base) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be a number that fits T: "3F8x", an empty word or a value too large all
  // give nothing.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::uint8_t> IrqVector(int irq) {
  // IRQ 3 gives 0x0B and IRQ 10 gives 0x72; any other number gives no vector.
  if (irq >= 2 && irq <= 7) return static_cast<std::uint8_t>(0x08 + irq);
  if (irq >= 8 && irq <= 15) return static_cast<std::uint8_t>(0x70 + irq - 8);
  return std::nullopt;
}

std::optional<UartSetting> ParseUartArgument(std::string_view argument) {
  if (!argument.starts_with('&')) return std::nullopt;
  const std::vector<std::string_view> words = SplitWords(argument);
  if (words.size() < 2) return std::nullopt;
  std::string_view base_text = words[0];
  if (base_text.starts_with('$')) base_text.remove_prefix(1);
  const std::optional<std::uint16_t> base = ParseWhole<std::uint16_t>(base_text, 16);
  const std::optional<int> irq = ParseWhole<int>(words[1], 10);
  // Words after the second are ignored, and an IRQ with no vector is still accepted, with the
  // vector empty.
  if (!base || !irq || *irq < 0) return std::nullopt;
  return UartSetting{*base, *irq, IrqVector(*irq)};
}

std::string UartAddressLine(const UartSetting& setting) {
  // The base is four upper-case hex digits, zero-padded: 0x2F8 shows as 02F8.
  return fmt::format("Address = {:04X}   IRQ = {}", setting.base, setting.irq);
}

}  // namespace ostrel
