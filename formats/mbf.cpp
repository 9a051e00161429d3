// Whole numbers to and from MBF singles: numbers below 2^24 are stored
// exactly; larger ones keep their 24 highest bits.
#include "formats/mbf.hpp"

#include <bit>
#include <cmath>

namespace ostrel {
namespace {

constexpr int kExponentBias = 129;
constexpr int kFractionBits = 23;
constexpr std::uint32_t kFractionMask = (1u << kFractionBits) - 1;

}  // namespace

MbfSingle EncodeMbf(std::uint32_t value) {
  if (value == 0) return {0, 0, 0, 0};
  // Position of the leading 1, which the format leaves implied.
  int top = std::bit_width(value) - 1;
  std::uint32_t fraction = top <= kFractionBits ? value << (kFractionBits - top)
                                                : value >> (top - kFractionBits);
  fraction &= kFractionMask;
  return {static_cast<std::uint8_t>(fraction & 0xFF),
          static_cast<std::uint8_t>((fraction >> 8) & 0xFF),
          static_cast<std::uint8_t>((fraction >> 16) & 0x7F),  // sign bit 0
          static_cast<std::uint8_t>(top + kExponentBias)};
}

double DecodeMbf(const MbfSingle& mbf) {
  if (mbf[3] == 0) return 0.0;
  // The stored fraction with its implied leading 1 put back.
  std::uint32_t mantissa = (1u << kFractionBits) |
                           (static_cast<std::uint32_t>(mbf[2] & 0x7F) << 16) |
                           (static_cast<std::uint32_t>(mbf[1]) << 8) | mbf[0];
  double v = std::ldexp(static_cast<double>(mantissa), mbf[3] - kExponentBias - kFractionBits);
  return (mbf[2] & 0x80) ? -v : v;
}

}  // namespace ostrel
