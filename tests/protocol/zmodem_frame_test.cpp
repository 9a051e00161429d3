// Zmodem framing without a peer: golden headers, the link escape both
// ways, damaged input, and the receiver's reading of file names.
#include "platform/protocol/zmodem_frame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/protocol/zmodem_input.hpp"
#include "zmodem_fixture.hpp"

namespace ostrel::test {
namespace {

using namespace ostrel::zmodem;

// Copies the characters one to one, so an embedded NUL or byte above 0x7F in `text` stays as it
// is.
ByteVec Bytes(std::string_view text) { return ByteVec(text.begin(), text.end()); }

// A fresh encoder on each call, so no escaping state from an earlier header reaches the bytes
// being compared.
ByteVec HexHeaderBytes(const Header& header) {
  ZdleEncoder encoder;
  ByteVec out;
  AppendHexHeader(header, encoder, out);
  return out;
}

TEST(ZmodemFrameTest, HexHeadersMatchGoldenVectors) {
  struct Case {
    Header header;
    std::string digits;
    bool xon;
  };
  // Each digit string is the lower-case hex form of the header and its check, and `xon` tells
  // whether the encoder puts an XON after that type; the shown cases want one after ZRQINIT,
  // ZRINIT and ZRPOS but not after ZACK or ZFIN.
  const std::vector<Case> cases = {
      {Header::WithPosition(kZrqinit, 0), "00000000000000", true},
      {Header::WithFlags(kZrinit, 0x23), "0100000023be50", true},
      {Header::WithPosition(kZrpos, 0), "0900000000a87c", true},
      {Header::WithPosition(kZack, 0x800), "03000800004773", false},
      {Header::WithPosition(kZfin, 0), "0800000000022d", false},
  };
  for (const Case& c : cases) {
    // The full frame is two ZPADs, ZDLE, 'B', the digits, CR, then LF with the high bit set.
    ByteVec expected = Bytes(
        "**\x18"
        "B" +
        c.digits + "\r\x8a");
    if (c.xon) expected.push_back(0x11);
    EXPECT_EQ(HexHeaderBytes(c.header), expected) << c.digits;

    // The same golden bytes are read back, so each case checks the writer and the reader against
    // one vector.
    MemoryLine line(expected);
    StatusRecorder observer;
    ZmodemInput input(line, observer);
    const HeaderRead read = input.ReadHeader(100);
    ASSERT_EQ(read.status, InputStatus::kOk) << c.digits;
    EXPECT_EQ(read.header.type, c.header.type);
    EXPECT_EQ(read.header.data, c.header.data);
  }
}

TEST(ZmodemFrameTest, BinaryHeadersMatchGoldenVectorsAndReadBack) {
  ZdleEncoder encoder;
  ByteVec zfile;
  AppendBinaryHeader(Header::WithFlags(kZfile, 0), true, encoder, zfile);
  // A CRC-32 binary header is ZPAD, ZDLE, 'C', then the type, four data bytes and four check
  // bytes, with no escape needed here.
  EXPECT_EQ(zfile, (ByteVec{0x2A, 0x18, 0x43, 0x04, 0, 0, 0, 0, 0xDD, 0x51, 0xA2, 0x33}));

  // ZDATA at 0x1000 carries 00 10 00 00, and the 10 goes out escaped.
  ByteVec zdata;
  AppendBinaryHeader(Header::WithPosition(kZdata, 0x1000), false, encoder, zdata);
  // Bytes 3 to 8 are the type, the escaped 0x10 as ZDLE then 0x10 XOR 0x40 (0x50), and the next
  // two data bytes; the check bytes after them are not compared.
  EXPECT_EQ(ByteVec(zdata.begin() + 3, zdata.begin() + 9), (ByteVec{0x0A, 0x00, 0x18, 0x50, 0, 0}));

  // Both check widths are read back, and `read.crc32` must report the one the header was sent
  // with.
  for (bool crc32 : {false, true}) {
    ByteVec bytes;
    const Header sent = Header::WithPosition(kZeof, 0x13181191);  // escaped bytes in it
    AppendBinaryHeader(sent, crc32, encoder, bytes);
    MemoryLine line(bytes);
    StatusRecorder observer;
    ZmodemInput input(line, observer);
    const HeaderRead read = input.ReadHeader(100);
    ASSERT_EQ(read.status, InputStatus::kOk);
    EXPECT_EQ(read.crc32, crc32);
    EXPECT_EQ(read.header.type, kZeof);
    EXPECT_EQ(read.header.Position(), 0x13181191u);
  }
}

// Every byte value, with and without control escaping, comes back as it
// went; nothing the line might eat goes out bare; CR after '@' on the wire
// is escaped (also after an escaped NUL, which goes out as ZDLE '@').
TEST(ZmodemFrameTest, EscapingRoundTripsEveryByte) {
  ByteVec data;
  // 512 values wrap through the cast (i = 256 gives 0), so every byte value appears twice, once
  // after each possible neighbour class.
  for (int i = 0; i < 512; ++i) data.push_back(static_cast<std::uint8_t>(i));
  // '@' CR, NUL CR, and the same two pairs with the high bit set, to cover the CR-after-'@' rule
  // for both parities.
  for (int byte : {0x40, 0x0D, 0x00, 0x0D, 0xC0, 0x8D})
    data.push_back(static_cast<std::uint8_t>(byte));
  for (bool escape_controls : {false, true}) {
    for (bool crc32 : {false, true}) {
      ZdleEncoder encoder(escape_controls);
      ByteVec wire;
      AppendSubpacket(data, kZcrcw, crc32, encoder, wire);

      // Each check byte may be escaped (two bytes on the wire) and the end is ZDLE plus the end
      // type, so for CRC-32 up to 10 bytes are left out; the loop may then miss a few data bytes
      // but never looks at the trailer.
      const std::size_t data_end = wire.size() - (crc32 ? 4 : 2) * 2 - 2;  // data part at most
      for (std::size_t i = 0; i < data_end; ++i) {
        const std::uint8_t byte = wire[i];
        // A byte right after ZDLE is the escaped form, not a bare byte, so the rules below do not
        // apply to it.
        if (i > 0 && wire[i - 1] == kZdle) continue;
        // ZDLE, XON and XOFF, with and without the high bit, must never reach the line bare.
        for (int never : {0x10, 0x11, 0x13, 0x90, 0x91, 0x93}) EXPECT_NE(byte, never) << i;
        if (escape_controls && byte != kZdle) {
          EXPECT_FALSE((byte & 0x7F) < 0x20) << i;
        }
        if ((byte & 0x7F) == '\r') {
          ASSERT_GT(i, 0u);
          EXPECT_NE(wire[i - 1] & 0x7F, '@') << i;
        }
      }

      MemoryLine line(wire);
      StatusRecorder observer;
      ZmodemInput input(line, observer);
      // The reader is set to the same control handling as the encoder, so the round trip also
      // covers that mode.
      if (escape_controls) input.SetDropControls(true);
      ByteVec got;
      const SubpacketRead read = input.ReadSubpacket(crc32, 100, got);
      ASSERT_EQ(read.status, InputStatus::kOk) << escape_controls << crc32;
      EXPECT_EQ(read.end, kZcrcw);
      EXPECT_EQ(got, data) << escape_controls << crc32;
    }
  }
}

TEST(ZmodemFrameTest, DamagedInputIsRefused) {
  const ByteVec data = ZmodemTestData(300);
  ZdleEncoder encoder;
  ByteVec good;
  AppendSubpacket(data, kZcrcg, true, encoder, good);

  struct Case {
    std::string what;
    ByteVec bytes;
    bool subpacket;
    InputStatus expected;
  };
  ByteVec flipped = good;
  // One flipped bit in the data breaks the CRC-32 over the subpacket.
  flipped[100] ^= 0x01;
  ByteVec bad_escape = Bytes("abc\x18?def");
  // No ZDLE end ever arrives, so the reader must give up once the subpacket passes its length
  // limit.
  ByteVec oversize(kMaxSubpacket + 10, 'x');
  std::vector<Case> cases = {
      {"flipped data byte", flipped, true, InputStatus::kGarbled},
      {"ZDLE then '?'", bad_escape, true, InputStatus::kGarbled},
      {"oversize subpacket", oversize, true, InputStatus::kGarbled},
      {"cut short", ByteVec(good.begin(), good.begin() + 50), true, InputStatus::kTimeout},
      {"five CANs in data", Bytes("ab\x18\x18\x18\x18\x18"), true, InputStatus::kCancelled},
      {"upper-case hex header",
       Bytes("**\x18"
             "B0100000023BE50\r\n"),
       false, InputStatus::kGarbled},
      {"hex header with a bad CRC",
       Bytes("**\x18"
             "B0100000023be51\r\n"),
       false, InputStatus::kGarbled},
      {"five CANs before a header",
       Bytes("xx\x18\x18\x18\x18\x18**\x18"
             "B00000000000000\r\n"),
       false, InputStatus::kCancelled},
      {"ZPAD ZDLE and four CANs", Bytes("*\x18\x18\x18\x18\x18"), false, InputStatus::kCancelled},
  };
  for (const Case& c : cases) {
    MemoryLine line(c.bytes);
    StatusRecorder observer;
    ZmodemInput input(line, observer);
    ByteVec got;
    // Subpacket cases are read with CRC-32, matching how `good` was encoded.
    const InputStatus status =
        c.subpacket ? input.ReadSubpacket(true, 100, got).status : input.ReadHeader(100).status;
    EXPECT_EQ(status, c.expected) << c.what;
  }
}

// Garbage, four CANs (not a cancel), XONs and extra ZPADs before a header
// are skipped; a lone LF may end a hex header.
TEST(ZmodemFrameTest, HeaderIsFoundAfterNoise) {
  // Four CANs fall one short of a cancel, the XON and the third ZPAD are skipped, and the header
  // ends with a lone LF rather than CR LF.
  ByteVec bytes = Bytes(
      "rz\r\x18\x18\x18\x18 text\x11***\x18"
      "B0900000000a87c\n");
  MemoryLine line(bytes);
  StatusRecorder observer;
  ZmodemInput input(line, observer);
  const HeaderRead read = input.ReadHeader(100);
  ASSERT_EQ(read.status, InputStatus::kOk);
  EXPECT_EQ(read.header.type, kZrpos);
  // The reader used up all the input, the LF included, and stopped at the end of the header.
  EXPECT_EQ(line.at, line.input.size());
}

TEST(ZmodemFrameTest, ReceiveNameKeepsOnlyASafeFinalComponent) {
  // Only what follows the last '/', '\\' or drive colon is kept; an empty result, "." or "..", or
  // a name with a control byte is refused.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"reply.rep", "reply.rep"},
      {"BBS.REP", "BBS.REP"},
      {"../../etc/passwd", "passwd"},
      {"/tmp/x/y.qwk", "y.qwk"},
      {"C:\\QWK\\BBS.REP", "BBS.REP"},
      {"C:BBS.REP", "BBS.REP"},
      {"dir/", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"C:", std::nullopt},
      {"bad\nname", std::nullopt},
  };
  for (const auto& [sent, expected] : cases) EXPECT_EQ(ReceiveName(sent), expected) << sent;
}

TEST(ZmodemFrameTest, FileInfoGivesNameAndLength) {
  // The length is given as 42 so the embedded NULs are kept: 9 bytes of name and NUL, then 32 of
  // fields and a final NUL.
  const std::string full(
      "file.bin\0"
      "3000 15307242313 100644 0 1 3000\0",
      42);
  FileInfo info = ParseFileInfo(Bytes(full));
  EXPECT_EQ(info.name, "file.bin");
  EXPECT_EQ(info.size, 3000);
  // With no length field the size comes back as -1.
  info = ParseFileInfo(Bytes(std::string("only\0\0", 6)));
  EXPECT_EQ(info.name, "only");
  EXPECT_EQ(info.size, -1);
}

}  // namespace
}  // namespace ostrel::test
