#include "formats/product.hpp"

#include <cctype>

namespace ostrel {

std::string ProperCase(std::string_view text) {
  std::string out(text);
  bool word_start = true;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ') {
      word_start = true;
      continue;
    }
    c = static_cast<char>(word_start ? std::toupper(u) : std::tolower(u));
    word_start = false;
  }
  return out;
}

}  // namespace ostrel
