// The records of the Hudson message base, the board's shared store of all
// message areas: MSGINFO.BBS, MSGIDX.BBS, MSGTOIDX.BBS, MSGHDR.BBS,
// MSGTXT.BBS and LASTREAD.BBS.
//
// Every record is a little-endian byte image; the accessors below are the
// only code that reads or writes its fields, and bytes no accessor touches
// are carried through untouched. A word is unsigned 16-bit, an int16 signed.
// Boards are numbered 1..200; a board-indexed array keeps board b at element
// b - 1. A board number outside 1..200 (a damaged file) reads as 0 from every
// per-board array and is ignored by every per-board setter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.hpp"

namespace ostrel {

inline constexpr int kHudsonBoards = 200;

[[nodiscard]] constexpr bool IsHudsonBoard(int board) {
  return board >= 1 && board <= kHudsonBoards;
}

// MSGINFO.BBS: one record of 406 bytes.
//   OFFSET  SIZE  FIELD
//   0       2     LowMsg        lowest message number (never changed here)
//   2       2     HighMsg       highest message number ever given out
//   4       2     TotalMsgs     number of active messages
//   6       400   TotalOnBoard  [1..200] words, board b at 6 + 2(b - 1)
struct MsgInfoRecord : ByteImage<406> {
  [[nodiscard]] std::uint16_t LowMsg() const { return GetU16(span(), 0); }
  void SetLowMsg(std::uint16_t v) { PutU16(span(), 0, v); }
  [[nodiscard]] std::uint16_t HighMsg() const { return GetU16(span(), 2); }
  void SetHighMsg(std::uint16_t v) { PutU16(span(), 2, v); }
  [[nodiscard]] std::uint16_t TotalMsgs() const { return GetU16(span(), 4); }
  void SetTotalMsgs(std::uint16_t v) { PutU16(span(), 4, v); }
  [[nodiscard]] std::uint16_t TotalOnBoard(int board) const {
    return IsHudsonBoard(board) ? GetU16(span(), BoardOffset(board)) : 0;
  }
  void SetTotalOnBoard(int board, std::uint16_t v) {
    if (IsHudsonBoard(board)) PutU16(span(), BoardOffset(board), v);
  }

 private:
  static std::size_t BoardOffset(int board) { return 6 + 2 * static_cast<std::size_t>(board - 1); }
};
static_assert(sizeof(MsgInfoRecord) == MsgInfoRecord::kSize && MsgInfoRecord::kSize == 406);

// MSGIDX.BBS: one record of 3 bytes per message, in MSGHDR.BBS order.
//   OFFSET  SIZE  FIELD
//   0       2     MsgNum  int16 message number; negative marks a deleted message
//   2       1     Board   board number 1..200
struct MsgIdxRecord : ByteImage<3> {
  [[nodiscard]] std::int16_t MsgNum() const { return GetI16(span(), 0); }
  void SetMsgNum(std::int16_t v) { PutI16(span(), 0, v); }
  [[nodiscard]] std::uint8_t Board() const { return bytes[2]; }
  void SetBoard(std::uint8_t v) { bytes[2] = v; }
};
static_assert(sizeof(MsgIdxRecord) == 3);

// MSGTOIDX.BBS: one record of 36 bytes per message, in MSGHDR.BBS order.
//   OFFSET  SIZE  FIELD
//   0       1+35  WhoTo  the addressee as in the header
struct MsgToIdxRecord : ByteImage<36> {
  [[nodiscard]] std::string WhoTo() const { return GetCounted(span(), 0, 35); }
  void SetWhoTo(std::string_view v) { PutCounted(span(), 0, 35, v); }
};
static_assert(sizeof(MsgToIdxRecord) == 36);

// `MsgAttr` bits of a message header.
enum MsgAttrBits : std::uint8_t {
  AttrDeleted = 0x01,      // not used: deletion shows as a negative MSGIDX number
  AttrNetUnmoved = 0x02,   // netmail not yet moved out by the mail processor
  AttrNetmail = 0x04,
  AttrPrivate = 0x08,
  AttrReceived = 0x10,     // read by its addressee (taken into a packet)
  AttrEchoUnmoved = 0x20,  // echomail not yet moved out by the mail processor
  AttrLocal = 0x40,        // written on this board
};

// MSGHDR.BBS: one record of 187 bytes per message.
//   OFFSET  SIZE  FIELD
//   0       2     MsgNum      int16, equals the MSGIDX entry at the same position
//   2       2     ReplyTo     number of the message this one answers, 0 = none
//   4       2     SeeAlso     reply-chain link (written 0)
//   6       2     TimesRead   read counter (written 0)
//   8       2     StartBlock  first MSGTXT.BBS record of the text (from 0)
//   10      2     NumBlocks   number of consecutive MSGTXT.BBS records
//   12      2     DestNet
//   14      2     DestNode
//   16      2     OrigNet
//   18      2     OrigNode
//   20      1     DestZone
//   21      1     OrigZone
//   22      2     Cost        (written 0)
//   24      1     MsgAttr     MsgAttrBits
//   25      1     NetAttr     (written 0)
//   26      1     Board       board number 1..200
//   27      1+5   PostTime    "hh:mm"
//   33      1+8   PostDate    "MM-DD-YY"
//   42      1+35  WhoTo
//   78      1+35  WhoFrom
//   114     1+72  Subject
struct MsgHdrRecord : ByteImage<187> {
  [[nodiscard]] std::int16_t MsgNum() const { return GetI16(span(), 0); }
  void SetMsgNum(std::int16_t v) { PutI16(span(), 0, v); }
  [[nodiscard]] std::uint16_t ReplyTo() const { return GetU16(span(), 2); }
  void SetReplyTo(std::uint16_t v) { PutU16(span(), 2, v); }
  [[nodiscard]] std::uint16_t SeeAlso() const { return GetU16(span(), 4); }
  void SetSeeAlso(std::uint16_t v) { PutU16(span(), 4, v); }
  [[nodiscard]] std::uint16_t TimesRead() const { return GetU16(span(), 6); }
  void SetTimesRead(std::uint16_t v) { PutU16(span(), 6, v); }
  [[nodiscard]] std::uint16_t StartBlock() const { return GetU16(span(), 8); }
  void SetStartBlock(std::uint16_t v) { PutU16(span(), 8, v); }
  [[nodiscard]] std::uint16_t NumBlocks() const { return GetU16(span(), 10); }
  void SetNumBlocks(std::uint16_t v) { PutU16(span(), 10, v); }
  [[nodiscard]] std::uint16_t DestNet() const { return GetU16(span(), 12); }
  void SetDestNet(std::uint16_t v) { PutU16(span(), 12, v); }
  [[nodiscard]] std::uint16_t DestNode() const { return GetU16(span(), 14); }
  void SetDestNode(std::uint16_t v) { PutU16(span(), 14, v); }
  [[nodiscard]] std::uint16_t OrigNet() const { return GetU16(span(), 16); }
  void SetOrigNet(std::uint16_t v) { PutU16(span(), 16, v); }
  [[nodiscard]] std::uint16_t OrigNode() const { return GetU16(span(), 18); }
  void SetOrigNode(std::uint16_t v) { PutU16(span(), 18, v); }
  [[nodiscard]] std::uint8_t DestZone() const { return bytes[20]; }
  void SetDestZone(std::uint8_t v) { bytes[20] = v; }
  [[nodiscard]] std::uint8_t OrigZone() const { return bytes[21]; }
  void SetOrigZone(std::uint8_t v) { bytes[21] = v; }
  [[nodiscard]] std::uint16_t Cost() const { return GetU16(span(), 22); }
  void SetCost(std::uint16_t v) { PutU16(span(), 22, v); }
  [[nodiscard]] std::uint8_t MsgAttr() const { return bytes[24]; }
  void SetMsgAttr(std::uint8_t v) { bytes[24] = v; }
  [[nodiscard]] bool HasAttr(MsgAttrBits bit) const { return (bytes[24] & bit) != 0; }
  [[nodiscard]] std::uint8_t NetAttr() const { return bytes[25]; }
  void SetNetAttr(std::uint8_t v) { bytes[25] = v; }
  [[nodiscard]] std::uint8_t Board() const { return bytes[26]; }
  void SetBoard(std::uint8_t v) { bytes[26] = v; }
  [[nodiscard]] std::string PostTime() const { return GetCounted(span(), 27, 5); }
  void SetPostTime(std::string_view v) { PutCounted(span(), 27, 5, v); }
  [[nodiscard]] std::string PostDate() const { return GetCounted(span(), 33, 8); }
  void SetPostDate(std::string_view v) { PutCounted(span(), 33, 8, v); }
  [[nodiscard]] std::string WhoTo() const { return GetCounted(span(), 42, 35); }
  void SetWhoTo(std::string_view v) { PutCounted(span(), 42, 35, v); }
  [[nodiscard]] std::string WhoFrom() const { return GetCounted(span(), 78, 35); }
  void SetWhoFrom(std::string_view v) { PutCounted(span(), 78, 35, v); }
  [[nodiscard]] std::string Subject() const { return GetCounted(span(), 114, 72); }
  void SetSubject(std::string_view v) { PutCounted(span(), 114, 72, v); }
  // The texts as views into the record, for a scan that reads thousands.
  [[nodiscard]] std::string_view PostTimeView() const { return GetCountedView(span(), 27, 5); }
  [[nodiscard]] std::string_view PostDateView() const { return GetCountedView(span(), 33, 8); }
  [[nodiscard]] std::string_view WhoToView() const { return GetCountedView(span(), 42, 35); }
  [[nodiscard]] std::string_view WhoFromView() const { return GetCountedView(span(), 78, 35); }
  [[nodiscard]] std::string_view SubjectView() const { return GetCountedView(span(), 114, 72); }
};
static_assert(sizeof(MsgHdrRecord) == 187);

// MSGTXT.BBS: records of 256 bytes, each a counted text of up to 255
// characters. A message's text is the concatenation of its records.
//   OFFSET  SIZE   FIELD
//   0       1+255  Text
struct MsgTxtRecord : ByteImage<256> {
  static constexpr std::size_t kCapacity = 255;
  [[nodiscard]] std::string Text() const { return GetCounted(span(), 0, kCapacity); }
  [[nodiscard]] std::string_view TextView() const { return GetCountedView(span(), 0, kCapacity); }
  void SetText(std::string_view v) { PutCounted(span(), 0, kCapacity, v); }
};
static_assert(sizeof(MsgTxtRecord) == 256);

// LASTREAD.BBS: one record of 400 bytes per board user, at the user's
// record number in the board's user file.
//   OFFSET  SIZE  FIELD
//   0       400   LastRead  [1..200] words, board b at 2(b - 1): the highest
//                           message number of board b the user has read
struct LastReadRecord : ByteImage<400> {
  [[nodiscard]] std::uint16_t LastRead(int board) const {
    return IsHudsonBoard(board) ? GetU16(span(), 2 * static_cast<std::size_t>(board - 1)) : 0;
  }
  void SetLastRead(int board, std::uint16_t v) {
    if (IsHudsonBoard(board)) PutU16(span(), 2 * static_cast<std::size_t>(board - 1), v);
  }
};
static_assert(sizeof(LastReadRecord) == 400);

// A message is new for a user when its number, taken as signed, is greater
// than the user's pointer of its board; deleted entries (negative numbers)
// are therefore never new, and neither is an entry of a board outside
// 1..200.
[[nodiscard]] bool IsNewMessage(const MsgIdxRecord& entry, const LastReadRecord& last_read);

// Cuts a message text into MSGTXT.BBS records of 255 characters. An empty
// text still gives one empty record: a message always has a final record.
[[nodiscard]] std::vector<MsgTxtRecord> SplitText(std::string_view text);

// The text of a run of records: their characters one after another.
[[nodiscard]] std::string JoinText(std::span<const MsgTxtRecord> records);

}  // namespace ostrel
