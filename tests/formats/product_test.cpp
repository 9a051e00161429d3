// Proper case for callers' names.
#include "formats/product.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(ProperCaseTest, FirstLetterOfEachBlankSeparatedWordUpperTheRestLower) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"john doe", "John Doe"},
      {"JOHN  DOE", "John  Doe"},
      {" leading and trailing ", " Leading And Trailing "},
      {"\x82mile z\x90ta", "\x82mile Z\x90ta"},  // code page 437 letters kept
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProperCase(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace ostrel
