// Case changes touch the letters a to z and nothing else.
#include "platform/ascii_case.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(AsciiCaseTest, OnlyTheLettersAToZChange) {
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    const bool lower = i >= 'a' && i <= 'z';
    const bool upper = i >= 'A' && i <= 'Z';
    SCOPED_TRACE(i);
    EXPECT_EQ(AsciiUpper(c), lower ? static_cast<char>(i - 32) : c);
    EXPECT_EQ(AsciiLower(c), upper ? static_cast<char>(i + 32) : c);
  }
  // Code page 437 letters (0x82 e acute, 0x90 E acute) stay as they are.
  EXPECT_EQ(UpperCase("j\x82r\x90me @[`{ mybbs"), "J\x82R\x90ME @[`{ MYBBS");
  EXPECT_EQ(UpperCase(""), "");
}

}  // namespace
}  // namespace ostrel
