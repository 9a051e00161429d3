// MessageBase on a scratch base: appends, scans, texts, received marks,
// last-read pointers, the lock, the mail processor files, damaged files and
// the consistency check.
#include "formats/message_base.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "formats/msg_consistency.hpp"
#include "formats/msg_index.hpp"
#include "msg_base_fixture.hpp"
#include "platform/ascii_case.hpp"
#include "platform/dos_error.hpp"
#include "platform/region_lock.hpp"

namespace ostrel {
namespace {

using test::MsgBaseDir;
using test::PostedHeader;

// Each test gets its own scratch base. The clock is manual, so a lock retry adds to SleptMs
// instead of waiting in real time.
class MessageBaseTest : public ::testing::Test {
 protected:
  MsgBaseDir dir_;
  ManualClock clock_{DateTime{1994, 6, 15, 21, 7}};
  MessageBase base_{dir_.Path(), clock_};

  // The header is addressed to `to`, comes from "Sysop" and carries the subject "Test".
  AppendResult Post(int board, std::string_view text, std::string_view to = "All") {
    return base_.AppendMessage(PostedHeader(board, to, "Sysop", "Test"), text);
  }

  // Writes MSGIDX.BBS from (number, board) pairs.
  void WriteIndex(std::initializer_list<std::pair<int, int>> entries) {
    // The index records are laid end to end and replace MSGIDX.BBS. The number is cast to 16 bits
    // signed, so negative numbers can be written, and the board to 8 bits, so boards above 200
    // such as 250 still fit.
    std::string data;
    for (auto [num, board] : entries) {
      MsgIdxRecord e;
      e.SetMsgNum(static_cast<std::int16_t>(num));
      e.SetBoard(static_cast<std::uint8_t>(board));
      data.append(e.bytes.begin(), e.bytes.end());
    }
    dir_.Write(kMsgIdxFile, data);
  }
};

// LowMsg is preset to 7 so the test can show that appends leave it alone. SeeAlso, TimesRead, Cost
// and NetAttr are set so the test can show that append clears them to 0, while ReplyTo is kept.
TEST_F(MessageBaseTest, AppendNumbersMessagesAndKeepsTheFilesTogether) {
  MsgInfoRecord start;
  start.SetLowMsg(7);  // never changed by a writer
  dir_.Write(kMsgInfoFile, std::string(start.bytes.begin(), start.bytes.end()));

  MsgHdrRecord fancy = PostedHeader(1, "Joe User", "Sysop", "Hello");
  fancy.SetSeeAlso(9);
  fancy.SetTimesRead(9);
  fancy.SetCost(9);
  fancy.SetNetAttr(9);
  fancy.SetReplyTo(4);
  // 300 characters need two text records (255 + 45), so message b starts at block 2 and message c
  // at block 3.
  std::string long_text(300, 'x');
  AppendResult a = base_.AppendMessage(fancy, long_text);
  AppendResult b = Post(2, "second\r");
  AppendResult c = Post(1, "");

  ASSERT_EQ(a.status, AppendStatus::kAppended);
  ASSERT_EQ(b.status, AppendStatus::kAppended);
  ASSERT_EQ(c.status, AppendStatus::kAppended);
  EXPECT_EQ(a.msg_num, 1);
  EXPECT_EQ(b.msg_num, 2);
  EXPECT_EQ(c.msg_num, 3);
  EXPECT_EQ(a.header_record, 0);
  EXPECT_EQ(c.header_record, 2);
  EXPECT_EQ(a.start_block, 0);
  EXPECT_EQ(a.num_blocks, 2);
  EXPECT_EQ(b.start_block, 2);
  EXPECT_EQ(c.start_block, 3);
  EXPECT_EQ(c.num_blocks, 1);  // an empty text is one empty record

  MsgInfoRecord info = base_.ReadInfo();
  EXPECT_EQ(info.LowMsg(), 7);
  EXPECT_EQ(info.HighMsg(), 3);
  EXPECT_EQ(info.TotalMsgs(), 3);
  EXPECT_EQ(info.TotalOnBoard(1), 2);
  EXPECT_EQ(info.TotalOnBoard(2), 1);

  MsgHdrRecord h = base_.ReadHeader(0);
  EXPECT_EQ(h.MsgNum(), 1);
  EXPECT_EQ(h.ReplyTo(), 4);
  EXPECT_EQ(h.SeeAlso(), 0);
  EXPECT_EQ(h.TimesRead(), 0);
  EXPECT_EQ(h.Cost(), 0);
  EXPECT_EQ(h.NetAttr(), 0);
  EXPECT_EQ(h.WhoTo(), "Joe User");
  EXPECT_EQ(h.Subject(), "Hello");
  EXPECT_EQ(base_.ReadText(h), long_text);
  EXPECT_EQ(base_.ReadText(base_.ReadHeader(1)), "second\r");

  std::vector<MsgIdxRecord> index = base_.ReadIndex();
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[1].MsgNum(), 2);
  EXPECT_EQ(index[1].Board(), 2);
  std::string to = dir_.Read(kMsgToIdxFile);
  ASSERT_EQ(to.size(), 3 * MsgToIdxRecord::kSize);
  // The MSGTOIDX record starts with a length byte, 8, followed by the eight characters of "Joe
  // User".
  EXPECT_EQ(to.substr(0, 9), "\x08Joe User");

  EXPECT_EQ(CheckBaseConsistency(dir_.Path()), std::vector<std::string>{});
}

// 300 text records are given, but only kMaxWrittenBlocks are written. Since the last one kept is
// "254", that is records 0 to 254. The callback receives the message number while MSGTXT.BBS is
// still empty.
TEST_F(MessageBaseTest, AppendCutsTextAt255RecordsAndTellsTheNumberFirst) {
  std::vector<MsgTxtRecord> text(300);
  for (std::size_t i = 0; i < text.size(); ++i) text[i].SetText(std::to_string(i));
  std::int16_t told = 0;
  std::int64_t txt_when_told = -1;
  AppendResult r = base_.AppendMessage(PostedHeader(3, "All", "Me", "Big"), text,
                                       [&](std::int16_t num) {
                                         told = num;
                                         txt_when_told = static_cast<std::int64_t>(
                                             dir_.Read(kMsgTxtFile).size());
                                       });
  ASSERT_EQ(r.status, AppendStatus::kAppended);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(txt_when_told, 0);  // told before any text was written
  EXPECT_EQ(r.num_blocks, kMaxWrittenBlocks);
  std::vector<MsgTxtRecord> back = base_.ReadTextRecords(base_.ReadHeader(0));
  ASSERT_EQ(back.size(), kMaxWrittenBlocks);
  EXPECT_EQ(back.back().Text(), "254");
}

// Boards outside 1 to 200 are refused. A base whose HighMsg already equals kHighestMsgNum is full.
// Neither refusal writes to any file.
TEST_F(MessageBaseTest, AppendRefusesABadBoardAndAFullBase) {
  EXPECT_EQ(Post(0, "x").status, AppendStatus::kBadBoard);
  EXPECT_EQ(Post(201, "x").status, AppendStatus::kBadBoard);

  MsgInfoRecord full;
  full.SetHighMsg(kHighestMsgNum);
  const std::string full_bytes(full.bytes.begin(), full.bytes.end());
  dir_.Write(kMsgInfoFile, full_bytes);
  EXPECT_EQ(Post(1, "x").status, AppendStatus::kBaseFull);

  // Nothing reached any file.
  EXPECT_EQ(dir_.Read(kMsgInfoFile), full_bytes);
  for (auto name : {kMsgIdxFile, kMsgToIdxFile, kMsgHdrFile, kMsgTxtFile}) {
    EXPECT_EQ(dir_.Read(name), "") << name;
  }
}

// Index entries with board 0 or 201 are skipped by both scans, while the negative number -2 on
// board 1 is still visited. Returning false stops the scan right after that entry.
TEST_F(MessageBaseTest, ScansPassOverBoardsOutsideTheRangeAndStopWhenAsked) {
  WriteIndex({{1, 1}, {-2, 1}, {3, 0}, {4, 201}, {5, 2}, {6, 200}});
  std::vector<std::int64_t> forward, backward, stopped;
  base_.ScanIndex([&](std::int64_t pos, const MsgIdxRecord&) {
    forward.push_back(pos);
    return true;
  });
  base_.ScanIndexBackward([&](std::int64_t pos, const MsgIdxRecord&) {
    backward.push_back(pos);
    return true;
  });
  base_.ScanIndex([&](std::int64_t pos, const MsgIdxRecord& e) {
    stopped.push_back(pos);
    return e.MsgNum() != -2;
  });
  EXPECT_EQ(forward, (std::vector<std::int64_t>{0, 1, 4, 5}));
  EXPECT_EQ(backward, (std::vector<std::int64_t>{5, 4, 1, 0}));
  EXPECT_EQ(stopped, (std::vector<std::int64_t>{0, 1}));

  // ReadIndex gives every entry at its position, damaged or not; a partial
  // record at the end is not an entry.
  dir_.Write(kMsgIdxFile, dir_.Read(kMsgIdxFile) + "\x01");
  std::vector<MsgIdxRecord> index = base_.ReadIndex();
  ASSERT_EQ(index.size(), 6u);
  EXPECT_EQ(index[3].Board(), 201);
}

// Counting walks a board's entries from the end of the index and stops at a negative number. On
// board 1 that counts 5 and 4, then stops at -3. With board 2's pointer at 6, only 7 is new. Board
// 0 counts nothing.
TEST_F(MessageBaseTest, NewMailCountsWalkBackwards) {
  // Board 1: 1 2 -3 4 5; board 2: 6 7; board 9 (out of range entries mixed in).
  WriteIndex({{1, 1}, {2, 1}, {6, 2}, {-3, 1}, {4, 1}, {8, 0}, {7, 2}, {5, 1}, {9, 250}});
  LastReadRecord last;
  EXPECT_EQ(CountNewOnBoard(base_.ReadIndex(), 1, last), 2);  // 5, 4, then -3 stops
  EXPECT_EQ(CountNewOnBoard(base_.ReadIndex(), 2, last), 2);  // pointer 0: all new
  last.SetLastRead(2, 6);
  EXPECT_EQ(CountNewOnBoard(base_.ReadIndex(), 2, last), 1);
  EXPECT_EQ(CountNewOnBoard(base_.ReadIndex(), 0, last), 0);

  std::vector<MsgIdxRecord> index = base_.ReadIndex();
  auto all = CountNewPerBoard(index, last);
  // CountNewPerBoard keeps board b at index b - 1. Each of those counts must equal the
  // single-board count.
  for (int b = 1; b <= kHudsonBoards; ++b) {
    EXPECT_EQ(all[b - 1], CountNewOnBoard(index, b, last)) << "board " << b;
  }
  // This is the number of the board's last entry in index order: for board 1 that is 5, not the
  // largest number, 9. It is 0 for a board with no entries or out of range.
  EXPECT_EQ(LastMsgNumOnBoard(index, 1), 5);
  EXPECT_EQ(LastMsgNumOnBoard(index, 2), 7);
  EXPECT_EQ(LastMsgNumOnBoard(index, 3), 0);
  EXPECT_EQ(LastMsgNumOnBoard(index, 250), 0);
}

// Each of the 300 records holds its own number followed by a comma, so any run of records shows
// which records were read.
TEST_F(MessageBaseTest, TextIsReadByTheWholeBlockCountAndEndsAtTheFileEnd) {
  std::string txt;
  for (int i = 0; i < 300; ++i) {
    MsgTxtRecord r;
    r.SetText(std::to_string(i) + ",");
    txt.append(r.bytes.begin(), r.bytes.end());
  }
  dir_.Write(kMsgTxtFile, txt);
  auto expected = [](int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += std::to_string(i) + ",";
    return s;
  };
  struct Case {
    int start, blocks;
    std::string text;
  };
  // Reading takes every block the header names, with no cap at 255, and stops at the end of the
  // file. A start at or past the end yields empty text.
  const Case cases[] = {
      {5, 0, ""},                      // no blocks: empty text
      {0, 300, expected(0, 300)},      // more than 255 blocks: all of them
      {10, 3, expected(10, 13)},
      {298, 5, expected(298, 300)},    // runs past the end: ends there
      {300, 1, ""},                    // starts at the end
      {65535, 65535, ""},              // starts far past the end
  };
  MessageReader reader = base_.OpenReader();
  for (const Case& c : cases) {
    MsgHdrRecord h;
    h.SetStartBlock(static_cast<std::uint16_t>(c.start));
    h.SetNumBlocks(static_cast<std::uint16_t>(c.blocks));
    EXPECT_EQ(reader.ReadText(h), c.text) << c.start << "+" << c.blocks;
  }
}

// With a single header in the base, position 1 lies past the end and gives kIoReadPastEof. Once
// the file is removed, even position 0 gives file-not-found.
TEST_F(MessageBaseTest, ReadingAHeaderPastTheEndIsARunTimeError) {
  ASSERT_EQ(Post(1, "x").status, AppendStatus::kAppended);
  try {
    (void)base_.ReadHeader(1);
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), kIoReadPastEof);
  }
  std::filesystem::remove(dir_.File(kMsgHdrFile));
  try {
    (void)base_.ReadHeader(0);
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), kDosFileNotFound);
  }
}

// The middle of the three headers is given other attribute bits and a long subject, so a write
// that spills beyond bit 4 or into a neighbouring header would show.
TEST_F(MessageBaseTest, ReceivedMarkChangesOnlyBitFour) {
  ASSERT_EQ(Post(1, "a").status, AppendStatus::kAppended);
  MsgHdrRecord h = PostedHeader(1, "Joe User", "Sysop", "A subject of some length");
  h.SetMsgAttr(AttrPrivate | AttrLocal | AttrEchoUnmoved);
  h.SetReplyTo(1);
  ASSERT_EQ(base_.AppendMessage(h, "b").status, AppendStatus::kAppended);
  ASSERT_EQ(Post(1, "c").status, AppendStatus::kAppended);

  const std::string before = dir_.Read(kMsgHdrFile);
  base_.SetReceived(1, true);
  std::string after = dir_.Read(kMsgHdrFile);
  ASSERT_EQ(after.size(), before.size());
  // The attribute byte is at offset 24 in a header; this one belongs to the header at position 1.
  const std::size_t attr_at = MsgHdrRecord::kSize + 24;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i == attr_at) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i;
  }
  EXPECT_EQ(static_cast<std::uint8_t>(after[attr_at]),
            AttrPrivate | AttrLocal | AttrEchoUnmoved | AttrReceived);

  base_.SetReceived(1, true);  // setting twice changes nothing more
  EXPECT_EQ(dir_.Read(kMsgHdrFile), after);
  base_.SetReceived(1, false);
  EXPECT_EQ(dir_.Read(kMsgHdrFile), before);

  // Asked for a number the header no longer carries, nothing is written.
  EXPECT_FALSE(base_.SetReceived(1, true, std::int16_t{3}));
  EXPECT_EQ(dir_.Read(kMsgHdrFile), before);
  EXPECT_TRUE(base_.SetReceived(1, true, std::int16_t{2}));
  EXPECT_NE(dir_.Read(kMsgHdrFile), before);
}

// Many marks under one lock, over more than two pieces of headers: only
// the marked headers that still carry their number change, and only in
// bit 4; taking the marks back gives the file as it was.
TEST_F(MessageBaseTest, SetsManyReceivedMarksInPieces) {
  constexpr int kMessages = 800;
  // Each posted header's attribute byte is AttrLocal alone, and that is what the check below
  // relies on.
  for (int i = 0; i < kMessages; ++i) ASSERT_EQ(Post(1 + i % 3, "x").status, AppendStatus::kAppended);
  const std::string before = dir_.Read(kMsgHdrFile);
  // Message n lies at position n - 1; the mark at 600 names a wrong number.
  const std::vector<MessageBase::HeaderMark> marks = {
      {0, 1}, {5, 6}, {349, 350}, {350, 351}, {600, 42}, {799, 800}};
  // Five of the six marks apply, because position 600 holds number 601, not 42.
  EXPECT_EQ(base_.SetReceivedMany(marks, true), 5U);
  const std::string after = dir_.Read(kMsgHdrFile);
  ASSERT_EQ(after.size(), before.size());
  const std::set<std::size_t> marked = {0, 5, 349, 350, 799};
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (marked.count(i / MsgHdrRecord::kSize) != 0 && i % MsgHdrRecord::kSize == 24) {
      ASSERT_EQ(static_cast<std::uint8_t>(after[i]), AttrLocal | AttrReceived) << "byte " << i;
    } else {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(base_.SetReceivedMany(marks, false), 5U);
  EXPECT_EQ(dir_.Read(kMsgHdrFile), before);
  // An empty list of marks changes nothing and returns 0.
  EXPECT_EQ(base_.SetReceivedMany({}, true), 0U);
}

// Writing at position 3 grows LASTREAD.BBS to four records, and positions 1 and 2 read back as
// zeros. Position 4 is past the end, -1 is refused, and ReadLastRead throws where TryReadLastRead
// returns a status.
TEST_F(MessageBaseTest, LastReadRecordsByUserRecordNumber) {
  LastReadRecord first, fourth;
  first.SetLastRead(1, 10);
  fourth.SetLastRead(200, 65535);
  base_.WriteLastRead(0, first);
  base_.WriteLastRead(3, fourth);
  EXPECT_EQ(dir_.Read(kLastReadFile).size(), 4 * LastReadRecord::kSize);
  EXPECT_EQ(base_.ReadLastRead(0), first);
  EXPECT_EQ(base_.ReadLastRead(3), fourth);

  LastReadRecord out;
  EXPECT_EQ(base_.TryReadLastRead(3, out), LastReadStatus::kOk);
  EXPECT_EQ(out, fourth);
  EXPECT_EQ(base_.TryReadLastRead(1, out), LastReadStatus::kOk);  // the gap reads as zeros
  EXPECT_EQ(out, LastReadRecord{});
  EXPECT_EQ(base_.TryReadLastRead(4, out), LastReadStatus::kShortRead);
  EXPECT_EQ(base_.TryReadLastRead(-1, out), LastReadStatus::kBadPosition);
  EXPECT_THROW((void)base_.ReadLastRead(4), RunTimeError);
}

TEST_F(MessageBaseTest, LockTestAndLockedWrites) {
  // A free base: the test lock is had at once and locking goes on.
  EXPECT_TRUE(base_.RunLockTest());
  EXPECT_EQ(clock_.SleptMs(), 0);

  // Another node holds the byte.
  RegionLock other;
  ASSERT_EQ(other.Open(dir_.File(kMsgInfoFile)), 0);
  ASSERT_EQ(other.Lock(clock_, 0), 0);

  // The start-up test gives up after 15 retries and leaves locking off.
  EXPECT_FALSE(base_.RunLockTest());
  EXPECT_EQ(clock_.SleptMs(), 15 * 100);
  EXPECT_FALSE(base_.LockingAvailable());

  // Locking off: writes make no lock call, so nothing waits.
  const std::int64_t slept = clock_.SleptMs();
  // The other node still holds the byte, but with locking off the post goes through without
  // waiting.
  ASSERT_EQ(Post(1, "x").status, AppendStatus::kAppended);
  base_.SetReceived(0, true);
  EXPECT_EQ(clock_.SleptMs(), slept);

  // Locking on: an append waits its 150 retries, then gives up and writes
  // nothing (unlocked, two nodes would share a number).
  base_.SetLockingAvailable(true);
  // 150 retries of 100 ms add 15000 ms on the manual clock. The base keeps only the first message,
  // so TotalMsgs stays 1.
  ASSERT_EQ(Post(1, "y").status, AppendStatus::kLockBusy);
  EXPECT_EQ(clock_.SleptMs(), slept + 150 * 100);
  EXPECT_EQ(base_.ReadInfo().TotalMsgs(), 1);

  // Once the other node lets go, the lock is had and released again.
  ASSERT_EQ(other.Unlock(clock_, 0), 0);
  {
    // The lock is held while `lock` lives and is released when it leaves the block, which is why
    // the other node can take it afterwards.
    MessageBase::Lock lock = base_.TakeLock();
    EXPECT_TRUE(lock.Held());
    EXPECT_NE(other.Lock(clock_, 0), 0);
  }
  EXPECT_EQ(other.Lock(clock_, 0), 0);
  EXPECT_EQ(CheckBaseConsistency(dir_.Path()), std::vector<std::string>{});
}

// Each word is written as two bytes, low byte first, so 0x0107 is stored as 07 01.
TEST_F(MessageBaseTest, MailProcessorWordsAreAppendedToTheFileOfAnyCase) {
  base_.AppendMailWord(MailKind::kEchomail, 5);
  base_.AppendMailWord(MailKind::kEchomail, 0x0107);
  EXPECT_EQ(dir_.Read(kEchomailFile), std::string("\x05\x00\x07\x01", 4));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("ECHOMAIL.BBS")));

  // An existing lower-case netmail.bbs is written to, and no upper-case copy is made.
  dir_.Write("netmail.bbs", std::string("\x02\x00", 2));
  base_.AppendMailWord(MailKind::kNetmail, 3);
  EXPECT_EQ(dir_.Read("netmail.bbs"), std::string("\x02\x00\x03\x00", 4));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("NETMAIL.BBS")));

  // A damaged file ending in half a word: the new word goes at the whole
  // word count, where the mail processor will look for it.
  dir_.Write("netmail.bbs", std::string("\x02\x00\x09", 3));
  base_.AppendMailWord(MailKind::kNetmail, 4);
  EXPECT_EQ(dir_.Read("netmail.bbs"), std::string("\x02\x00\x04\x00", 4));

  // The same with the file held open from one word to the next.
  dir_.Write("netmail.bbs", std::string("\x02\x00\x09", 3));
  {
    const MessageBase::FileHold hold(base_);
    base_.AppendMailWord(MailKind::kNetmail, 4);
    base_.AppendMailWord(MailKind::kNetmail, 5);
  }
  EXPECT_EQ(dir_.Read("netmail.bbs"), std::string("\x02\x00\x04\x00\x05\x00", 6));
}

// After the five base files are renamed to lower case, posting, marking and reading all still
// work. The listing shows that no upper-case copies appear beside them.
TEST_F(MessageBaseTest, FilesAreFoundWhateverTheirCase) {
  for (auto name : {kMsgInfoFile, kMsgIdxFile, kMsgToIdxFile, kMsgHdrFile, kMsgTxtFile}) {
    std::string lower(name);
    for (char& ch : lower) ch = AsciiLower(ch);
    std::filesystem::rename(dir_.File(name), dir_.File(lower));
  }
  base_.SetLockingAvailable(true);
  ASSERT_EQ(Post(4, "text").status, AppendStatus::kAppended);
  base_.SetReceived(0, true);
  EXPECT_EQ(base_.ReadText(base_.ReadHeader(0)), "text");
  EXPECT_EQ(CheckBaseConsistency(dir_.Path()), std::vector<std::string>{});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LASTREAD.BBS", "msghdr.bbs", "msgidx.bbs",
                                             "msginfo.bbs", "msgtoidx.bbs", "msgtxt.bbs"}));
}

// A fresh base has an all-zero MSGINFO.BBS of full record size and empty other files, and it
// passes the check.
TEST_F(MessageBaseTest, EmptyBaseIsSound) {
  EXPECT_EQ(dir_.Read(kMsgInfoFile), std::string(MsgInfoRecord::kSize, '\0'));
  for (auto name : {kMsgIdxFile, kMsgToIdxFile, kMsgHdrFile, kMsgTxtFile, kLastReadFile}) {
    EXPECT_EQ(dir_.Read(name), "") << name;
  }
  EXPECT_EQ(CheckBaseConsistency(dir_.Path()), std::vector<std::string>{});
  EXPECT_TRUE(base_.ReadIndex().empty());

  // A MSGINFO.BBS that is missing or short comes back as a DOS number.
  MsgInfoRecord info;
  EXPECT_EQ(base_.TryReadInfo(info), 0);
  // 100 bytes is shorter than a whole MSGINFO record, so the read runs past the end of the file.
  dir_.Write(kMsgInfoFile, std::string(100, '\0'));
  EXPECT_EQ(base_.TryReadInfo(info), kIoReadPastEof);
  std::filesystem::remove(dir_.File(kMsgInfoFile));
  EXPECT_EQ(base_.TryReadInfo(info), kDosFileNotFound);
  EXPECT_THROW((void)base_.ReadInfo(), RunTimeError);
}

// Files of random bytes and random sizes: every read either works or
// reports a DOS number, the consistency check lists problems, nothing
// crashes.
TEST_F(MessageBaseTest, RandomBytesNeverCrashTheReaders) {
  // The generator has a fixed seed, so every run gets the same junk.
  std::mt19937 gen(7);
  auto junk = [&](std::size_t max) {
    std::string data(gen() % max, '\0');
    for (char& ch : data) ch = static_cast<char>(gen());
    return data;
  };
  for (int round = 0; round < 30; ++round) {
    dir_.Write(kMsgInfoFile, junk(900));
    dir_.Write(kMsgIdxFile, junk(200));
    dir_.Write(kMsgToIdxFile, junk(400));
    dir_.Write(kMsgHdrFile, junk(2000));
    dir_.Write(kMsgTxtFile, junk(5000));
    MsgInfoRecord info;
    (void)base_.TryReadInfo(info);
    LastReadRecord last;
    (void)CountNewPerBoard(base_.ReadIndex(), last);
    MessageReader reader = base_.OpenReader();
    base_.ScanIndex([&](std::int64_t pos, const MsgIdxRecord&) {
      MsgHdrRecord h;
      if (reader.TryReadHeader(pos, h) == 0) {
        // Each text record holds at most 255 characters, so the text can never be longer than
        // NumBlocks * 255.
        EXPECT_LE(reader.ReadText(h).size(), std::size_t{h.NumBlocks()} * 255);
      }
      return true;
    });
    (void)CheckBaseConsistency(dir_.Path());
  }
}

// Each kind of damage is reported by the consistency check.
TEST_F(MessageBaseTest, ConsistencyCheckFindsDamage) {
  // Each case starts from a sound base of three messages on boards 1 to 3, each with 300
  // characters in two text blocks. It applies one patch and expects some problem text to contain
  // `expected`.
  struct Case {
    const char* what;
    std::function<void(MsgBaseDir&)> damage;
    const char* expected;  // part of one problem text
  };
  // The patch overwrites bytes in place, so the file keeps its size.
  auto patch = [](MsgBaseDir& d, std::string_view name, std::size_t at, std::string_view bytes) {
    std::string data = d.Read(name);
    data.replace(at, bytes.size(), bytes);
    d.Write(name, data);
  };
  // Offsets used: MSGINFO has HighMsg at 2, TotalMsgs at 4 and board n's total at 6 + 2 * (n - 1).
  // MSGIDX records are 3 bytes, the number followed by the board. A header has its number at 0,
  // its start block at 8 and its block count at 10.
  const Case cases[] = {
      {"header missing",
       [](MsgBaseDir& d) {
         std::string h = d.Read(kMsgHdrFile);
         d.Write(kMsgHdrFile, h.substr(0, h.size() - MsgHdrRecord::kSize));
       },
       "record counts differ"},
      {"partial record",
       [](MsgBaseDir& d) { d.Write(kMsgIdxFile, d.Read(kMsgIdxFile) + "\x01"); },
       "not a whole number"},
      {"HighMsg low", [&](MsgBaseDir& d) { patch(d, kMsgInfoFile, 2, std::string("\x02\x00", 2)); },
       "HighMsg is 2"},
      {"TotalMsgs", [&](MsgBaseDir& d) { patch(d, kMsgInfoFile, 4, std::string("\x09\x00", 2)); },
       "TotalMsgs is 9"},
      {"TotalOnBoard",
       [&](MsgBaseDir& d) { patch(d, kMsgInfoFile, 6 + 2 * 4, std::string("\x01\x00", 2)); },
       "TotalOnBoard of board 5"},
      {"number twice", [&](MsgBaseDir& d) { patch(d, kMsgIdxFile, 3, std::string("\x01\x00", 2)); },
       "appears twice"},
      {"idx and hdr disagree",
       [&](MsgBaseDir& d) { patch(d, kMsgHdrFile, MsgHdrRecord::kSize, std::string("\x07\x00", 2)); },
       "record 1: MSGIDX.BBS has number 2"},
      {"board out of range", [&](MsgBaseDir& d) { patch(d, kMsgIdxFile, 2, std::string("\xC9", 1)); },
       "has board 201"},
      {"text past end",
       [&](MsgBaseDir& d) { patch(d, kMsgHdrFile, 2 * MsgHdrRecord::kSize + 10, std::string("\x09\x00", 2)); },
       "run past the end"},
      {"shared text",
       [&](MsgBaseDir& d) { patch(d, kMsgHdrFile, 2 * MsgHdrRecord::kSize + 8, std::string("\x01\x00", 2)); },
       "shared by two messages"},
      {"addressee differs", [&](MsgBaseDir& d) { patch(d, kMsgToIdxFile, 1, "B"); },
       "MSGTOIDX.BBS names"},
  };
  // Each case gets a fresh directory, so damage from one case never carries over into the next.
  for (const Case& c : cases) {
    MsgBaseDir d;
    MessageBase base(d.Path(), clock_);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(base.AppendMessage(PostedHeader(i + 1, "All", "Me", "S"), std::string(300, 'a'))
                    .status,
                AppendStatus::kAppended);
    }
    ASSERT_EQ(CheckBaseConsistency(d.Path()), std::vector<std::string>{}) << c.what;
    c.damage(d);
    std::vector<std::string> problems = CheckBaseConsistency(d.Path());
    bool found = false;
    for (const auto& p : problems) found = found || p.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << c.what << ": " << ::testing::PrintToString(problems);
  }
}

}  // namespace
}  // namespace ostrel
