// The block of the Xmodem family, as it goes on the wire:
//
//   offset  size         content
//   0       1            SOH (128 data bytes) or STX (1024 data bytes)
//   1       1            block number n, modulo 256
//   2       1            255 - n
//   3       128 / 1024   data; the last block of a file is padded
//   end     1 or 2       checksum: low 8 bits of the sum of the data bytes;
//                        CRC-16: of the data bytes only, high byte first
//
// The header byte and the two numbers are not covered by the check. These
// are pure functions: the engines do the reading and writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ostrel::xmodem {

inline constexpr std::uint8_t kSoh = 0x01;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kCan = 0x18;
inline constexpr std::uint8_t kSub = 0x1A;         // pad byte of a file's last block
inline constexpr std::uint8_t kCrcStart = 'C';     // receiver: start, CRC-16 wanted
inline constexpr std::uint8_t kStreamStart = 'G';  // receiver: start, CRC-16, no ACKs

inline constexpr int kShortBlock = 128;
inline constexpr int kLongBlock = 1024;

enum class BlockCheck : std::uint8_t { kChecksum, kCrc16 };

[[nodiscard]] constexpr int CheckSize(BlockCheck check) {
  return check == BlockCheck::kCrc16 ? 2 : 1;
}

// Bytes that follow the header byte: the two numbers, the data, the check.
[[nodiscard]] constexpr int BodySize(int block_size, BlockCheck check) {
  return 2 + block_size + CheckSize(check);
}

// The whole block for `data`, which is padded with `pad` up to
// `block_size` (128 or 1024; data longer than that is cut).
[[nodiscard]] std::vector<std::uint8_t> EncodeBlock(std::uint8_t number,
                                                    std::span<const std::uint8_t> data,
                                                    int block_size, BlockCheck check,
                                                    std::uint8_t pad = kSub);

enum class BlockFault : std::uint8_t {
  kNone,
  kBadNumber,  // n and 255 - n disagree
  kBadCheck,   // checksum or CRC wrong
};

struct DecodedBlock {
  BlockFault fault = BlockFault::kNone;
  std::uint8_t number = 0;
  std::span<const std::uint8_t> data;  // into the body given
};

// Checks a body of BodySize(block_size, check) bytes.
[[nodiscard]] DecodedBlock DecodeBlockBody(std::span<const std::uint8_t> body, int block_size,
                                           BlockCheck check);

}  // namespace ostrel::xmodem
