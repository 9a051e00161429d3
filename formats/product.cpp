// Texts the product writes in its own way: names in proper case.
#include "formats/product.hpp"

#include "platform/ascii_case.hpp"

namespace ostrel {

std::string ProperCase(std::string_view text) {
  std::string out(text);
  bool word_start = true;
  for (char& c : out) {
    if (c == ' ') {
      word_start = true;
      continue;
    }
    c = word_start ? AsciiUpper(c) : AsciiLower(c);
    word_start = false;
  }
  return out;
}

}  // namespace ostrel
