// Picture mask characters of entry fields.
#include "platform/ui_picture.hpp"

#include "platform/ascii_case.hpp"

namespace ostrel {
namespace {

// Decides for each picture character whether a typed byte is stored and in what case: '!' always
// upper-cases, 'X' keeps it, 'x' upper-cases only after a blank or hyphen, '9' takes digits, and
// anything else refuses. Upper converts a byte through the ASCII case helper.
std::uint8_t Upper(std::uint8_t c) {
  return static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(c)));
}

}  // namespace

bool IsPictureInput(char picture_char) {
  return picture_char == '!' || picture_char == 'X' || picture_char == 'x' ||
         picture_char == '9';
}

std::optional<std::uint8_t> ApplyPicture(char picture_char, std::uint8_t typed,
                                         std::optional<std::uint8_t> previous) {
  switch (picture_char) {
    case '!':
      return Upper(typed);
    case 'X':
      return typed;
    case 'x':
      if (previous && (*previous == ' ' || *previous == '-')) return Upper(typed);
      return typed;
    case '9':
      // Compared by byte value, so only the ASCII digits pass.
      if (typed >= '0' && typed <= '9') return typed;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

int PictureInputCount(std::string_view picture) {
  int count = 0;
  for (char c : picture) {
    if (IsPictureInput(c)) ++count;
  }
  return count;
}

}  // namespace ostrel
