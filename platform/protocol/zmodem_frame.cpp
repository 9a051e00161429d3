/*
 * Builds the bytes Zmodem puts on the wire and reads back a file-info subpacket. Headers come in
 * hex form (always CRC-16) or binary form (CRC-16 or CRC-32), data goes in subpackets that end in
 * a ZDLE and an end byte, and the abort sequence stands alone. ZdleEncoder remembers the last byte
 * it wrote across Append and AppendRaw, so one encoder should carry a whole output stream in
 * order, because its CR rule looks at that byte.
 */
#include "platform/protocol/zmodem_frame.hpp"

#include <algorithm>

#include "platform/protocol/crc.hpp"

namespace ostrel::zmodem {

// The position goes in little-endian order, so 0x12345678 becomes data 78 56 34 12.
Header Header::WithPosition(std::uint8_t type, std::uint32_t position) {
  Header header;
  header.type = type;
  header.data = {static_cast<std::uint8_t>(position), static_cast<std::uint8_t>(position >> 8),
                 static_cast<std::uint8_t>(position >> 16),
                 static_cast<std::uint8_t>(position >> 24)};
  return header;
}

// The flags are stored from the end: ZF0 in data[3] and ZF1 in data[2], with the first two bytes
// zero.
Header Header::WithFlags(std::uint8_t type, std::uint8_t zf0, std::uint8_t zf1) {
  Header header;
  header.type = type;
  header.data = {0, 0, zf1, zf0};
  return header;
}

// Seeded with 0, the CRC covers the type byte first and then the four data bytes.
std::uint16_t HeaderCrc16(const Header& header) {
  std::uint16_t crc = Crc16Update(0, header.type);
  return Crc16(header.data, crc);
}

// The CRC-32 runs from kCrc32Start over the type and data and is complemented only at the end.
std::uint32_t HeaderCrc32(const Header& header) {
  std::uint32_t crc = Crc32Update(kCrc32Start, header.type);
  return ~Crc32Update(crc, header.data);
}

// kind_ is indexed by byte value and holds kPlain except where set here; escape_controls adds
// every byte below 0x20 and its high-bit twin.
ZdleEncoder::ZdleEncoder(bool escape_controls) : escape_controls_(escape_controls) {
  for (int byte : {0x18, 0x10, 0x90, 0x11, 0x91, 0x13, 0x93}) kind_[byte] = kEscape;
  kind_[0x0D] = kCrEscape;
  kind_[0x8D] = kCrEscape;
  if (escape_controls) {
    for (int byte = 0; byte < 0x20; ++byte) {
      kind_[byte] = kEscape;
      kind_[byte | 0x80] = kEscape;
    }
  }
}

void ZdleEncoder::Append(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  // At most two bytes on the wire per byte: make room once, write through a
  // pointer, and trim at the end.
  const std::size_t start = out.size();
  // Each byte can become at most two on the wire, so this is the worst case; the vector is trimmed
  // to what was written.
  out.resize(start + 2 * bytes.size());
  std::uint8_t* to = out.data() + start;
  std::uint8_t last = last_;
  for (const std::uint8_t byte : bytes) {
    const std::uint8_t kind = kind_[byte];
    // CR, with or without the high bit, goes plain unless the previous wire byte, high bit
    // ignored, was '@'.
    if (kind == kPlain || (kind == kCrEscape && (last & 0x7F) != '@')) {
      *to++ = byte;
      last = byte;
    } else {
      *to++ = kZdle;
      *to++ = static_cast<std::uint8_t>(byte ^ 0x40);
      // The escaped byte is what went on the wire, so it is what the next CR check sees.
      last = static_cast<std::uint8_t>(byte ^ 0x40);
    }
  }
  last_ = last;
  out.resize(static_cast<std::size_t>(to - out.data()));
}

// Raw bytes still set last_, so a CR right after a raw '@' gets escaped.
void ZdleEncoder::AppendRaw(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), bytes.begin(), bytes.end());
  if (!bytes.empty()) last_ = bytes.back();
}

// The header becomes four lead bytes, then type, data and CRC as 14 lowercase hex digits, then CR
// and 0x8A, all written unescaped.
void AppendHexHeader(const Header& header, ZdleEncoder& encoder, std::vector<std::uint8_t>& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::uint16_t crc = HeaderCrc16(header);
  std::array<std::uint8_t, 5 + 2> content{};
  content[0] = header.type;
  for (int i = 0; i < 4; ++i) content[1 + i] = header.data[i];
  content[5] = static_cast<std::uint8_t>(crc >> 8);
  content[6] = static_cast<std::uint8_t>(crc);

  std::vector<std::uint8_t> text = {kZpad, kZpad, kZdle, kZhex};
  for (const std::uint8_t byte : content) {
    text.push_back(static_cast<std::uint8_t>(kDigits[byte >> 4]));
    text.push_back(static_cast<std::uint8_t>(kDigits[byte & 0x0F]));
  }
  text.push_back(0x0D);
  text.push_back(0x8A);
  // Every other type also gets an XON after the line end.
  if (header.type != kZack && header.type != kZfin) text.push_back(kXon);
  encoder.AppendRaw(text, out);
}

void AppendBinaryHeader(const Header& header, bool crc32, ZdleEncoder& encoder,
                        std::vector<std::uint8_t>& out) {
  // The lead goes raw while the type, data and CRC are escaped.
  const std::uint8_t lead[] = {kZpad, kZdle, crc32 ? kZbin32 : kZbin};
  encoder.AppendRaw(lead, out);
  std::array<std::uint8_t, 9> content{};
  content[0] = header.type;
  for (int i = 0; i < 4; ++i) content[1 + i] = header.data[i];
  std::size_t length = 5;
  if (crc32) {
    const std::uint32_t crc = HeaderCrc32(header);
    // CRC-32 bytes go low byte first and CRC-16 bytes high byte first.
    for (int i = 0; i < 4; ++i) content[length++] = static_cast<std::uint8_t>(crc >> (8 * i));
  } else {
    const std::uint16_t crc = HeaderCrc16(header);
    content[length++] = static_cast<std::uint8_t>(crc >> 8);
    content[length++] = static_cast<std::uint8_t>(crc);
  }
  encoder.Append(std::span(content.data(), length), out);
}

void AppendSubpacket(std::span<const std::uint8_t> data, std::uint8_t end, bool crc32,
                     ZdleEncoder& encoder, std::vector<std::uint8_t>& out) {
  encoder.Append(data, out);
  // The end byte goes raw after the ZDLE, yet it counts in the CRC below.
  const std::uint8_t terminator[] = {kZdle, end};
  encoder.AppendRaw(terminator, out);
  std::array<std::uint8_t, 4> check{};
  std::size_t length = 0;
  if (crc32) {
    std::uint32_t crc = Crc32Update(kCrc32Start, data);
    crc = ~Crc32Update(crc, end);
    for (int i = 0; i < 4; ++i) check[length++] = static_cast<std::uint8_t>(crc >> (8 * i));
  } else {
    std::uint16_t crc = Crc16(data);
    crc = Crc16Update(crc, end);
    check[length++] = static_cast<std::uint8_t>(crc >> 8);
    check[length++] = static_cast<std::uint8_t>(crc);
  }
  encoder.Append(std::span(check.data(), length), out);
}

std::vector<std::uint8_t> AbortSequence() {
  // The result is eight CAN bytes followed by ten BS bytes.
  std::vector<std::uint8_t> bytes(8 + 10, kBs);
  std::fill_n(bytes.begin(), 8, kCan);
  return bytes;
}

FileInfo ParseFileInfo(std::span<const std::uint8_t> subpacket) {
  FileInfo info;
  std::size_t at = 0;
  while (at < subpacket.size() && subpacket[at] != 0)
    info.name.push_back(static_cast<char>(subpacket[at++]));
  ++at;  // the NUL after the name
  // The length is the first decimal field of what follows.
  std::int64_t size = 0;
  bool digits = false;
  while (at < subpacket.size() && subpacket[at] >= '0' && subpacket[at] <= '9' &&
         size < (std::int64_t{1} << 40)) {
    size = size * 10 + (subpacket[at++] - '0');
    digits = true;
  }
  if (digits) info.size = size;
  return info;
}

// The name after the last "/" or "\" is kept, and then a drive prefix is dropped, so
// "A:\DIR\F.TXT" gives "F.TXT" and "C:NAME" gives "NAME".
std::optional<std::string> ReceiveName(std::string_view sent) {
  const std::size_t separator = sent.find_last_of("/\\");
  if (separator != std::string_view::npos) sent.remove_prefix(separator + 1);
  if (sent.size() >= 2 && sent[1] == ':') sent.remove_prefix(2);  // "C:NAME"
  if (sent.empty() || sent == "." || sent == "..") return std::nullopt;
  for (const char c : sent) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  return std::string(sent);
}

}  // namespace ostrel::zmodem
