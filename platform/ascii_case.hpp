// Upper and lower case for the letters a to z only.
//
// Every other byte, code page 437 letters included, passes unchanged: that
// is how the board's DOS programs treat case, and what the offline readers
// expect in names and IDs. The C library's toupper/tolower are not used
// because their result depends on the host's locale.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

[[nodiscard]] constexpr bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

[[nodiscard]] constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

[[nodiscard]] constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with a to z made upper case.
[[nodiscard]] inline std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace ostrel
