// Zmodem framing, the pure part: frame types and flags, the link escape
// (ZDLE encoding), headers in their three forms and data subpackets.
//
// Nothing here touches the line. Encoders append to a byte buffer, so that a
// sender can put many subpackets into one buffer and write it at once.
//
// A header is a type byte and four data bytes b1..b4. For positions the four
// bytes are the offset, least significant first; for flags ZF0 is the last
// byte (b4) and ZF3 the first (b1).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::zmodem {

inline constexpr std::uint8_t kZpad = 0x2A;    // '*' starts every header
inline constexpr std::uint8_t kZdle = 0x18;    // the link escape (= CAN)
inline constexpr std::uint8_t kZbin = 0x41;    // 'A' binary header, CRC-16
inline constexpr std::uint8_t kZhex = 0x42;    // 'B' hex header, CRC-16
inline constexpr std::uint8_t kZbin32 = 0x43;  // 'C' binary header, CRC-32
inline constexpr std::uint8_t kXon = 0x11;
inline constexpr std::uint8_t kXoff = 0x13;
inline constexpr std::uint8_t kCan = 0x18;
inline constexpr std::uint8_t kBs = 0x08;

// What ends a data subpacket (the byte after ZDLE).
inline constexpr std::uint8_t kZcrce = 0x68;  // frame ends, a header follows
inline constexpr std::uint8_t kZcrcg = 0x69;  // frame goes on, no answer
inline constexpr std::uint8_t kZcrcq = 0x6A;  // frame goes on, answer ZACK
inline constexpr std::uint8_t kZcrcw = 0x6B;  // frame ends, answer ZACK
inline constexpr std::uint8_t kZrub0 = 0x6C;  // escaped 7F
inline constexpr std::uint8_t kZrub1 = 0x6D;  // escaped FF

enum FrameType : std::uint8_t {
  kZrqinit = 0,
  kZrinit = 1,
  kZsinit = 2,
  kZack = 3,
  kZfile = 4,
  kZskip = 5,
  kZnak = 6,
  kZabort = 7,
  kZfin = 8,
  kZrpos = 9,
  kZdata = 10,
  kZeof = 11,
  kZferr = 12,
  kZcrc = 13,
  kZchallenge = 14,
  kZcompl = 15,
  kZcan = 16,
  kZfreecnt = 17,
  kZcommand = 18,
};

// ZRINIT capability flags (ZF0).
inline constexpr std::uint8_t kCanFdx = 0x01;
inline constexpr std::uint8_t kCanOvio = 0x02;
inline constexpr std::uint8_t kCanFc32 = 0x20;
inline constexpr std::uint8_t kEscCtl = 0x40;
// ZSINIT flags (ZF0).
inline constexpr std::uint8_t kTescCtl = 0x40;
// ZFILE conversion options (ZF0).
inline constexpr std::uint8_t kZcbin = 1;
inline constexpr std::uint8_t kZcresume = 3;

// The largest data subpacket a receiver here takes.
inline constexpr std::size_t kMaxSubpacket = 8192;

struct Header {
  std::uint8_t type = 0;
  std::array<std::uint8_t, 4> data{};  // b1..b4

  [[nodiscard]] std::uint32_t Position() const {
    return data[0] | (std::uint32_t{data[1]} << 8) | (std::uint32_t{data[2]} << 16) |
           (std::uint32_t{data[3]} << 24);
  }
  // ZF0..ZF3 as the protocol names them (ZF0 is b4).
  [[nodiscard]] std::uint8_t Zf0() const { return data[3]; }
  [[nodiscard]] std::uint8_t Zf1() const { return data[2]; }

  [[nodiscard]] static Header WithPosition(std::uint8_t type, std::uint32_t position);
  [[nodiscard]] static Header WithFlags(std::uint8_t type, std::uint8_t zf0, std::uint8_t zf1 = 0);
};

// The link escape of a sender. Always escaped: ZDLE, DLE, XON, XOFF (with
// and without the high bit), and CR after '@' (the last byte on the wire),
// which protects the Telenet escape. With `escape_controls` every byte
// 00-1F and 80-9F is escaped. 7F and FF are never escaped.
class ZdleEncoder {
 public:
  explicit ZdleEncoder(bool escape_controls = false);

  // Appends `bytes`, escaped, to `out`.
  void Append(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
  // Appends bytes that must go out as they are (ZPAD, ZDLE + format letter).
  void AppendRaw(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

  [[nodiscard]] bool EscapesControls() const { return escape_controls_; }

 private:
  enum : std::uint8_t { kPlain = 0, kEscape = 1, kCrEscape = 2 };
  std::array<std::uint8_t, 256> kind_{};
  bool escape_controls_ = false;
  std::uint8_t last_ = 0;  // last byte written to the wire
};

// Headers. A hex header ends with CR, LF (with the high bit, as receivers
// expect it) and an XON, except ZACK and ZFIN, which have no XON.
void AppendHexHeader(const Header& header, ZdleEncoder& encoder, std::vector<std::uint8_t>& out);
void AppendBinaryHeader(const Header& header, bool crc32, ZdleEncoder& encoder,
                        std::vector<std::uint8_t>& out);

// A data subpacket: escaped data, ZDLE + `end`, escaped CRC over data and
// `end` (CRC-16 high byte first, CRC-32 least significant first).
void AppendSubpacket(std::span<const std::uint8_t> data, std::uint8_t end, bool crc32,
                     ZdleEncoder& encoder, std::vector<std::uint8_t>& out);

// The abort string: 8 CAN then 10 backspaces (which erase the CANs should a
// command line end up reading them).
[[nodiscard]] std::vector<std::uint8_t> AbortSequence();

// The CRC-16 of a header's five bytes and the CRC-32 (complemented).
[[nodiscard]] std::uint16_t HeaderCrc16(const Header& header);
[[nodiscard]] std::uint32_t HeaderCrc32(const Header& header);

// The file information of a ZFILE: the name as the sender gave it and the
// length (-1 when the sender did not say). Only the text up to the first
// NUL after the name is read.
struct FileInfo {
  std::string name;
  std::int64_t size = -1;
};
[[nodiscard]] FileInfo ParseFileInfo(std::span<const std::uint8_t> subpacket);

// The name a received file is stored under: the final component of the
// sender's name (after the last slash or backslash, and after a drive letter).
// Nothing when that is empty, "." or "..", or holds a control byte.
[[nodiscard]] std::optional<std::string> ReceiveName(std::string_view sent);

}  // namespace ostrel::zmodem
