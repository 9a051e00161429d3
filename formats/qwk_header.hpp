// The 128-byte message header block of MESSAGES.DAT and of a reply .MSG file.
//
// Every QWK packet file of messages is a run of 128-byte blocks; a message is
// one header block followed by its text blocks. All text in a header is
// padded with spaces, never with zero bytes. Offsets from 0 in the block:
//
//   OFFSET  SIZE  FIELD        CONTENT
//        0     1  Status       '+' private, ' ' public ('*' also private on read)
//        1     7  MsgNumber    message number, decimal, left-justified
//        8     8  Date         "MM-DD-YY"
//       16     5  Time         "HH:MM"
//       21    25  To           upper case, cut or space-padded to 25
//       46    25  From         upper case, cut or space-padded to 25
//       71    25  Subject      case kept, cut or space-padded to 25
//       96    12  Password     12 spaces
//      108     8  RefNumber    message replied to, decimal, left-justified;
//                              8 spaces when there is none
//      116     6  BlockCount   blocks of the message, header included,
//                              decimal, left-justified
//      122     1  ActiveFlag   0xE1
//      123     1  ConfNumber   conference number, one unsigned byte
//      124     1  -            0x00: readers take bytes 123-124 as one 16-bit
//                              little-endian conference number
//      125     3  -            spaces
//
// Numbers are plain ASCII decimal; there is no binary field but ConfNumber.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.hpp"

namespace ostrel {

// Every block of a QWK message file is this long.
inline constexpr std::size_t kQwkBlockSize = 128;
using QwkBlock = std::array<std::uint8_t, kQwkBlockSize>;

// The values a header is composed from, as the message base holds them.
struct QwkHeaderFields {
  bool is_private = false;
  std::uint16_t msg_number = 0;
  std::string date;  // "MM-DD-YY" as stored
  std::string time;  // "HH:MM" as stored
  std::string to;
  std::string from;
  std::string subject;
  std::uint16_t reply_to = 0;     // 0 = not a reply
  std::uint32_t block_count = 1;  // header included; at most 999999
  std::uint8_t conference = 0;
};

class QwkHeader : public ByteImage<kQwkBlockSize> {
 public:
  static constexpr std::size_t kStatusOffset = 0;
  static constexpr std::size_t kMsgNumberOffset = 1;
  static constexpr std::size_t kMsgNumberSize = 7;
  static constexpr std::size_t kDateOffset = 8;
  static constexpr std::size_t kDateSize = 8;
  static constexpr std::size_t kTimeOffset = 16;
  static constexpr std::size_t kTimeSize = 5;
  static constexpr std::size_t kToOffset = 21;
  static constexpr std::size_t kFromOffset = 46;
  static constexpr std::size_t kSubjectOffset = 71;
  static constexpr std::size_t kNameSize = 25;  // To, From and Subject
  static constexpr std::size_t kPasswordOffset = 96;
  static constexpr std::size_t kPasswordSize = 12;
  static constexpr std::size_t kRefNumberOffset = 108;
  static constexpr std::size_t kRefNumberSize = 8;
  static constexpr std::size_t kBlockCountOffset = 116;
  static constexpr std::size_t kBlockCountSize = 6;
  static constexpr std::size_t kActiveFlagOffset = 122;
  static constexpr std::size_t kConfNumberOffset = 123;
  static constexpr std::size_t kConfHighOffset = 124;
  static constexpr std::uint8_t kActiveFlag = 0xE1;
  static constexpr std::uint32_t kMaxBlockCount = 999999;

  // Builds the header block the door writes for a message. Throws
  // std::out_of_range when the block count does not fit its six digits.
  [[nodiscard]] static QwkHeader Compose(const QwkHeaderFields& fields);

  // Wraps a block read from a file.
  [[nodiscard]] static QwkHeader FromBlock(const QwkBlock& block);

  // Fields as the door reads them from a reply.
  [[nodiscard]] char Status() const { return static_cast<char>(bytes[kStatusOffset]); }
  [[nodiscard]] bool IsPrivate() const;  // Status '*' or '+'
  // The 25 characters with trailing spaces removed.
  [[nodiscard]] std::string To() const;
  [[nodiscard]] std::string From() const;
  [[nodiscard]] std::string Subject() const;
  // The raw 8 and 5 characters.
  [[nodiscard]] std::string Date() const;
  [[nodiscard]] std::string Time() const;
  // The 8 characters as a decimal number, blanks around it allowed; 0 when
  // they are not a number or do not fit a message number (no reply link).
  [[nodiscard]] std::uint16_t RefNumber() const;
  // The 6 characters with surrounding blanks and control characters
  // removed, as a decimal number; 0 when they are not a number.
  [[nodiscard]] std::uint32_t BlockCount() const;
  // Byte 123 alone: a reader's high byte at 124 is not read.
  [[nodiscard]] std::uint8_t ConfNumber() const { return bytes[kConfNumberOffset]; }
};
static_assert(sizeof(QwkHeader::bytes) == 128);

}  // namespace ostrel
