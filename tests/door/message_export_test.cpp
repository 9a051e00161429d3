// The message export: the text conversion as a table, then whole scans on a
// small known base with a real DoorIo: MESSAGES.DAT and the index files byte
// for byte, the selection rules, both limits, received marks, pointers, the
// progress display and the S abort.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "door/export/message_export.hpp"
#include "door/export/qwk_text.hpp"
#include "formats/ndx.hpp"
#include "formats/qwk_header.hpp"
#include "formats/qwk_producer.hpp"
#include "platform/ascii_case.hpp"
#include "platform/day_number.hpp"
#include "platform/record_file.hpp"
#include "tests/door/session_fixture.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

// The byte the conversion writes at every line end; the cases below show CR, CR LF, the 0x8D soft
// CR and a wrap all turning into it.
const std::string kE3 = "\xE3";

// The blocks as one string.
std::string Joined(const std::vector<QwkBlock>& blocks) {
  // Concatenates the blocks in order, so a whole conversion can be compared with one expected
  // string.
  std::string out;
  for (const QwkBlock& b : blocks) out.append(b.begin(), b.end());
  return out;
}

// `text` padded with spaces to whole blocks.
std::string Padded(std::string text) {
  // Rounds the length up to whole blocks and fills with spaces. With the 128-byte blocks these
  // cases use, 131 bytes become (131 + 127) / 128 = 2 blocks, or 256 bytes. An empty text stays
  // empty, so the "empty text" and "no records" cases expect no block at all.
  text.resize((text.size() + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize, ' ');
  return text;
}

// For 100 it appends "abcd " twenty times and the cut changes nothing, so the result ends in a
// space and has spaces at indexes 4, 9, …, 99.
std::string Words(std::size_t length) {  // "abcd abcd abcd ..." cut to `length`
  std::string s;
  while (s.size() < length) s += "abcd ";
  s.resize(length);
  return s;
}

// `name` labels a failing case through SCOPED_TRACE; `records` are fed in order, as one message
// split over several records.
struct ConversionCase {
  const char* name;
  std::vector<std::string> records;
  std::string expected;  // before padding to whole blocks
};

TEST(QwkTextTest, ConvertsRecordsIntoBlocks) {
  // 63 + line end + 64: exactly one block once converted.
  const std::string exact128 = std::string(63, 'x') + "\r" + std::string(64, 'x');
  // The CR becomes the line-end byte in place, so the output is still 128 bytes. Unlike the short
  // "Hello" case, no line end is added after it.
  const std::string exact128_out = std::string(63, 'x') + kE3 + std::string(64, 'x');
  const std::string line100 = Words(100);
  // The 100-character line breaks at its last space before column 79.
  const std::size_t cut = line100.rfind(' ', 78);
  // The spaces of `line100` sit at 4, 9, …, 74, 79, so the last one at or before index 78 is 74.
  // The first line keeps 74 characters, that space becomes the line end, and the remaining 25
  // characters form the second line.
  const std::string wrapped = line100.substr(0, cut) + kE3 + line100.substr(cut + 1);
  // 200 letters with no space break hard at 78: 78 + 78 + 44 = 200, with three line ends.
  const std::string long_word(200, 'w');
  // Kludge lines start with ^A. A whole kludge line with its CR is dropped. One with no CR at the
  // start of a record keeps its text. One with no CR later in a record ends the message. A SEEN-BY
  // trailer cuts the rest of its own record only. The 129-character case wraps to 78 + 51
  // characters; with two line ends that is 131 bytes, hence a second block.
  const std::vector<ConversionCase> cases = {
      {"empty text", {""}, ""},
      {"no records", {}, ""},
      {"128 characters without CR: one block, no line end", {exact128}, exact128_out},
      {"CR ends a line", {"Hello\rWorld\r"}, "Hello" + kE3 + "World" + kE3},
      {"a last line without CR gets its line end", {"Hello"}, "Hello" + kE3},
      {"soft CR and LF", {"a\r\nb\x8D" "c"}, "a" + kE3 + "b" + kE3 + "c" + kE3},
      {"a line end character in the text ends the line as well",
       {std::string(70, 'a') + kE3 + std::string(70, 'b')},
       std::string(70, 'a') + kE3 + std::string(70, 'b') + kE3},
      {"100 characters of short words wrap once", {line100 + "\r"}, wrapped + kE3},
      {"a word longer than a line breaks hard at 78",
       {long_word},
       std::string(78, 'w') + kE3 + std::string(78, 'w') + kE3 + std::string(44, 'w') + kE3},
      {"control line at the start of a record with CR is dropped",
       {"\x01MSGID: 1:2/3 abc\rHi\r"},
       "Hi" + kE3},
      {"control line at the start of a record without CR loses only its ^A",
       {"\x01PID: X"},
       "PID: X" + kE3},
      {"control line inside a record with CR is dropped",
       {"Hi\r\x01PATH: 2/3\rBye\r"},
       "Hi" + kE3 + "Bye" + kE3},
      {"control line inside a record without CR ends the text",
       {"Hi\r\x01PATH: 2/3", "Never seen\r"},
       "Hi" + kE3},
      {"the SE trailer and the rest of its record are cut",
       {"Text\r\x01SEEN-BY: 1/2\rMore\r", "Next record\r"},
       "Text" + kE3 + "Next record" + kE3},
      {"a record is continued by the next", {"Hel", "lo\r"}, "Hello" + kE3},
      {"the text ending in a line end gets no second one",
       {std::string(60, 'y') + "\r" + std::string(66, 'y') + "\r"},
       std::string(60, 'y') + kE3 + std::string(66, 'y') + kE3},
      {"129 characters: a second block", {std::string(129, 'z')},
       std::string(78, 'z') + kE3 + std::string(51, 'z') + kE3},
  };
  // Each case runs through the converter on its own, and its expectation is padded the same way as
  // the output.
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Joined(ConvertMessageText(std::span<const std::string>(c.records))),
              Padded(c.expected));
  }
}

TEST(QwkTextTest, WrappedLinesNeverPassColumn78) {
  // Many lines of varied words: no line between line ends is longer than 78.
  std::string text;
  // `60 + i * 7 % 90` gives lengths from 60 to 149, for example 144 for i = 12 and 61 for i = 13.
  // Some lines fit, and some need one or more wraps.
  for (int i = 0; i < 40; ++i) text += Words(60 + static_cast<std::size_t>(i) * 7 % 90) + "\r";
  std::vector<std::string> records;
  // Cutting into 255-byte records puts record boundaries inside words and lines, so the wrapping
  // must carry across records.
  for (std::size_t at = 0; at < text.size(); at += 255) records.push_back(text.substr(at, 255));
  const std::string out = Joined(ConvertMessageText(std::span<const std::string>(records)));
  // Counts characters since the last line-end byte. Spaces are not checked, because the padding
  // after the final line end runs to the end of the block and would pass 78.
  std::size_t line = 0;
  for (char c : out) {
    line = c == kE3[0] ? 0 : line + 1;
    if (c != ' ') {
      EXPECT_LE(line, kQwkLineWidth);
    }
  }
}

TEST(QwkTextTest, NamesTheCaller) {
  // The caller's fields are fixed 25-character, space-padded strings, as the fixture keeps them.
  const std::string name = fmt::format("{:<25}", "Ann Caller");
  const std::string alias = fmt::format("{:<25}", "Annie");
  const std::string blank(25, ' ');
  // Matching ignores case and trailing padding, but not a leading blank or extra characters.
  EXPECT_TRUE(NamesCaller("ANN CALLER", name, alias));
  EXPECT_TRUE(NamesCaller("ann caller", name, alias));
  EXPECT_TRUE(NamesCaller("annie", name, alias));
  EXPECT_FALSE(NamesCaller("Ann Callers", name, alias));
  EXPECT_FALSE(NamesCaller(" Ann Caller", name, alias));
  // 25 characters fill the field; a 26th makes it a different name.
  const std::string name25 = fmt::format("{:<25}", "Annabelle Longname Caller");
  // A name of exactly 25 characters has no padding left; one more letter cannot fit the field and
  // must not match.
  EXPECT_TRUE(NamesCaller("ANNABELLE LONGNAME CALLER", name25, blank));
  EXPECT_FALSE(NamesCaller("ANNABELLE LONGNAME CALLERS", name25, blank));
  // A caller without a second name: a blank field names nobody.
  EXPECT_FALSE(NamesCaller("", name, blank));
  EXPECT_FALSE(AddressedToCaller("", name, blank));
  // AddressedToCaller accepts the alias as well as the real name.
  EXPECT_TRUE(AddressedToCaller("ANNIE", name, alias));
  EXPECT_TRUE(AddressedToCaller("ANN CALLER", name, alias));
}

// ---- Whole scans --------------------------------------------------------------

struct Post {
  // Conference number the post is written to; the other defaults make a public message from
  // someone other than the caller.
  int board;
  std::string to;
  std::string from = "Bob Writer";
  bool is_private = false;
  std::string text = "Hello there.\r";
  std::string subject = "Greetings";
};

// A message of MESSAGES.DAT as read back.
struct Exported {
  QwkHeader header;
  std::string text;
  // 1-based block number within MESSAGES.DAT. The producer block is block 1, so the first header
  // is block 2.
  std::uint32_t block;  // number of its header block
};

class MessageExportTest : public test::SessionFixture {
 protected:
  // The user record whose pointers the scan reads. It is set in exit_info, and the same number is
  // used by SetPointers and ReadLastRead.
  static constexpr std::int16_t kUserRecord = 1;

  // Each test gets an empty message base under the scratch drive, the caller's name and alias
  // padded to 25, boards 1 to 10 named and guarded, zero pointers and a fresh work directory.
  MessageExportTest() {
    base_dir_ = drive_ / "MSGBASE";
    test::MakeDir(base_dir_);
    CreateEmptyBase(base_dir_);
    session_->message_base = std::make_unique<MessageBase>(base_dir_, clock_);
    session_->exit_info.SetUserRecord(kUserRecord);
    session_->caller_name = fmt::format("{:<25}", "Ann Caller");
    session_->caller_alias = fmt::format("{:<25}", "Annie");
    // Limits of 100 are above the number of posts in most tests; the limit tests lower them.
    session_->msg_limit = 100;
    session_->conf_msg_limit = 100;
    for (int board = 1; board <= 10; ++board) {
      session_->boards[board].name = fmt::format("{:<29}", fmt::format("Area {}", board));
      // 100 is above the caller's level, so private mail to others stays out on these boards, as
      // the selection test's board 2 case shows.
      session_->boards[board].sysop_security = 100;
    }
    // A default LastReadRecord: the tests read its pointers back as 0, so every board starts with
    // all messages new.
    SetPointers({});
    // Host path of the door's work directory; WorkFile joins file names onto it.
    work_host_ = MakeWorkDir();
  }

  // Board `board` selected in a mode: 'P' personal only, 'A' all mail,
  // 'L' personal and ALL.
  void Select(int board, char mode, bool own_mail = false) {
    DoorUser& user = session_->user;
    // Every mode marks the board selected; the two flags then encode the mode, and `L` leaves both
    // false.
    user.SetSelected(board, true);
    user.SetPersonalOnly(board, mode == 'P');
    user.SetAllMail(board, mode == 'A');
    if (mode == 'L') {
      user.SetPersonalOnly(board, false);
      user.SetAllMail(board, false);
    }
    // Own mail is set for every mode, so a false argument clears it.
    user.SetOwnMail(board, own_mail);
  }

  // Appends messages; returns their numbers.
  std::vector<std::int16_t> Write(const std::vector<Post>& posts) {
    // Message numbers in posting order; in the fresh base of these tests they run 1, 2, 3, …
    std::vector<std::int16_t> numbers;
    for (const Post& p : posts) {
      MsgHdrRecord h;
      h.SetBoard(static_cast<std::uint8_t>(p.board));
      h.SetWhoTo(p.to);
      h.SetWhoFrom(p.from);
      h.SetSubject(p.subject);
      // The date and time are fixed, so the exported headers can be compared with composed ones.
      h.SetPostDate("07-04-26");
      h.SetPostTime("09:05");
      // Every post is local; a private one adds the private flag.
      h.SetMsgAttr(static_cast<std::uint8_t>(AttrLocal | (p.is_private ? AttrPrivate : 0)));
      const AppendResult r = session_->message_base->AppendMessage(h, p.text);
      // A failed append is reported, but its number is still recorded, so later checks fail loudly
      // rather than shift.
      EXPECT_EQ(r.status, AppendStatus::kAppended);
      numbers.push_back(r.msg_num);
    }
    return numbers;
  }

  void SetPointers(const std::vector<std::pair<int, std::uint16_t>>& pointers) {
    LastReadRecord record;
    // Only the listed boards are set. The record goes to the base on disk, while the scan's
    // advances stay in session_->last_read, as the first whole-scan test checks.
    for (const auto& [board, value] : pointers) record.SetLastRead(board, value);
    session_->message_base->WriteLastRead(kUserRecord, record);
  }

  // `position` counts index entries from 0 in writing order, so 17 is the eighteenth message
  // written.
  void MarkDeleted(std::int64_t position) {
    RecordFile idx;
    idx.Open(BaseFilePath(base_dir_, kMsgIdxFile), 3, OpenMode::kReadWrite);
    idx.Seek(position);
    MsgIdxRecord entry;
    idx.Read(entry.span());
    // A negated message number is how this index marks an entry deleted; the "deleted entry" case
    // expects it skipped.
    entry.SetMsgNum(static_cast<std::int16_t>(-entry.MsgNum()));
    // Read moved the file past the entry, so the write must seek back to overwrite it rather than
    // the next one.
    idx.Seek(position);
    idx.Write(entry.span());
  }

  MessageScanResult Scan() {
    const MessageScanResult result = RunMessageScan(*session_);
    // Pumps after the scan so the screen helpers see its output. The progress test reads the
    // socket itself instead, to keep the raw bytes.
    Pump();
    return result;
  }

  std::string WorkFile(const std::string& name) const { return work_host_ + "/" + name; }
  bool HasWorkFile(const std::string& name) const {
    return std::filesystem::exists(WorkFile(name));
  }

  std::vector<Exported> ReadMessages() const {
    const std::string data = test::ReadFile(WorkFile("MESSAGES.DAT"));
    // The file must be whole blocks and start with the producer block before any header.
    EXPECT_EQ(data.size() % kQwkBlockSize, 0U);
    const QwkBlock producer = ProducerBlock(false);
    EXPECT_EQ(data.substr(0, kQwkBlockSize), std::string(producer.begin(), producer.end()));
    std::vector<Exported> out;
    for (std::size_t at = kQwkBlockSize; at + kQwkBlockSize <= data.size();) {
      QwkBlock block;
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), kQwkBlockSize, block.begin());
      const QwkHeader header = QwkHeader::FromBlock(block);
      // A header's count includes itself. A count of 2 is the header plus one text block, and the
      // next header follows that many blocks later.
      const std::uint32_t count = header.BlockCount();
      EXPECT_GE(count, 1U);
      // A zero count would never advance `at`; stopping here keeps a bad file from looping
      // forever.
      if (count == 0) break;
      out.push_back({header, data.substr(at + kQwkBlockSize, (count - 1) * kQwkBlockSize),
                     static_cast<std::uint32_t>(at / kQwkBlockSize + 1)});
      at += count * kQwkBlockSize;
    }
    return out;
  }

  std::vector<std::int16_t> ExportedNumbers() const {
    std::vector<std::int16_t> numbers;
    for (const Exported& m : ReadMessages()) {
      numbers.push_back(static_cast<std::int16_t>(std::stoi(TrimmedNumber(m.header))));
    }
    return numbers;
  }
  static std::string TrimmedNumber(const QwkHeader& h) {
    // Bytes 1 to 7 hold the message number, padded with spaces; "12" followed by five spaces
    // becomes "12" for std::stoi.
    std::string s(h.bytes.begin() + 1, h.bytes.begin() + 8);
    return s.substr(0, s.find(' '));
  }

  // Index file records as (block, conference).
  std::vector<std::pair<double, int>> ReadNdx(const std::string& name) const {
    const std::string data = test::ReadFile(WorkFile(name));
    // Index records are 5 bytes each; BlockNumber decodes the block from the first four.
    EXPECT_EQ(data.size() % 5, 0U);
    std::vector<std::pair<double, int>> out;
    for (std::size_t at = 0; at + 5 <= data.size(); at += 5) {
      NdxRecord r;
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), 5, r.bytes.begin());
      out.emplace_back(r.BlockNumber(), r.Conference());
    }
    return out;
  }

  bool Received(std::int64_t position) const {
    // Reads the header from disk at index position `position`, so it sees the marks the scan
    // actually wrote.
    return session_->message_base->ReadHeader(position).HasAttr(AttrReceived);
  }

  std::string ScreenText() const {
    std::string all;
    // One line per row, so a search cannot match text split across two rows.
    for (int row = 1; row <= kScreenRows; ++row) all += caller_screen_.RowText(row) + "\n";
    return all;
  }

  std::string base_dir_;
  std::string work_host_;
};

TEST_F(MessageExportTest, WritesMessagesIndexesAndMarksOfAKnownBase) {
  Select(1, 'A');
  Select(2, 'P');
  const std::string long_subject = "A subject longer than twenty-five characters";
  // Board 1 is all mail and board 2 is personal only, so all three are new and taken. They
  // exercise CR LF, soft CR and a SEEN-BY trailer, a MSGID kludge with a long subject on private
  // mail to the caller, and a text of exactly one block.
  Write({
      {.board = 1, .to = "All", .text = "First line\r\nSecond\x8Dthird\r\x01SEEN-BY: 1/1\r"},
      {.board = 2, .to = "Ann Caller", .from = "Carl Sender", .is_private = true,
       .text = "\x01MSGID: 1:1/1 1\r" + Words(100) + "\r", .subject = long_subject},
      {.board = 1, .to = "Someone", .text = std::string(63, 'x') + "\r" + std::string(64, 'x')},
  });
  // Starts the list empty, so only marks from this scan are compared.
  session_->received_marks.clear();

  const MessageScanResult result = Scan();
  EXPECT_FALSE(result.aborted);
  EXPECT_EQ(result.exported, 3);
  EXPECT_FALSE(result.too_many);
  EXPECT_EQ(result.last_exported, 3);

  const std::vector<Exported> msgs = ReadMessages();
  ASSERT_EQ(msgs.size(), 3U);
  QwkHeaderFields first{.msg_number = 1, .date = "07-04-26", .time = "09:05", .to = "All",
                        .from = "Bob Writer", .subject = "Greetings", .block_count = 2,
                        .conference = 1};
  // Header plus one text block gives a count of 2, and the first message starts at block 2.
  EXPECT_EQ(msgs[0].header.bytes, QwkHeader::Compose(first).bytes);
  EXPECT_EQ(msgs[0].text, Padded("First line" + kE3 + "Second" + kE3 + "third" + kE3));
  EXPECT_EQ(msgs[0].block, 2U);

  QwkHeaderFields second{.is_private = true, .msg_number = 2, .date = "07-04-26",
                         .time = "09:05", .to = "Ann Caller", .from = "Carl Sender",
                         .subject = long_subject.substr(0, 25), .block_count = 2,
                         .conference = 2};
  EXPECT_EQ(msgs[1].header.bytes, QwkHeader::Compose(second).bytes);
  EXPECT_EQ(msgs[1].header.bytes[0], '+');
  EXPECT_EQ(msgs[1].header.bytes[124], 0x00);
  const std::string line = Words(100);
  const std::size_t cut = line.rfind(' ', 78);
  EXPECT_EQ(msgs[1].text, Padded(line.substr(0, cut) + kE3 + line.substr(cut + 1) + kE3));
  // The second message starts after blocks 2 and 3: 2 + 2 = 4.
  EXPECT_EQ(msgs[1].block, 4U);

  // The 128 converted characters fill the block exactly, with no padding and no trailing line end.
  // They take blocks 6 and 7, so the file is 7 blocks: producer plus 3 × 2.
  EXPECT_EQ(msgs[2].text, std::string(63, 'x') + kE3 + std::string(64, 'x'));
  EXPECT_EQ(msgs[2].header.BlockCount(), 2U);
  EXPECT_EQ(msgs[2].block, 6U);
  EXPECT_EQ(test::ReadFile(WorkFile("MESSAGES.DAT")).size(), 7U * kQwkBlockSize);

  using Ndx = std::vector<std::pair<double, int>>;
  // Each conference index lists its messages' header blocks. PERSONAL.NDX lists the one addressed
  // to the caller, and a board with nothing exported gets no file.
  EXPECT_EQ(ReadNdx("001.NDX"), (Ndx{{2, 1}, {6, 1}}));
  EXPECT_EQ(ReadNdx("002.NDX"), (Ndx{{4, 2}}));
  EXPECT_EQ(ReadNdx("PERSONAL.NDX"), (Ndx{{4, 2}}));
  // The first record in the documented bytes: block 2 as an MBF single.
  EXPECT_EQ(test::ReadFile(WorkFile("001.NDX")).substr(0, 5), std::string("\0\0\0\x82\x01", 5));
  EXPECT_FALSE(HasWorkFile("003.NDX"));

  // The message to the caller is marked received and listed; the others not.
  EXPECT_FALSE(Received(0));
  // Only the private message to the caller, at index position 1, is marked on disk.
  EXPECT_TRUE(Received(1));
  EXPECT_FALSE(Received(2));
  EXPECT_EQ(session_->received_marks, (std::vector<ReceivedMark>{{2, 1}}));
  // Pointers advanced in memory only.
  EXPECT_EQ(session_->last_read.LastRead(1), 3);
  EXPECT_EQ(session_->last_read.LastRead(2), 2);
  EXPECT_EQ(session_->message_base->ReadLastRead(kUserRecord).LastRead(1), 0);
  EXPECT_EQ(session_->user.LastQwkDate(), DayNumber(2026, 7, 4));

  const std::string screen = ScreenText();
  EXPECT_NE(screen.find("Preparing your mail packet - Press 'S' to abort processing."),
            std::string::npos);
  // The progress line shows the final count, and the summary gives the total.
  EXPECT_NE(screen.find("Exporting Messages 3"), std::string::npos);
  EXPECT_NE(screen.find("3 messages were processed."), std::string::npos);
  EXPECT_EQ(screen.find("too many"), std::string::npos);
}

TEST_F(MessageExportTest, SelectsByModeOwnMailPrivacyAndPointers) {
  Select(1, 'P');
  Select(2, 'A');
  Select(3, 'A');
  Select(4, 'L');
  Select(5, 'P', /*own_mail=*/true);
  Select(6, 'A');
  Select(8, 'A');
  // Board 7 is not selected. Board 3's sysop level is the caller's.
  session_->boards[3].sysop_security = 50;
  struct Case {
    Post post;
    bool taken;
    const char* why;
  };
  const std::vector<Case> cases = {
      {{.board = 1, .to = "ANN CALLER"}, true, "personal only: to the caller"},
      {{.board = 1, .to = "annie"}, true, "personal only: to the caller's alias"},
      {{.board = 1, .to = "All"}, false, "personal only: to ALL"},
      {{.board = 1, .to = "Bob", .from = "Ann Caller"}, false, "own mail off"},
      {{.board = 2, .to = "Bob"}, true, "all mail: public"},
      {{.board = 2, .to = "Bob", .is_private = true}, false, "private, below the sysop level"},
      {{.board = 2, .to = "Bob", .from = "Annie"}, false, "all mail, own mail off"},
      {{.board = 3, .to = "Bob", .is_private = true}, true, "private, at the sysop level"},
      {{.board = 4, .to = "  aLL "}, true, "ALL with blanks and case"},
      {{.board = 4, .to = "All Users"}, false, "All Users is not ALL"},
      {{.board = 4, .to = "Bob"}, false, "personal and ALL: to someone else"},
      {{.board = 4, .to = "Ann Caller", .is_private = true}, true, "personal and ALL: to caller"},
      {{.board = 5, .to = "Bob", .from = "Ann Caller"}, true, "own mail on, personal only"},
      {{.board = 5, .to = "Bob", .from = "ANNIE"}, true, "own mail under the alias"},
      {{.board = 7, .to = "Ann Caller"}, false, "board not selected"},
      {{.board = 6, .to = "Bob"}, false, "at or below the pointer"},
      {{.board = 6, .to = "Bob"}, true, "above the pointer"},
      {{.board = 8, .to = "Bob"}, false, "deleted entry"},
  };
  std::vector<Post> posts;
  for (const Case& c : cases) posts.push_back(c.post);
  const std::vector<std::int16_t> numbers = Write(posts);
  // Board 6's pointer stands at its first message; board 8's only entry is deleted.
  SetPointers({{6, static_cast<std::uint16_t>(numbers[15])}});
  // Index entry 17 is the board 8 post, now deleted, so board 8 has nothing to export.
  MarkDeleted(17);

  const MessageScanResult result = Scan();
  const std::vector<std::int16_t> got = ExportedNumbers();
  const std::set<std::int16_t> taken(got.begin(), got.end());
  // Each post is checked on its own for being in or out of the packet, labelled with its reason.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].why);
    EXPECT_EQ(taken.count(numbers[i]) == 1, cases[i].taken);
  }
  EXPECT_EQ(result.exported, static_cast<int>(got.size()));
  // Only messages addressed to the caller are marked and listed as personal.
  EXPECT_TRUE(Received(0));
  EXPECT_TRUE(Received(1));
  EXPECT_TRUE(Received(11));
  EXPECT_FALSE(Received(12));
  EXPECT_FALSE(Received(14));  // not selected
  EXPECT_EQ(ReadNdx("PERSONAL.NDX").size(), 3U);
  // No index file for a board with nothing exported: 7 is unselected, and 8's only entry is
  // deleted.
  for (int board : {7, 8}) EXPECT_FALSE(HasWorkFile(fmt::format("{:03}.NDX", board)));
  EXPECT_EQ(ReadNdx("006.NDX").size(), 1U);
}

TEST_F(MessageExportTest, NoMessageAddressedToTheCallerLeavesNoPersonalIndex) {
  Select(1, 'A');
  Write({{.board = 1, .to = "Bob"}});
  EXPECT_EQ(Scan().exported, 1);
  EXPECT_FALSE(HasWorkFile("PERSONAL.NDX"));
  // With no mail to the caller, nothing is marked and the personal index is not created.
  EXPECT_TRUE(session_->received_marks.empty());
}

TEST_F(MessageExportTest, PacketLimitStopsTheScanAndRefusesTheCallersMessage) {
  Select(1, 'A');
  // With a packet limit of 3, the fourth message, though addressed to the caller, is not taken.
  session_->msg_limit = 3;
  Write({{.board = 1, .to = "Bob"}, {.board = 1, .to = "Bob"}, {.board = 1, .to = "Bob"},
         {.board = 1, .to = "Ann Caller"}, {.board = 1, .to = "Bob"}});
  const MessageScanResult result = Scan();
  EXPECT_EQ(result.exported, 3);
  EXPECT_TRUE(result.too_many);
  EXPECT_EQ(ExportedNumbers(), (std::vector<std::int16_t>{1, 2, 3}));
  // The refused message to the caller stays new and unmarked.
  EXPECT_FALSE(Received(3));
  EXPECT_TRUE(session_->received_marks.empty());
  EXPECT_EQ(session_->last_read.LastRead(1), 3);
  EXPECT_NE(ScreenText().find(
                "There were too many new messages to process this run. Get the rest next time!"),
            std::string::npos);
}

TEST_F(MessageExportTest, ConferenceLimitTakesOneMoreThanTheLimitPerBoard) {
  Select(1, 'A');
  Select(2, 'A');
  // A limit of 2 lets three messages per board through: 1, 2 and 3 on board 1. 4 and 5 are
  // skipped, 6 on board 2 is taken, and 7, back on board 1, is skipped too.
  session_->conf_msg_limit = 2;
  std::vector<Post> posts;
  for (int i = 0; i < 5; ++i) posts.push_back({.board = 1, .to = "Bob"});
  // Boards interleaved: board 1's index file is reopened and appended to.
  posts.push_back({.board = 2, .to = "Bob"});
  posts.push_back({.board = 1, .to = "Bob"});
  Write(posts);
  const MessageScanResult result = Scan();
  EXPECT_EQ(result.exported, 4);
  EXPECT_FALSE(result.too_many);
  EXPECT_EQ(ExportedNumbers(), (std::vector<std::int16_t>{1, 2, 3, 6}));
  EXPECT_EQ(ReadNdx("001.NDX").size(), 3U);
  // The pointer stops at the last message taken, so 4, 5 and 7 stay new; the conference limit
  // raises no too-many notice.
  EXPECT_EQ(session_->last_read.LastRead(1), 3);
  EXPECT_EQ(ScreenText().find("too many"), std::string::npos);
}

// An index file already in the work directory, in any case, is appended
// to rather than doubled.
TEST_F(MessageExportTest, AppendsToAnIndexFileAlreadyInTheWorkDirectory) {
  Select(1, 'A');
  Write({{.board = 1, .to = "All"}});
  const NdxRecord old = NdxRecord::Make(99, 1);
  // A lower-case file with one record for block 99 is placed in the work directory before the
  // scan.
  std::ofstream(WorkFile("001.ndx"), std::ios::binary)
      .write(reinterpret_cast<const char*>(old.bytes.data()), 5);
  EXPECT_EQ(Scan().exported, 1);
  EXPECT_FALSE(HasWorkFile("001.NDX"));
  // The old record stays first and the new header block 2 follows, under the existing lower-case
  // name.
  EXPECT_EQ(ReadNdx("001.ndx"), (std::vector<std::pair<double, int>>{{99, 1}, {2, 1}}));
}

TEST_F(MessageExportTest, ProgressCountsInFivesWithBackspaces) {
  Select(1, 'A');
  Write(std::vector<Post>(12, Post{.board = 1, .to = "Bob"}));
  std::string raw;
  // The door's output is small: it waits in the socket until read here.
  const MessageScanResult result = RunMessageScan(*session_);
  char buf[8192];
  for (ssize_t n; (n = ::recv(caller_fd_, buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
    raw.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(result.exported, 12);
  const std::size_t five = raw.find("Exporting Messages ");
  ASSERT_NE(five, std::string::npos);
  // The count goes out at 5, then at 10 after one backspace erases the single digit, then as 12
  // after two backspaces. No count ever needs three.
  const std::size_t ten = raw.find("\b10", five);
  const std::size_t twelve = raw.find("\b\b12", ten);
  EXPECT_NE(ten, std::string::npos);
  EXPECT_NE(twelve, std::string::npos);
  EXPECT_EQ(raw.find("\b\b\b"), std::string::npos);
  parser_.Feed(raw);
  EXPECT_NE(ScreenText().find("Exporting Messages 12"), std::string::npos);
}

TEST_F(MessageExportTest, AbortTakesBackMarksPointersAndFiles) {
  Select(1, 'A');
  Write({{.board = 1, .to = "Ann Caller"}, {.board = 1, .to = "Bob"}, {.board = 1, .to = "Bob"}});
  // Board 1's pointer is 0, so all three messages are new, and the first is addressed to the
  // caller.
  SetPointers({{1, 0}});
  // One key is looked at per index entry: x is dropped at the first, S
  // aborts at the second, after the first message was taken and marked.
  CallerTypes("xS");
  const MessageScanResult result = Scan();
  EXPECT_TRUE(result.aborted);
  // Message 1 had been taken and marked before S; the abort removes that mark on disk and in the
  // list, and puts the pointer back to 0.
  EXPECT_FALSE(Received(0));
  EXPECT_TRUE(session_->received_marks.empty());
  EXPECT_EQ(session_->last_read.LastRead(1), 0);
  // The work directory is kept but emptied, and no summary line is shown.
  EXPECT_TRUE(std::filesystem::is_directory(work_host_));
  EXPECT_TRUE(std::filesystem::is_empty(work_host_));
  EXPECT_EQ(ScreenText().find("messages were processed"), std::string::npos);
}

TEST_F(MessageExportTest, ClearingTakesBackEveryMarkHoweverMany) {
  Select(1, 'P');
  // 60 personal messages give 60 marks, so clearing has to take back a long list.
  Write(std::vector<Post>(60, Post{.board = 1, .to = "Ann Caller"}));
  EXPECT_EQ(Scan().exported, 60);
  ASSERT_EQ(session_->received_marks.size(), 60U);
  for (std::int64_t p = 0; p < 60; ++p) ASSERT_TRUE(Received(p));
  ClearReceivedMarks(*session_);
  EXPECT_TRUE(session_->received_marks.empty());
  for (std::int64_t p = 0; p < 60; ++p) EXPECT_FALSE(Received(p)) << p;
  // The headers are otherwise as written.
  EXPECT_EQ(session_->message_base->ReadHeader(0).MsgAttr(), AttrLocal);
}

// A scan of a demo-builder base (kludges, private mail, mail
// to and from the caller, deleted entries, pointers half way) with every
// board in all-mail mode and own mail on boards 1 to 5, checked against a
// plain walk of the base's files.
TEST_F(MessageExportTest, ScansADemoBoardLikeAPlainWalkOfItsFiles) {
  DemoBoardOptions options;
  // A larger demo base; the limits of 32000 keep either limit from stopping the scan.
  options.messages = 400;
  const DemoBoard demo = BuildDemoBoard(drive_ / "DEMO", options);
  const std::string base = drive_ / "DEMO/RA/MSGBASE";
  session_->message_base = std::make_unique<MessageBase>(base, clock_);
  session_->exit_info.SetUserRecord(kDemoCallerUserRecord);
  session_->msg_limit = 32000;
  session_->conf_msg_limit = 32000;
  for (int board = 1; board <= kHudsonBoards; ++board) {
    // Board 3 at 50 is the one board where private mail to others is taken; own mail is on for
    // boards 1 to 5.
    session_->boards[board].sysop_security = board == 3 ? 50 : 100;
    Select(board, 'A', board <= 5);
  }
  const MessageBase& mb = *session_->message_base;
  const LastReadRecord pointers = mb.ReadLastRead(kDemoCallerUserRecord);
  const std::vector<MsgIdxRecord> index = mb.ReadIndex();

  // The plain walk: new (the pointer moving up as messages are taken),
  // then to the caller, from the caller with own mail, or all mail with the
  // private rule.
  LastReadRecord walk = pointers;
  std::vector<std::int16_t> expected;
  std::vector<std::int64_t> to_caller;
  for (std::size_t i = 0; i < index.size(); ++i) {
    const MsgIdxRecord& e = index[i];
    // The walk's pointer moves to each taken number. A later entry on the same board with a number
    // at or below it is skipped, as the scan is expected to do.
    if (e.MsgNum() <= static_cast<std::int16_t>(walk.LastRead(e.Board()))) continue;
    const MsgHdrRecord h = mb.ReadHeader(static_cast<std::int64_t>(i));
    // Trims trailing blanks and upper-cases before comparing, so padded or mixed-case names count.
    // Only the real name is checked here.
    const auto me = [](std::string name) {
      while (!name.empty() && name.back() == ' ') name.pop_back();
      return UpperCase(name) == "ANN CALLER";
    };
    const bool to_me = me(h.WhoTo());
    const bool from_me = me(h.WhoFrom());
    bool take = false;
    // Mail to the caller is always taken and expected marked. Mail from the caller needs own mail,
    // which is on for boards 1 to 5. Other mail is taken unless it is private outside board 3.
    if (to_me) {
      take = true;
      to_caller.push_back(static_cast<std::int64_t>(i));
    } else if (from_me) {
      take = e.Board() <= 5;
    } else {
      take = !h.HasAttr(AttrPrivate) || e.Board() == 3;
    }
    if (!take) continue;
    expected.push_back(e.MsgNum());
    walk.SetLastRead(e.Board(), static_cast<std::uint16_t>(e.MsgNum()));
  }
  // The demo base must hold mail to the caller, or the received checks below would prove nothing.
  ASSERT_FALSE(to_caller.empty());

  const MessageScanResult result = Scan();
  EXPECT_EQ(ExportedNumbers(), expected);
  EXPECT_EQ(result.exported, static_cast<int>(expected.size()));
  for (int board = 1; board <= kHudsonBoards; ++board) {
    // The scan's in-memory pointers must end where the walk's did, board by board.
    EXPECT_EQ(session_->last_read.LastRead(board), walk.LastRead(board)) << board;
  }
  for (std::int64_t position : to_caller) EXPECT_TRUE(Received(position)) << position;
  EXPECT_EQ(session_->received_marks.size(), to_caller.size());

  // No control line survives; every NDX record points at a header of its
  // board; PERSONAL.NDX lists exactly the messages to the caller.
  std::map<std::uint32_t, const Exported*> by_block;
  const std::vector<Exported> msgs = ReadMessages();
  int personal = 0;
  for (const Exported& m : msgs) {
    EXPECT_EQ(m.text.find('\x01'), std::string::npos);
    // Keyed by header block, so the NDX records can be looked up below.
    by_block[m.block] = &m;
    if (m.header.To() == "ANN CALLER") ++personal;
  }
  std::size_t listed = 0;
  for (int board = 1; board <= kHudsonBoards; ++board) {
    const std::string name = fmt::format("{:03}.NDX", board);
    if (!HasWorkFile(name)) continue;
    for (const auto& [block, conf] : ReadNdx(name)) {
      // Every record must point at the header block of exactly one exported message, of the same
      // conference.
      ASSERT_EQ(by_block.count(static_cast<std::uint32_t>(block)), 1U) << name;
      EXPECT_EQ(by_block[static_cast<std::uint32_t>(block)]->header.ConfNumber(), board);
      EXPECT_EQ(conf, board);
      ++listed;
    }
  }
  // The conference indexes together list as many records as there are messages.
  EXPECT_EQ(listed, msgs.size());
  EXPECT_EQ(ReadNdx("PERSONAL.NDX").size(), static_cast<std::size_t>(personal));
}

}  // namespace
}  // namespace ostrel
