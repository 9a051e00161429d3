// Picture masks of entry fields: which character a field position accepts and
// what is stored for it.
//
// A text field's picture has one character per position, and the field holds
// at most as many characters as its picture has:
//   "!"  any character; a letter is stored in upper case
//   "X"  any character, stored as typed
//   "x"  any character; a letter typed directly after a blank or a hyphen is
//        stored in upper case (the first position has nothing before it, so
//        a letter there is stored as typed)
//   "9"  a digit only
// Any other picture character is a literal that the field shows and the
// cursor skips (the "-" of "mm-dd-yyyy").
// Characters are CP437 codes; only the ASCII letters a..z have an upper case.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel {

// True for the four picture characters that take typed input.
[[nodiscard]] bool IsPictureInput(char picture_char);

// What is stored when `typed` is entered at a position whose picture
// character is `picture_char`, with `previous` the character before it in the
// field (nullopt at the first position). nullopt: the position refuses it
// (a non-digit for "9", anything for a literal).
[[nodiscard]] std::optional<std::uint8_t> ApplyPicture(char picture_char, std::uint8_t typed,
                                                       std::optional<std::uint8_t> previous);

// Number of input positions of a picture (literals not counted).
[[nodiscard]] int PictureInputCount(std::string_view picture);

}  // namespace ostrel
