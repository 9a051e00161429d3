// MBF single numbers: the known byte patterns, an independent check against
// the IEEE single of the same value, and decoding.
#include "formats/mbf.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace ostrel {
namespace {

TEST(MbfTest, KnownPatterns) {
  struct Case {
    std::uint32_t value;
    MbfSingle bytes;
  };
  const Case cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00}},        {1, {0x00, 0x00, 0x00, 0x81}},
      {2, {0x00, 0x00, 0x00, 0x82}},        {3, {0x00, 0x00, 0x40, 0x82}},
      {10, {0x00, 0x00, 0x20, 0x84}},       {128, {0x00, 0x00, 0x00, 0x88}},
      {0xFFFFFF, {0xFF, 0xFF, 0x7F, 0x98}},
      {0x1000001, {0x00, 0x00, 0x00, 0x99}},  // beyond 24 bits: low bit dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeMbf(c.value), c.bytes) << c.value;
  }
}

// An IEEE single has the same fraction bits; its exponent is biased by 127
// instead of 129 and the sign sits elsewhere.
MbfSingle FromIeee(float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  if (value == 0.0f) return {0, 0, 0, 0};
  return {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>((bits >> 8) & 0xFF),
          static_cast<std::uint8_t>((bits >> 16) & 0x7F),
          static_cast<std::uint8_t>(((bits >> 23) & 0xFF) + 2)};
}

TEST(MbfTest, AgreesWithIeeeAndRoundTripsBelowTwoToTheTwentyFour) {
  auto check = [](std::uint32_t v) {
    MbfSingle mbf = EncodeMbf(v);
    ASSERT_EQ(mbf, FromIeee(static_cast<float>(v))) << v;
    ASSERT_EQ(DecodeMbf(mbf), static_cast<double>(v)) << v;
  };
  for (std::uint32_t v = 0; v < 200000; ++v) check(v);
  for (int bit = 1; bit < 24; ++bit) {
    std::uint32_t p = 1u << bit;
    check(p - 1);
    check(p);
    check(p + 1);
  }
  check(0xFFFFFF);
}

TEST(MbfTest, DecodesSignFractionAndZeroExponent) {
  EXPECT_EQ(DecodeMbf({0x00, 0x00, 0x80, 0x81}), -1.0);
  EXPECT_EQ(DecodeMbf({0x00, 0x00, 0x00, 0x80}), 0.5);
  EXPECT_EQ(DecodeMbf({0x12, 0x34, 0x56, 0x00}), 0.0);  // exponent 0 is zero
  EXPECT_EQ(DecodeMbf({0xFF, 0xFF, 0xFF, 0xFF}), -(std::ldexp(2.0, 126) - std::ldexp(1.0, 103)));
}

}  // namespace
}  // namespace ostrel
