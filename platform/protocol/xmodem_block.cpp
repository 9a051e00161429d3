/*
 * Builds and checks single Xmodem-family blocks in memory. EncodeBlock lays out the header, the
 * number and its complement, the padded data and the check. DecodeBlockBody takes the bytes after
 * a header the caller has already read, and its data span points into the caller's buffer, so it
 * lives only as long as that buffer.
 */
#include "platform/protocol/xmodem_block.hpp"

#include <algorithm>

#include "platform/protocol/crc.hpp"

namespace ostrel::xmodem {
namespace {

std::uint8_t Checksum(std::span<const std::uint8_t> data) {
  unsigned sum = 0;
  for (std::uint8_t byte : data) sum += byte;
  // The checksum is the sum modulo 256: for example data 0xFF, 0x02 sums to 0x101 and is kept as
  // 0x01.
  return static_cast<std::uint8_t>(sum & 0xFF);
}

}  // namespace

std::vector<std::uint8_t> EncodeBlock(std::uint8_t number, std::span<const std::uint8_t> data,
                                      int block_size, BlockCheck check, std::uint8_t pad) {
  std::vector<std::uint8_t> block;
  block.reserve(1 + static_cast<std::size_t>(BodySize(block_size, check)));
  // Any size other than kLongBlock gets SOH, so the caller must pass 128 or 1024 for the header to
  // match the data.
  block.push_back(block_size == kLongBlock ? kStx : kSoh);
  block.push_back(number);
  // Block 1 gets 0xFE and block 0 gets 0xFF.
  block.push_back(static_cast<std::uint8_t>(0xFF - number));
  const std::size_t used = std::min(data.size(), static_cast<std::size_t>(block_size));
  block.insert(block.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(used));
  // Pads the data out to block_size; for example 3 data bytes in a 128-byte block get 125 pad
  // bytes.
  block.resize(3 + static_cast<std::size_t>(block_size), pad);
  const std::span<const std::uint8_t> payload(block.data() + 3,
                                              static_cast<std::size_t>(block_size));
  if (check == BlockCheck::kCrc16) {
    const std::uint16_t crc = Crc16(payload);
    block.push_back(static_cast<std::uint8_t>(crc >> 8));
    block.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  } else {
    block.push_back(Checksum(payload));
  }
  return block;
}

DecodedBlock DecodeBlockBody(std::span<const std::uint8_t> body, int block_size, BlockCheck check) {
  DecodedBlock decoded;
  if (body.size() < static_cast<std::size_t>(BodySize(block_size, check))) {
    // A short body is reported as a bad check, so the caller answers it like any corrupted block.
    decoded.fault = BlockFault::kBadCheck;
    return decoded;
  }
  decoded.number = body[0];
  // Number and data are set before the number test, so a kBadNumber result still carries both.
  decoded.data = body.subspan(2, static_cast<std::size_t>(block_size));
  if (static_cast<std::uint8_t>(0xFF - body[0]) != body[1]) {
    decoded.fault = BlockFault::kBadNumber;
    return decoded;
  }
  const std::span<const std::uint8_t> tail = body.subspan(2 + static_cast<std::size_t>(block_size));
  bool good = false;
  if (check == BlockCheck::kCrc16) {
    const std::uint16_t crc = Crc16(decoded.data);
    // High byte first, as EncodeBlock writes it.
    good = tail[0] == (crc >> 8) && tail[1] == (crc & 0xFF);
  } else {
    good = tail[0] == Checksum(decoded.data);
  }
  if (!good) decoded.fault = BlockFault::kBadCheck;
  return decoded;
}

}  // namespace ostrel::xmodem
