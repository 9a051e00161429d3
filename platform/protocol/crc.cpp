/*
 * Computes the two transfer checks from 256-entry tables built at compile time. CRC-16 is fed high
 * bit first and has no final step. CRC-32 is fed low bit first from kCrc32Start, and only Crc32
 * complements the result, so callers of the running form complement it themselves.
 */
#include "platform/protocol/crc.hpp"

#include <array>

namespace ostrel {
namespace {

constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    // Each entry is its index placed in the high byte and put through eight polynomial steps; for
    // example i = 1 gives 0x1021.
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    // This is the reflected form: the byte enters at the low end and bits shift right, so input
    // and output need no bit reversal.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table[i] = crc;
  }
  return table;
}

constexpr auto kCrc16Table = MakeCrc16Table();
constexpr auto kCrc32Table = MakeCrc32Table();

}  // namespace

std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t byte) {
  // The CRC's top byte XORed with the new byte picks the entry, and the low byte shifts up; for
  // example crc 0 and byte 1 give index 1, so the result is 0x1021.
  return static_cast<std::uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ byte) & 0xFF]);
}

std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
  for (std::uint8_t byte : bytes) crc = Crc16Update(crc, byte);
  return crc;
}

std::uint32_t Crc32Update(std::uint32_t crc, std::uint8_t byte) {
  return kCrc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

std::uint32_t Crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) crc = kCrc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  // For an empty span this is ~0xFFFFFFFF, which is 0.
  return ~Crc32Update(kCrc32Start, bytes);
}

}  // namespace ostrel
