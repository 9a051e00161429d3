// Byte layouts of the Hudson message base records, the text split and the
// "is this message new" rule.
#include "formats/msg_records.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ostrel {
namespace {

// The bytes of an image from `offset`, as hex pairs.
template <typename T>
std::string Hex(const T& record, std::size_t offset, std::size_t count) {
  std::string out;
  static const char* digits = "0123456789ABCDEF";
  // Each byte becomes two digits from its high and low nibble, so 0xFE gives digits[15] and
  // digits[14], "FE". Pairs are joined by single spaces with none at the end, which is how the
  // expected strings below are written.
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += digits[record.bytes[offset + i] >> 4];
    out += digits[record.bytes[offset + i] & 15];
  }
  return out;
}

// A random image whose counted-string length bytes are within capacity, so
// that reading and writing every field back must leave it unchanged.
template <typename T>
T RandomImage(unsigned seed, std::initializer_list<std::pair<std::size_t, std::size_t>> counted) {
  // A fixed seed makes every image reproducible, so a failure reported with its seed can be
  // replayed.
  std::mt19937 gen(seed);
  T record;
  for (auto& b : record.bytes) b = static_cast<std::uint8_t>(gen());
  // Each length byte is reduced into 0..capacity, for example 200 with capacity 35 becomes 200 %
  // 36 = 20. The bytes after that length stay random, so the test can check that they survive.
  for (auto [offset, capacity] : counted) record.bytes[offset] %= capacity + 1;
  return record;
}

// Every field gets a distinct value, so a setter that writes at the wrong offset or width shows up
// as a wrong hex string.
TEST(MsgHdrRecordTest, FieldsSitAtTheirOffsets) {
  MsgHdrRecord h;
  // -2 as a 16-bit two's complement word is 0xFFFE, stored low byte first as "FE FF".
  h.SetMsgNum(-2);
  h.SetReplyTo(0x1234);
  h.SetSeeAlso(0x2345);
  h.SetTimesRead(0x3456);
  h.SetStartBlock(0xFFEE);
  h.SetNumBlocks(0x0102);
  h.SetDestNet(0x0A0B);
  h.SetDestNode(0x0C0D);
  h.SetOrigNet(0x1A1B);
  h.SetOrigNode(0x1C1D);
  h.SetDestZone(0x21);
  h.SetOrigZone(0x22);
  h.SetCost(0x3132);
  h.SetMsgAttr(AttrPrivate | AttrLocal);
  h.SetNetAttr(0x77);
  h.SetBoard(200);
  h.SetPostTime("21:07");
  h.SetPostDate("06-15-94");
  h.SetWhoTo("Al");
  h.SetWhoFrom("Bo");
  h.SetSubject("Hi");

  struct Case {
    const char* field;
    std::size_t offset, count;
    const char* hex;
  };
  // Numbers are stored low byte first. Counted strings are a length byte followed by their
  // characters, so "Al" is 02 41 6C. WhoFrom at 78 and Subject at 114 are each 36 bytes past the
  // field before, one length byte plus 35 characters. Only the first count bytes are compared, so
  // padding past a string is not checked here.
  const Case cases[] = {
      {"MsgNum", 0, 2, "FE FF"},          {"ReplyTo", 2, 2, "34 12"},
      {"SeeAlso", 4, 2, "45 23"},         {"TimesRead", 6, 2, "56 34"},
      {"StartBlock", 8, 2, "EE FF"},      {"NumBlocks", 10, 2, "02 01"},
      {"DestNet", 12, 2, "0B 0A"},        {"DestNode", 14, 2, "0D 0C"},
      {"OrigNet", 16, 2, "1B 1A"},        {"OrigNode", 18, 2, "1D 1C"},
      {"DestZone", 20, 1, "21"},          {"OrigZone", 21, 1, "22"},
      {"Cost", 22, 2, "32 31"},           {"MsgAttr", 24, 1, "48"},
      {"NetAttr", 25, 1, "77"},           {"Board", 26, 1, "C8"},
      {"PostTime", 27, 6, "05 32 31 3A 30 37"},
      {"PostDate", 33, 9, "08 30 36 2D 31 35 2D 39 34"},
      {"WhoTo", 42, 3, "02 41 6C"},       {"WhoFrom", 78, 3, "02 42 6F"},
      {"Subject", 114, 3, "02 48 69"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(h, c.offset, c.count), c.hex) << c.field;

  // MsgNum reads back signed, giving -2 rather than 65534.
  EXPECT_EQ(h.MsgNum(), -2);
  EXPECT_EQ(h.StartBlock(), 0xFFEE);
  EXPECT_TRUE(h.HasAttr(AttrPrivate));
  EXPECT_FALSE(h.HasAttr(AttrReceived));
  EXPECT_EQ(h.PostDate(), "06-15-94");
}

// Reading every field and writing it back leaves every byte as it was,
// including bytes past a counted string's length.
TEST(MsgRecordsTest, FieldsRoundTripByteForByte) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    // The pairs are the counted strings' offset and capacity: PostTime 27/5, PostDate 33/8, WhoTo
    // 42/35, WhoFrom 78/35 and Subject 114/72.
    auto h = RandomImage<MsgHdrRecord>(seed, {{27, 5}, {33, 8}, {42, 35}, {78, 35}, {114, 72}});
    // The copy starts as the original, so stray bytes past a counted length already match. A
    // setter that cleared them, or wrote into a neighbouring field, would make the equality fail.
    MsgHdrRecord copy = h;
    copy.SetMsgNum(h.MsgNum());
    copy.SetReplyTo(h.ReplyTo());
    copy.SetSeeAlso(h.SeeAlso());
    copy.SetTimesRead(h.TimesRead());
    copy.SetStartBlock(h.StartBlock());
    copy.SetNumBlocks(h.NumBlocks());
    copy.SetDestNet(h.DestNet());
    copy.SetDestNode(h.DestNode());
    copy.SetOrigNet(h.OrigNet());
    copy.SetOrigNode(h.OrigNode());
    copy.SetDestZone(h.DestZone());
    copy.SetOrigZone(h.OrigZone());
    copy.SetCost(h.Cost());
    copy.SetMsgAttr(h.MsgAttr());
    copy.SetNetAttr(h.NetAttr());
    copy.SetBoard(h.Board());
    copy.SetPostTime(h.PostTime());
    copy.SetPostDate(h.PostDate());
    copy.SetWhoTo(h.WhoTo());
    copy.SetWhoFrom(h.WhoFrom());
    copy.SetSubject(h.Subject());
    EXPECT_EQ(copy, h) << "seed " << seed;

    // The info record has no counted strings, so every byte stays fully random.
    auto info = RandomImage<MsgInfoRecord>(seed, {});
    MsgInfoRecord info_copy = info;
    info_copy.SetLowMsg(info.LowMsg());
    info_copy.SetHighMsg(info.HighMsg());
    info_copy.SetTotalMsgs(info.TotalMsgs());
    for (int b = 1; b <= kHudsonBoards; ++b) info_copy.SetTotalOnBoard(b, info.TotalOnBoard(b));
    EXPECT_EQ(info_copy, info);

    auto last = RandomImage<LastReadRecord>(seed, {});
    // Unlike the other copies, this one is default-constructed, so equality holds only if the
    // per-board words together cover every byte.
    LastReadRecord last_copy;
    for (int b = 1; b <= kHudsonBoards; ++b) last_copy.SetLastRead(b, last.LastRead(b));
    EXPECT_EQ(last_copy, last);  // the 200 words are the whole record

    // With capacity 255 the modulus is 256, which leaves the length byte unchanged, so any length
    // from 0 to 255 can occur.
    auto txt = RandomImage<MsgTxtRecord>(seed, {{0, 255}});
    MsgTxtRecord txt_copy = txt;
    txt_copy.SetText(txt.Text());
    EXPECT_EQ(txt_copy, txt);

    auto to = RandomImage<MsgToIdxRecord>(seed, {{0, 35}});
    MsgToIdxRecord to_copy = to;
    to_copy.SetWhoTo(to.WhoTo());
    EXPECT_EQ(to_copy, to);
  }
}

TEST(MsgRecordsTest, SmallRecordsAndBoardArrays) {
  MsgIdxRecord idx;
  idx.SetMsgNum(-300);
  idx.SetBoard(7);
  // -300 is 0xFED4 as a signed word, stored as D4 FE, and the board byte follows at offset 2.
  EXPECT_EQ(Hex(idx, 0, 3), "D4 FE 07");

  MsgInfoRecord info;
  info.SetLowMsg(1);
  info.SetHighMsg(0x0203);
  info.SetTotalMsgs(0x0405);
  info.SetTotalOnBoard(1, 0x0607);
  info.SetTotalOnBoard(200, 0x0809);
  // LowMsg, HighMsg and TotalMsgs take offsets 0, 2 and 4, and board b's total sits at 6 +
  // 2*(b-1).
  EXPECT_EQ(Hex(info, 0, 8), "01 00 03 02 05 04 07 06");
  // Board 200 is at 6 + 2*199 = 404.
  EXPECT_EQ(Hex(info, 404, 2), "09 08");

  LastReadRecord last;
  last.SetLastRead(1, 0x1122);
  last.SetLastRead(200, 0x3344);
  EXPECT_EQ(Hex(last, 0, 2), "22 11");
  // Board b's pointer is at 2*(b-1), so board 200 is at 398.
  EXPECT_EQ(Hex(last, 398, 2), "44 33");

  // A board outside 1..200 reads as 0 and is never written.
  MsgInfoRecord info_before = info;
  LastReadRecord last_before = last;
  // The setters get 99 for each out-of-range board, and the records are then compared against the
  // copies taken before. This proves that no byte anywhere was touched, including for -1 and for
  // 255, which still fits the board byte.
  for (int board : {0, 201, 255, -1}) {
    EXPECT_EQ(info.TotalOnBoard(board), 0);
    EXPECT_EQ(last.LastRead(board), 0);
    info.SetTotalOnBoard(board, 99);
    last.SetLastRead(board, 99);
  }
  EXPECT_EQ(info, info_before);
  EXPECT_EQ(last, last_before);
}

// A length byte past a field's capacity is read as the capacity, so a read never runs into the
// next field.
TEST(MsgRecordsTest, DamagedCountedLengthsAreClamped) {
  MsgHdrRecord h;
  h.bytes[42] = 200;   // WhoTo capacity 35
  h.bytes[114] = 255;  // Subject capacity 72
  h.bytes[27] = 9;     // PostTime capacity 5
  EXPECT_EQ(h.WhoTo().size(), 35u);
  EXPECT_EQ(h.Subject().size(), 72u);
  EXPECT_EQ(h.PostTime().size(), 5u);
  MsgToIdxRecord to;
  // 36 is one past the index record's 35-character capacity.
  to.bytes[0] = 36;
  EXPECT_EQ(to.WhoTo().size(), 35u);
}

// The text is cut into 255-byte records with the remainder last, for example 511 = 255 + 255 + 1.
// Empty text still gives one record of length 0.
TEST(MsgTextTest, SplitsIntoRecordsOf255) {
  struct Case {
    std::size_t length;
    std::vector<std::size_t> records;
  };
  const Case cases[] = {
      {0, {0}}, {1, {1}}, {255, {255}}, {256, {255, 1}}, {510, {255, 255}}, {511, {255, 255, 1}},
  };
  for (const Case& c : cases) {
    std::string text;
    // The cycling letters make records joined out of order or with a lost byte compare unequal.
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    std::vector<MsgTxtRecord> records = SplitText(text);
    std::vector<std::size_t> lengths;
    for (const auto& r : records) lengths.push_back(r.Text().size());
    EXPECT_EQ(lengths, c.records) << "length " << c.length;
    EXPECT_EQ(JoinText(records), text);
  }
}

TEST(MsgTextTest, JoinKeepsEveryByteValue) {
  std::string text;
  // 600 bytes cover every value from 0 to 255, including NUL and bytes above 127, and cross two
  // record boundaries.
  for (int i = 0; i < 600; ++i) text += static_cast<char>(i % 256);
  EXPECT_EQ(JoinText(SplitText(text)), text);
}

// In these cases a message is new only when its number is positive, its board is within 1..200,
// and the number is above that board's pointer.
TEST(IsNewMessageTest, SignedNumberAgainstTheBoardsPointer) {
  struct Case {
    int msg_num, board, last_read;
    bool is_new;
  };
  // The pointer is an unsigned word, so 65535 lies above every positive signed number, 32767
  // included. On board 0 or 201 the pointer reads as 0, yet 5 is still not new, so the board's
  // range is checked on its own rather than left to the pointer lookup.
  const Case cases[] = {
      {5, 1, 0, true},       {5, 1, 4, true},        {5, 1, 5, false},
      {5, 1, 6, false},      {-5, 1, 0, false},      {-1, 1, 0, false},
      {32767, 1, 65535, false}, {32767, 1, 32766, true}, {5, 0, 0, false},
      {5, 201, 0, false},    {5, 200, 0, true},
  };
  for (const Case& c : cases) {
    MsgIdxRecord e;
    e.SetMsgNum(static_cast<std::int16_t>(c.msg_num));
    e.SetBoard(static_cast<std::uint8_t>(c.board));
    LastReadRecord last;
    // Every board gets the same pointer, so whichever board the case names sees c.last_read.
    for (int b = 1; b <= kHudsonBoards; ++b) last.SetLastRead(b, static_cast<std::uint16_t>(c.last_read));
    EXPECT_EQ(IsNewMessage(e, last), c.is_new)
        << c.msg_num << " board " << c.board << " pointer " << c.last_read;
  }
}

}  // namespace
}  // namespace ostrel
