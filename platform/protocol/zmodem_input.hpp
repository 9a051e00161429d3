// Zmodem input: what arrives from the other end, read from the line in large
// pieces and taken apart into headers and data subpackets.
//
// Every wait is cut into short slices; before each read the observer is
// asked whether the sysop wants the transfer stopped, so that a long wait or
// a fast stream can always be interrupted.
//
// Bytes that are not part of a frame (an XON or XOFF that the line put in,
// and with control escaping in force any bare control byte) are dropped, as
// the protocol wants. Five CANs in a row, inside or outside a frame, are the
// other end's cancel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/line.hpp"
#include "platform/protocol/protocol_engine.hpp"
#include "platform/protocol/zmodem_frame.hpp"

namespace ostrel::zmodem {

enum class InputStatus : std::uint8_t {
  kOk,
  kTimeout,  // nothing (whole) arrived in time
  kCarrierLost,
  kAborted,    // the observer asked to stop
  kCancelled,  // five CANs from the other end
  kGarbled,    // a bad check, a bad escape, an oversize subpacket, too much garbage
};

[[nodiscard]] ProtocolStatus FailureStatus(InputStatus status);

struct HeaderRead {
  InputStatus status = InputStatus::kOk;
  Header header;
  bool crc32 = false;  // the header came in the binary CRC-32 form
};

struct SubpacketRead {
  InputStatus status = InputStatus::kOk;
  std::uint8_t end = 0;  // kZcrce, kZcrcg, kZcrcq or kZcrcw
};

// What the sender finds in the back channel while it streams.
enum class BackChannel : std::uint8_t { kQuiet, kHeaderComing, kPaused, kCarrierLost };

class ZmodemInput {
 public:
  ZmodemInput(Line& line, TransferObserver& observer);

  // With control escaping in force, bare control bytes are line noise.
  void SetDropControls(bool drop);

  // The next header; garbage before it is skipped (up to a bound). The wait
  // is for the header's first byte and for each byte after it.
  [[nodiscard]] HeaderRead ReadHeader(std::int64_t timeout_ms);

  // The next data subpacket into `data` (at most kMaxSubpacket bytes), its
  // check tested. `crc32` follows the form of the frame's header.
  [[nodiscard]] SubpacketRead ReadSubpacket(bool crc32, std::int64_t timeout_ms,
                                            std::vector<std::uint8_t>& data);

  // One raw byte (or -1 when none came in time); for the "OO" at the end.
  [[nodiscard]] int ReadRawByte(std::int64_t timeout_ms);

  // The sender's look at the back channel: takes what has arrived without
  // waiting. A header's start (ZPAD or CAN) stays in the buffer for
  // ReadHeader; other bytes are noise and dropped.
  [[nodiscard]] BackChannel Poll();

  // Waits for the XON that ends an XOFF; false when it did not come.
  [[nodiscard]] InputStatus WaitForXon(std::int64_t timeout_ms);

 private:
  enum : std::uint8_t { kPlain = 0, kEscapeByte = 1, kNoise = 2 };
  // Decoded bytes of ReadDecoded: data 0..255, or kFrameEnd | end character.
  static constexpr int kFrameEnd = 0x100;

  // Makes at least one unread byte available, waiting up to `timeout_ms`.
  [[nodiscard]] InputStatus Fill(std::int64_t timeout_ms);
  // The next raw byte, or a negative InputStatus value.
  [[nodiscard]] int Next(std::int64_t timeout_ms);
  // The next byte with the link escape taken off and noise dropped; a
  // negative value is -InputStatus.
  [[nodiscard]] int ReadDecoded(std::int64_t timeout_ms);
  [[nodiscard]] HeaderRead ReadHexHeader(std::int64_t timeout_ms);
  [[nodiscard]] HeaderRead ReadBinaryHeader(bool crc32, std::int64_t timeout_ms);
  void SkipLineEnd();

  Line& line_;
  TransferObserver& observer_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::array<std::uint8_t, 256> kind_{};
};

}  // namespace ostrel::zmodem
