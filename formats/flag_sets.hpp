// The four flag sets A, B, C, D of callers, boards and file areas.
//
// A flag set is one byte: bit k - 1 stands for flag k (1..8) of the set. The
// door kit hands a caller's set to the door as eight characters, character
// k being "X" when flag k is set and "-" when not ("X-------" = flag 1).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// Sets A, B, C, D in that order.
using FlagBytes = std::array<std::uint8_t, 4>;

// True when the caller holds every flag that `required` asks for; flags the
// requirement does not name never matter.
[[nodiscard]] bool FlagsSatisfied(const FlagBytes& required, const FlagBytes& held);

// One set from its eight-character text: character k = "X" sets flag k.
// A shorter text leaves the missing flags clear; characters past the eighth
// are ignored.
[[nodiscard]] std::uint8_t FlagByteFromText(std::string_view text);

// The four sets from their texts (A, B, C, D).
[[nodiscard]] FlagBytes FlagBytesFromTexts(const std::array<std::string_view, 4>& texts);

// The eight-character text of one set.
[[nodiscard]] std::string FlagTextOfByte(std::uint8_t set);

}  // namespace ostrel
