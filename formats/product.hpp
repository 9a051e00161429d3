// The product's name and version as its files and texts carry them.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

inline constexpr std::string_view kProductName = "Ostrel";
inline constexpr std::string_view kProductVersion = "3.2";
// The layout version written into the configuration file.
inline constexpr std::string_view kConfigLayoutVersion = "3.1";

// Puts text in proper case: the first letter of each word upper case, the
// rest lower case (words are separated by blanks).
[[nodiscard]] std::string ProperCase(std::string_view text);

}  // namespace ostrel
