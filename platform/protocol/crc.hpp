// The two checks of the transfer protocols: CRC-16 (polynomial 0x1021,
// start 0, as Xmodem-CRC, Ymodem and Zmodem's 16-bit frames use it) and
// CRC-32 (the reflected 0xEDB88320 of Zmodem's 32-bit frames, start and
// final XOR 0xFFFFFFFF).
#pragma once

#include <cstdint>
#include <span>

namespace ostrel {

[[nodiscard]] std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t byte);
[[nodiscard]] std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);

// Running form: start with kCrc32Start, feed bytes, finish with ~crc.
inline constexpr std::uint32_t kCrc32Start = 0xFFFFFFFFu;
[[nodiscard]] std::uint32_t Crc32Update(std::uint32_t crc, std::uint8_t byte);
[[nodiscard]] std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
// Feeds a run of bytes into a running CRC-32 (no final complement).
[[nodiscard]] std::uint32_t Crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace ostrel
