// The flag test and the conversions between a flag byte and its eight
// "X"/"-" characters.
#include "formats/flag_sets.hpp"

#include <cstddef>

namespace ostrel {

bool FlagsSatisfied(const FlagBytes& required, const FlagBytes& held) {
  for (std::size_t set = 0; set < required.size(); ++set) {
    // required & ~held keeps the flags that are asked for but not held: required 0x05 and held
    // 0x04 leave 0x01, so the test fails. A requirement of all zero bytes always passes.
    if ((required[set] & ~held[set]) != 0) return false;
  }
  return true;
}

std::uint8_t FlagByteFromText(std::string_view text) {
  std::uint8_t set = 0;
  for (std::size_t k = 0; k < text.size() && k < 8; ++k) {
    // Any character but an uppercase 'X' counts as a clear flag, so a lowercase 'x' sets nothing.
    if (text[k] == 'X') set = static_cast<std::uint8_t>(set | (1u << k));
  }
  return set;
}

FlagBytes FlagBytesFromTexts(const std::array<std::string_view, 4>& texts) {
  FlagBytes out{};
  for (std::size_t set = 0; set < texts.size(); ++set) out[set] = FlagByteFromText(texts[set]);
  return out;
}

std::string FlagTextOfByte(std::uint8_t set) {
  std::string text(8, '-');
  for (std::size_t k = 0; k < 8; ++k) {
    if ((set >> k) & 1u) text[k] = 'X';
  }
  return text;
}

}  // namespace ostrel
