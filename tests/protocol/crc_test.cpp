#include "platform/protocol/crc.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace ostrel {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The published check values of "123456789" for both polynomials.
TEST(CrcTest, CheckValues) {
  EXPECT_EQ(Crc16(Bytes("123456789")), 0x31C3);
  EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc16(Bytes("")), 0);
  EXPECT_EQ(Crc32(Bytes("")), 0u);
}

}  // namespace
}  // namespace ostrel
