/*
 * Reads what the other end sends into a 64 KiB buffer and takes it apart into Zmodem headers and
 * data subpackets. Fill and Next are the base that every other reader pulls bytes through; pos_
 * and end_ mark the unread part of buffer_. Because of this, a header start that Poll or
 * WaitForXon leaves in place is found by the next ReadHeader. ReadDecoded takes off the link
 * escape using the kind_ table that SetDropControls builds. Failures travel inside the int results
 * as negated InputStatus values, and frame ends travel as values with kFrameEnd set.
 */
#include "platform/protocol/zmodem_input.hpp"

#include <algorithm>
#include <cstring>

#include "platform/protocol/crc.hpp"

namespace ostrel::zmodem {
namespace {

// Reads are this large, so that a fast stream costs few system calls.
constexpr std::size_t kBufferSize = 64 * 1024;
// A wait is cut into slices this long, between which the observer is asked.
constexpr std::int64_t kSliceMs = 100;
// Garbage skipped while looking for a header before the read fails. Large,
// because after a ZRPOS everything still in flight is garbage; a flood of
// bytes that never holds a header must still end.
constexpr std::size_t kGarbageLimit = 4 * 1024 * 1024;

// The 0x7F mask makes 0x91 and 0x93 count the same as XON 0x11 and XOFF 0x13.
bool IsFlowControl(std::uint8_t byte) { return (byte & 0x7F) == kXon || (byte & 0x7F) == kXoff; }

// Gives the value of one lower-case hex digit, or -1 for any other byte; the hex header reader
// treats -1 as a garbled header.
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is refused, as other readers refuse it
}

}  // namespace

ProtocolStatus FailureStatus(InputStatus status) {
  switch (status) {
    case InputStatus::kOk: return ProtocolStatus::kOk;
    case InputStatus::kTimeout: return ProtocolStatus::kTimeout;
    case InputStatus::kCarrierLost: return ProtocolStatus::kCarrierLost;
    case InputStatus::kAborted: return ProtocolStatus::kAbortedLocally;
    case InputStatus::kCancelled: return ProtocolStatus::kCancelledByPeer;
    case InputStatus::kGarbled: return ProtocolStatus::kTooManyErrors;
  }
  return ProtocolStatus::kProtocolError;
}

ZmodemInput::ZmodemInput(Line& line, TransferObserver& observer)
    : line_(line), observer_(observer), buffer_(kBufferSize) {
  // kind_ starts all zero, which is kPlain, so without this call ZDLE would never be decoded and
  // XON or XOFF never dropped.
  SetDropControls(false);
}

void ZmodemInput::SetDropControls(bool drop) {
  // The table is rebuilt from scratch, so a later call with `drop` false clears the control
  // entries again.
  kind_.fill(kPlain);
  if (drop) {
    for (int byte = 0; byte < 0x20; ++byte) {
      kind_[byte] = kNoise;
      kind_[byte | 0x80] = kNoise;
    }
  }
  // These lines must come after the control loop. ZDLE (0x18) lies inside 00-1F, so the last line
  // overrides its noise entry, and XON and XOFF of both parities are noise whatever `drop` says.
  for (int byte : {0x11, 0x91, 0x13, 0x93}) kind_[byte] = kNoise;
  kind_[kZdle] = kEscapeByte;
}

InputStatus ZmodemInput::Fill(std::int64_t timeout_ms) {
  // Unread bytes are served first; a read happens only when the buffer is empty, and it refills
  // from offset 0.
  if (pos_ < end_) return InputStatus::kOk;
  pos_ = 0;
  end_ = 0;
  // A negative timeout counts as zero: one read with a zero wait, then kTimeout.
  std::int64_t left = std::max<std::int64_t>(timeout_ms, 0);
  for (;;) {
    // The observer is asked before every slice. A 250 ms wait becomes reads of 100, 100 and 50 ms,
    // so a stop request is seen within about 100 ms.
    if (observer_.AbortRequested()) return InputStatus::kAborted;
    const std::int64_t slice = std::min(left, kSliceMs);
    const ReadResult got = line_.Read(buffer_, slice);
    if (got.status == LineStatus::kOk) {
      end_ = got.count;
      return InputStatus::kOk;
    }
    if (got.status == LineStatus::kCarrierLost) return InputStatus::kCarrierLost;
    left -= slice;
    if (left <= 0) return InputStatus::kTimeout;
  }
}

int ZmodemInput::Next(std::int64_t timeout_ms) {
  const InputStatus status = Fill(timeout_ms);
  // Failures are 1..5 negated, so a single int holds either a byte 0..255 or a failure; kOk never
  // reaches this line.
  if (status != InputStatus::kOk) return -static_cast<int>(status);
  return buffer_[pos_++];
}

int ZmodemInput::ReadRawByte(std::int64_t timeout_ms) {
  const int byte = Next(timeout_ms);
  // Callers only need to know whether a byte came, so every failure becomes -1.
  return byte < 0 ? -1 : byte;
}

int ZmodemInput::ReadDecoded(std::int64_t timeout_ms) {
  for (;;) {
    int byte = Next(timeout_ms);
    if (byte < 0) return byte;
    const std::uint8_t kind = kind_[byte];
    // A noise byte is skipped, and the next byte gets the full timeout again.
    if (kind == kNoise) continue;
    if (kind == kPlain) return byte;

    // ZDLE: the escaped byte follows, or more CANs of a cancel.
    int cans = 1;
    // kZdle equals kCan, so the ZDLE counts as the first CAN; four more CANs after it make the
    // five of a cancel. XON and XOFF are skipped without breaking the run.
    for (;;) {
      byte = Next(timeout_ms);
      if (byte < 0) return byte;
      if (IsFlowControl(static_cast<std::uint8_t>(byte))) continue;
      if (byte != kCan) break;
      if (++cans >= 5) return -static_cast<int>(InputStatus::kCancelled);
    }
    // Two to four CANs followed by another byte is neither a cancel nor a valid escape.
    if (cans > 1) return -static_cast<int>(InputStatus::kGarbled);
    // Frame ends 0x68..0x6B are tagged with 0x100 so they differ from data bytes; ZDLE 'h' gives
    // 0x168.
    if (byte >= kZcrce && byte <= kZcrcw) return kFrameEnd | byte;
    if (byte == kZrub0) return 0x7F;
    if (byte == kZrub1) return 0xFF;
    // Other escapes have bit 6 set and bit 5 clear, and flipping 0x40 restores the byte: ZDLE 0x58
    // gives 0x18, and ZDLE 0xD1 gives 0x91.
    if ((byte & 0x60) == 0x40) return byte ^ 0x40;
    return -static_cast<int>(InputStatus::kGarbled);
  }
}

HeaderRead ZmodemInput::ReadHeader(std::int64_t timeout_ms) {
  int cans = 0;
  std::size_t garbage = 0;
  for (;;) {
    int byte = Next(timeout_ms);
    if (byte < 0) return {static_cast<InputStatus>(-byte), {}, false};
    if (byte == kZpad) {
      // A run of ZPADs is one header start; the loop leaves the first byte after the run in
      // `byte`.
      do {
        byte = Next(timeout_ms);
        if (byte < 0) return {static_cast<InputStatus>(-byte), {}, false};
      } while (byte == kZpad);
      if (byte == kZdle) {
        byte = Next(timeout_ms);
        if (byte < 0) return {static_cast<InputStatus>(-byte), {}, false};
        if (byte == kZhex) return ReadHexHeader(timeout_ms);
        if (byte == kZbin) return ReadBinaryHeader(false, timeout_ms);
        if (byte == kZbin32) return ReadBinaryHeader(true, timeout_ms);
        // The 2 counts the ZDLE and this CAN, so three further CANs complete the five of a cancel.
        cans = byte == kCan ? 2 : 0;  // "* ZDLE CAN": the start of a cancel
      } else {
        cans = 0;
      }
    } else if (byte == kCan) {
      if (++cans >= 5) return {InputStatus::kCancelled, {}, false};
    } else {
      cans = 0;
    }
    // Garbage is counted once per pass of the loop, not per byte, so a ZPAD run and the bytes
    // after it count as one.
    if (++garbage > kGarbageLimit) return {InputStatus::kGarbled, {}, false};
  }
}

// Seven bytes, sent as fourteen hex digits: the type, b1..b4, and the CRC-16 with its high byte
// first.
HeaderRead ZmodemInput::ReadHexHeader(std::int64_t timeout_ms) {
  std::array<std::uint8_t, 7> content{};
  for (std::uint8_t& value : content) {
    int digits[2];
    for (int& digit : digits) {
      int byte;
      do {
        byte = Next(timeout_ms);
        if (byte < 0) return {static_cast<InputStatus>(-byte), {}, false};
        byte &= 0x7F;  // a hex header may come with parity
      } while (byte == kXon || byte == kXoff);
      digit = HexValue(byte);
      if (digit < 0) return {InputStatus::kGarbled, {}, false};
    }
    // For example, the digits '0' '9' give 0x09.
    value = static_cast<std::uint8_t>(digits[0] << 4 | digits[1]);
  }
  Header header;
  header.type = content[0];
  std::copy(content.begin() + 1, content.begin() + 5, header.data.begin());
  const std::uint16_t crc = static_cast<std::uint16_t>(content[5] << 8 | content[6]);
  if (crc != HeaderCrc16(header)) return {InputStatus::kGarbled, {}, false};
  // Reads off the line end that follows the header so it is not left as garbage for the next read.
  SkipLineEnd();
  return {InputStatus::kOk, header, false};
}

void ZmodemInput::SkipLineEnd() {
  // CR LF (either with parity) or a lone LF; take only what is already here
  // or comes at once, so that a missing one costs no long wait.
  constexpr std::int64_t kShortWaitMs = 50;
  // The line end is taken as CR then LF; a lone LF in place of the CR ends the loop early. Any
  // other byte, or nothing within 50 ms, is left for the next read.
  for (int wanted : {0x0D, 0x0A}) {
    if (Fill(kShortWaitMs) != InputStatus::kOk) return;
    if ((buffer_[pos_] & 0x7F) == wanted) {
      ++pos_;
    } else if (wanted == 0x0D && (buffer_[pos_] & 0x7F) == 0x0A) {
      ++pos_;
      return;
    } else {
      return;
    }
  }
}

HeaderRead ZmodemInput::ReadBinaryHeader(bool crc32, std::int64_t timeout_ms) {
  std::array<std::uint8_t, 9> content{};
  // A binary header is 7 decoded bytes with a CRC-16 or 9 with a CRC-32: the type, four data
  // bytes, then the check.
  const std::size_t length = crc32 ? 9 : 7;
  for (std::size_t i = 0; i < length; ++i) {
    const int value = ReadDecoded(timeout_ms);
    if (value < 0) return {static_cast<InputStatus>(-value), {}, crc32};
    // A subpacket end inside a header can only be damage.
    if (value & kFrameEnd) return {InputStatus::kGarbled, {}, crc32};
    content[i] = static_cast<std::uint8_t>(value);
  }
  Header header;
  header.type = content[0];
  std::copy(content.begin() + 1, content.begin() + 5, header.data.begin());
  bool good;
  if (crc32) {
    // The CRC-32 comes least significant byte first, the opposite order to the CRC-16 above.
    const std::uint32_t got = content[5] | (std::uint32_t{content[6]} << 8) |
                              (std::uint32_t{content[7]} << 16) | (std::uint32_t{content[8]} << 24);
    good = got == HeaderCrc32(header);
  } else {
    good = static_cast<std::uint16_t>(content[5] << 8 | content[6]) == HeaderCrc16(header);
  }
  if (!good) return {InputStatus::kGarbled, {}, crc32};
  return {InputStatus::kOk, header, crc32};
}

SubpacketRead ZmodemInput::ReadSubpacket(bool crc32, std::int64_t timeout_ms,
                                         std::vector<std::uint8_t>& data) {
  // `data` is grown to the maximum up front so the fast copy can write in place, and is cut to the
  // real count only once a good end arrives. On a failure it keeps this size with partial
  // contents.
  data.resize(kMaxSubpacket);
  std::size_t count = 0;
  for (;;) {
    const InputStatus filled = Fill(timeout_ms);
    if (filled != InputStatus::kOk) return {filled, 0};

    // The common case: a run of plain bytes, copied straight over.
    const std::uint8_t* from = buffer_.data() + pos_;
    const std::uint8_t* const stop = buffer_.data() + end_;
    std::uint8_t* to = data.data() + count;
    std::uint8_t* const full = data.data() + data.size();
    while (from < stop && kind_[*from] == kPlain && to < full) *to++ = *from++;
    pos_ = static_cast<std::size_t>(from - buffer_.data());
    count = static_cast<std::size_t>(to - data.data());
    // The buffer ran dry mid-run: refill and go on, keeping `count`.
    if (pos_ == end_) continue;
    // Stopping on a plain byte means `data` is full: 8192 bytes have arrived and no end yet.
    if (kind_[buffer_[pos_]] == kPlain) return {InputStatus::kGarbled, 0};  // too long

    const int value = ReadDecoded(timeout_ms);
    if (value < 0) return {static_cast<InputStatus>(-value), 0};
    if (!(value & kFrameEnd)) {
      if (count == data.size()) return {InputStatus::kGarbled, 0};
      data[count++] = static_cast<std::uint8_t>(value);
      continue;
    }

    // The end character; the check follows, escaped like data.
    const auto end = static_cast<std::uint8_t>(value & 0xFF);
    std::array<std::uint8_t, 4> check{};
    const std::size_t check_length = crc32 ? 4 : 2;
    for (std::size_t i = 0; i < check_length; ++i) {
      const int byte = ReadDecoded(timeout_ms);
      if (byte < 0) return {static_cast<InputStatus>(-byte), 0};
      if (byte & kFrameEnd) return {InputStatus::kGarbled, 0};
      check[i] = static_cast<std::uint8_t>(byte);
    }
    data.resize(count);
    bool good;
    if (crc32) {
      // The check covers the data and then the end character. The CRC-32 is complemented at the
      // end; the CRC-16 is not.
      std::uint32_t crc = Crc32Update(kCrc32Start, data);
      crc = ~Crc32Update(crc, end);
      const std::uint32_t got = check[0] | (std::uint32_t{check[1]} << 8) |
                                (std::uint32_t{check[2]} << 16) | (std::uint32_t{check[3]} << 24);
      good = got == crc;
    } else {
      std::uint16_t crc = Crc16(data);
      crc = Crc16Update(crc, end);
      good = static_cast<std::uint16_t>(check[0] << 8 | check[1]) == crc;
    }
    if (!good) return {InputStatus::kGarbled, 0};
    // The end character tells the caller whether the frame goes on and whether a ZACK is due.
    return {InputStatus::kOk, end};
  }
}

BackChannel ZmodemInput::Poll() {
  if (pos_ == end_) {
    pos_ = 0;
    end_ = 0;
    // The line is read with a zero wait, and only when nothing unread is left.
    const ReadResult got = line_.Read(buffer_, 0);
    if (got.status == LineStatus::kCarrierLost) return BackChannel::kCarrierLost;
    if (got.status != LineStatus::kOk) return BackChannel::kQuiet;
    end_ = got.count;
  }
  while (pos_ < end_) {
    const std::uint8_t byte = buffer_[pos_];
    // ZPAD or CAN is not consumed, so ReadHeader starts exactly at it.
    if (byte == kZpad || byte == kCan) return BackChannel::kHeaderComing;
    ++pos_;
    // An XOFF is consumed and reported; the bytes after it stay for the next Poll.
    if ((byte & 0x7F) == kXoff) return BackChannel::kPaused;
  }
  return BackChannel::kQuiet;
}

InputStatus ZmodemInput::WaitForXon(std::int64_t timeout_ms) {
  for (;;) {
    // Bytes other than XON and a header start are thrown away while waiting.
    const int byte = Next(timeout_ms);
    if (byte < 0) return static_cast<InputStatus>(-byte);
    if ((byte & 0x7F) == kXon) return InputStatus::kOk;
    if (byte == kZpad || byte == kCan) {
      // Next has just advanced pos_ past this byte inside buffer_, so stepping back one puts it
      // back unread.
      --pos_;  // a header: let the sender read it
      return InputStatus::kOk;
    }
  }
}

}  // namespace ostrel::zmodem
