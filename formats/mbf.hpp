// Microsoft Binary Format (MBF) single-precision numbers, as QWK index files
// hold block numbers.
//
//   OFFSET  SIZE  FIELD
//        0     1  fraction bits 7..0 (the lowest)
//        1     1  fraction bits 15..8
//        2     1  sign in bit 7 (0 = positive), fraction bits 22..16 below it
//        3     1  exponent, bias 129: value = 1.f x 2^(exponent - 129);
//                 exponent 0 means the value 0
//
// The leading 1 of the fraction is implied and not stored.
#pragma once

#include <array>
#include <cstdint>

namespace ostrel {

using MbfSingle = std::array<std::uint8_t, 4>;

// Encodes a whole number. Fraction bits beyond the 23 kept are dropped, so
// numbers below 2^24 are exact; 0 is four zero bytes.
[[nodiscard]] MbfSingle EncodeMbf(std::uint32_t value);

// The value an MBF single stands for (exact: a double holds every one).
[[nodiscard]] double DecodeMbf(const MbfSingle& mbf);

}  // namespace ostrel
