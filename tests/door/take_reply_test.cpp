// Replies taken into a demo board's message base through a real session:
// what each reply writes into MSGHDR, MSGTXT, MSGIDX and MSGTOIDX, the mail
// processor's ECHOMAIL.BBS and NETMAIL.BBS words, the drop file's flags, the
// log lines and the caller's screen; refused replies and control messages,
// which write nothing into the base; the base sound after it all.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "door/reply/control_message.hpp"
#include "door/reply/take_reply.hpp"
#include "formats/msg_consistency.hpp"
#include "platform/record_file.hpp"
#include "tests/door/session_fixture.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

const std::string kE3 = "\xE3";

// A reply as a reader writes it.
struct Reply {
  int conf = 1;
  std::string to = "ALL";
  std::string from = "ANN CALLER";
  std::string subject = "Test";
  char status = ' ';
  std::string ref;
  std::string text;  // lines ended by 0xE3
};

// Unused bytes are blanks. To, From and Subject are cut to 25 bytes and the reference to 8. The
// block count includes the header block: a 10-byte text gives (10 + 127) / 128 + 1 = 2. The
// conference number is a single byte.
QwkHeader HeaderOf(const Reply& r) {
  QwkHeader h;
  h.bytes.fill(' ');
  auto put = [&h](std::size_t at, std::size_t size, std::string_view v) {
    for (std::size_t i = 0; i < size && i < v.size(); ++i) {
      h.bytes[at + i] = static_cast<std::uint8_t>(v[i]);
    }
  };
  h.bytes[QwkHeader::kStatusOffset] = static_cast<std::uint8_t>(r.status);
  put(QwkHeader::kToOffset, 25, r.to);
  put(QwkHeader::kFromOffset, 25, r.from);
  put(QwkHeader::kSubjectOffset, 25, r.subject);
  put(QwkHeader::kRefNumberOffset, 8, r.ref);
  const std::size_t blocks = (r.text.size() + 127) / 128 + 1;
  put(QwkHeader::kBlockCountOffset, 6, std::to_string(blocks));
  h.bytes[QwkHeader::kActiveFlagOffset] = QwkHeader::kActiveFlag;
  h.bytes[QwkHeader::kConfNumberOffset] = static_cast<std::uint8_t>(r.conf);
  return h;
}

// Pads the text with blanks to a whole number of 128-byte blocks: 10 bytes become 128, 256 stay
// 256, and an empty text gives no blocks.
std::vector<std::uint8_t> BlocksOf(const std::string& text) {
  std::string padded = text;
  padded.resize((text.size() + 127) / 128 * 128, ' ');
  return {padded.begin(), padded.end()};
}

class TakeReplyTest : public test::SessionFixture {
 protected:
  // Builds the demo board under drive_ and loads its configuration, CONFIG.RA, the board table and
  // EXITINFO into the session, each expected to succeed. It then points the message base and
  // RA.LOG at the scratch drive and reads user record 0 as the caller.
  TakeReplyTest() {
    DemoBoardOptions options;
    options.local = false;
    options.baud = 2400;
    options.known_caller = true;
    demo_ = BuildDemoBoard(drive_.Path(), options);
    Session& s = *session_;
    EXPECT_EQ(ReadDoorConfig(demo_.config_path, s.config), 0);
    EXPECT_EQ(ReadConfigRa(drive_ / "RA/CONFIG.RA", s.config_ra), 0);
    EXPECT_EQ(LoadBoardTable(drive_ / "RA/MESSAGES.RA", s.boards).status, BoardTableStatus::kOk);
    EXPECT_EQ(ReadExitInfo(drive_ / "RA/NODE1/EXITINFO.BBS", s.exit_info), 0);
    base_dir_ = drive_ / "RA/MSGBASE";
    s.msg_base_path = "C:\\RA\\MSGBASE\\";
    s.message_base = std::make_unique<MessageBase>(base_dir_, clock_);
    s.system_log = "C:\\RA\\RA.LOG";
    s.user_file_path = drive_ / "OSTREL/OSUSER.DAT";
    s.user_index = 0;
    s.user = DoorUserFile(s.user_file_path).ReadAt(0);
    s.caller_name = demo_.caller_name;
  }

  // Uses a fresh ReplyCounts each time and pumps the socket, so ScreenText shows what this reply
  // printed.
  ReplyCounts Take(const Reply& r) {
    ReplyCounts counts;
    TakeReply(*session_, HeaderOf(r), BlocksOf(r.text), counts);
    Pump();
    return counts;
  }

  // Counts whole records by dividing the file size by the record size. A trailing partial record
  // is not counted.
  std::int64_t Records(std::string_view name, std::size_t size) const {
    return static_cast<std::int64_t>(test::ReadFile(BaseFilePath(base_dir_, name)).size() / size);
  }

  // The base files one after another: what a refused reply must leave alone.
  std::string BaseBytes() const {
    std::string all;
    for (std::string_view name : {kMsgInfoFile, kMsgIdxFile, kMsgToIdxFile, kMsgHdrFile,
                                  kMsgTxtFile}) {
      all += test::ReadFile(BaseFilePath(base_dir_, name));
    }
    return all;
  }

  // Reads the file as little-endian 16-bit words, so bytes 05 00 give 5. A missing file gives an
  // empty list, and an odd trailing byte is ignored.
  std::vector<std::uint16_t> MailWords(std::string_view name) const {
    const std::string path = BaseFilePath(base_dir_, name);
    std::vector<std::uint16_t> words;
    if (!std::filesystem::exists(path)) return words;
    const std::string data = test::ReadFile(path);
    for (std::size_t at = 0; at + 2 <= data.size(); at += 2) {
      words.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[at]) |
                                                 static_cast<std::uint8_t>(data[at + 1]) << 8));
    }
    return words;
  }

  // Re-reads EXITINFO.BBS from disk, so the flags checked are the ones TakeReply wrote, not values
  // in memory.
  ExitInfo ExitInfoOnDisk() const {
    ExitInfo info;
    EXPECT_EQ(ReadExitInfo(drive_ / "RA/NODE1/EXITINFO.BBS", info), 0);
    return info;
  }
  DoorUser UserOnDisk() const { return DoorUserFile(session_->user_file_path).ReadAt(0); }

  // Joins every screen row with a newline, so a find can match a line anywhere on the screen.
  std::string ScreenText() const {
    std::string all;
    for (int row = 1; row <= kScreenRows; ++row) all += caller_screen_.RowText(row) + "\n";
    return all;
  }

  DemoBoard demo_;
  std::string base_dir_;
};

// What a posted reply must have written.
struct Posted {
  // Each entry holds the header values and text a reply must store. orig, dest and reply_to stay
  // zero unless the case sets them.
  const char* name;
  Reply reply;
  std::string who_to;
  std::string who_from;
  std::string subject;
  std::uint8_t attr;
  std::string text;  // as stored
  NetAddress orig{};
  NetAddress dest{};
  std::uint16_t reply_to = 0;
};

TEST_F(TakeReplyTest, PostsRepliesIntoTheBaseByteForByte) {
  const std::string default_origin = "Ostrel Demo BBS - Offline mail for everyone";
  const std::string gateway = "Ostrel Demo BBS - Echo Gateway";
  // The board's own address appears in each echomail origin line. It is also the origin of
  // echomail and netmail headers.
  const NetAddress own{1, 234, 5, 0};
  const std::uint8_t local = AttrLocal;
  // The cases show how replies are stored. Names are stored with capitalised words. Each line
  // ending becomes CR LF. Echomail gets origin lines ended by CR alone. A "---" line followed by a
  // tagline is replaced by the named tear line. Netmail takes its destination from the NET> line.
  const std::vector<Posted> cases = {
      {"a local board with a reply link",
       {.conf = 1, .to = "BOB BAKER", .subject = "Re: Modem settings", .ref = "42",
        .text = "Hello Bob." + kE3 + "Bye" + kE3},
       "Bob Baker", "Ann Caller", "Re: Modem settings", local, "Hello Bob.\r\nBye\r\n", {}, {}, 42},
      {"a private reply", {.conf = 12, .to = "carol chen", .status = '*', .text = "Psst" + kE3},
       "Carol Chen", "Ann Caller", "Test", static_cast<std::uint8_t>(local | AttrPrivate),
       "Psst\r\n"},
      {"a private-only board stores a public reply private",
       {.conf = 3, .to = "DAVE DUNN", .text = "Hi" + kE3},
       "Dave Dunn", "Ann Caller", "Test", static_cast<std::uint8_t>(local | AttrPrivate), "Hi\r\n"},
      {"an alias board posts under the caller's alias", {.conf = 6, .text = "Anon" + kE3},
       "All", "Annie", "Test", local, "Anon\r\n"},
      {"a from-as-written board keeps the reader's From",
       {.conf = 8, .from = "JOHN Q PUBLIC", .text = "x" + kE3},
       "All", "John Q Public", "Test", local, "x\r\n"},
      {"echomail without a tear line gets one before the origin",
       {.conf = 5, .text = "Echo text" + kE3},
       "All", "Ann Caller", "Test", static_cast<std::uint8_t>(local | AttrEchoUnmoved),
       "Echo text\r\n\r---\r * Origin: " + default_origin + " (1:234/5)\r", own},
      {"echomail with a stripped tagline gets the named tear line and the origin",
       {.conf = 7, .text = "Echo" + kE3 + "---" + kE3 + "My tagline" + kE3},
       "All", "Ann Caller", "Test", static_cast<std::uint8_t>(local | AttrEchoUnmoved),
       "Echo\r\n--- Ostrel 3.2\r\n * Origin: " + gateway + " (1:234/5)\r", own},
      {"netmail addressed by its NET> line",
       {.conf = 4, .to = "SAM SYSOP", .text = "NET> 2:250/10" + kE3 + "Hello" + kE3},
       "Sam Sysop", "Ann Caller", "Test",
       static_cast<std::uint8_t>(local | AttrPrivate | AttrNetmail | AttrNetUnmoved),
       "NET> 2:250/10\r\nHello\r\n", own, {2, 250, 10, 0}},
      {"a reply to OSTREL without ADD or DROP is an ordinary message",
       {.conf = 1, .to = "OSTREL", .subject = "Hello door", .text = "Hi" + kE3},
       "Ostrel", "Ann Caller", "Hello door", local, "Hi\r\n"},
      {"an empty reply keeps one empty text record", {.conf = 12, .text = ""},
       "All", "Ann Caller", "Test", local, ""},
      {"256 characters: two text records", {.conf = 12, .text = std::string(256, 'w')},
       "All", "Ann Caller", "Test", local, std::string(256, 'w')},
  };

  // The base, mail files and log are not reset between cases. The expected mail words and log text
  // therefore accumulate across the loop.
  std::vector<std::uint16_t> echo_words;
  std::vector<std::uint16_t> net_words;
  std::string log = test::ReadFile(drive_ / "RA/RA.LOG");
  for (const Posted& c : cases) {
    SCOPED_TRACE(c.name);
    const MsgInfoRecord before = session_->message_base->ReadInfo();
    const std::int64_t headers = Records(kMsgHdrFile, MsgHdrRecord::kSize);
    const std::int64_t texts = Records(kMsgTxtFile, MsgTxtRecord::kSize);

    const ReplyCounts counts = Take(c.reply);
    EXPECT_EQ(counts.normal, 1);
    EXPECT_EQ(counts.control, 0);
    EXPECT_EQ(counts.denied, 0U);

    // The new message number is the previous HighMsg plus one, stored as a signed 16-bit value.
    const auto msg_num = static_cast<std::int16_t>(before.HighMsg() + 1);
    // Text records hold 255 characters, and the formula always adds one. An empty text gives 1
    // record and 256 characters give 2.
    const std::uint16_t blocks = static_cast<std::uint16_t>(c.text.size() / 255 + 1);
    MsgHdrRecord expected;
    expected.SetMsgNum(msg_num);
    expected.SetReplyTo(c.reply_to);
    // The text starts at the old MSGTXT record count, so each message's text is appended after all
    // earlier text.
    expected.SetStartBlock(static_cast<std::uint16_t>(texts));
    expected.SetNumBlocks(blocks);
    expected.SetDestNet(c.dest.net);
    expected.SetDestNode(c.dest.node);
    expected.SetOrigNet(c.orig.net);
    expected.SetOrigNode(c.orig.node);
    expected.SetDestZone(static_cast<std::uint8_t>(c.dest.zone));
    expected.SetOrigZone(static_cast<std::uint8_t>(c.orig.zone));
    expected.SetMsgAttr(c.attr);
    expected.SetBoard(static_cast<std::uint8_t>(c.reply.conf));
    // These two strings are the fixture clock's fixed time and date, in HH:MM and MM-DD-YY form.
    expected.SetPostTime("09:05");
    expected.SetPostDate("07-04-26");
    expected.SetWhoTo(c.who_to);
    expected.SetWhoFrom(c.who_from);
    expected.SetSubject(c.subject);
    ASSERT_EQ(Records(kMsgHdrFile, MsgHdrRecord::kSize), headers + 1);
    // The new header is read at the old record count, so it must be the record appended last.
    const MsgHdrRecord got = session_->message_base->ReadHeader(headers);
    EXPECT_EQ(got.bytes, expected.bytes);
    EXPECT_EQ(session_->message_base->ReadText(got), c.text);
    EXPECT_EQ(Records(kMsgTxtFile, MsgTxtRecord::kSize), texts + blocks);

    const std::vector<MsgIdxRecord> index = session_->message_base->ReadIndex();
    EXPECT_EQ(index.back().MsgNum(), msg_num);
    EXPECT_EQ(index.back().Board(), c.reply.conf);
    const std::string to_idx = test::ReadFile(BaseFilePath(base_dir_, kMsgToIdxFile));
    // The last 36 bytes of MSGTOIDX must equal bytes 42 to 77 of the expected header.
    EXPECT_EQ(to_idx.substr(to_idx.size() - 36),
              std::string(expected.bytes.begin() + 42, expected.bytes.begin() + 78));

    const MsgInfoRecord after = session_->message_base->ReadInfo();
    EXPECT_EQ(after.HighMsg(), before.HighMsg() + 1);
    EXPECT_EQ(after.TotalMsgs(), before.TotalMsgs() + 1);
    EXPECT_EQ(after.TotalOnBoard(c.reply.conf), before.TotalOnBoard(c.reply.conf) + 1);

    // ECHOMAIL.BBS and NETMAIL.BBS record the header's record index for their board type. The
    // EXITINFO flag for a type is set once any word of that type is written.
    const std::uint8_t type = session_->boards[c.reply.conf].type;
    if (type == kBoardEchomail) echo_words.push_back(static_cast<std::uint16_t>(headers));
    if (type == kBoardNetmail) net_words.push_back(static_cast<std::uint16_t>(headers));
    EXPECT_EQ(MailWords(kEchomailFile), echo_words);
    EXPECT_EQ(MailWords(kNetmailFile), net_words);
    EXPECT_EQ(ExitInfoOnDisk().EchomailEntered(), !echo_words.empty());
    EXPECT_EQ(ExitInfoOnDisk().NetmailEntered(), !net_words.empty());

    BoardRecord board;
    ASSERT_EQ(ReadBoardRecord(drive_ / "RA/MESSAGES.RA", c.reply.conf, board), 0);
    // The log line names the board as read from MESSAGES.RA, so the expected text follows the
    // board file rather than the case table.
    log += "> 04-Jul 09:05:03 OSTREL Msg recv'd in " + board.Name() + "\r\n";
    EXPECT_EQ(test::ReadFile(drive_ / "RA/RA.LOG"), log);
    const std::string kind = type == kBoardEchomail  ? "Echomail"
                             : type == kBoardNetmail ? "NetMail"
                                                     : "Local Mail";
    EXPECT_NE(ScreenText().find(fmt::format("Posting message #{} to {} - Board {} {}", msg_num,
                                            board.Name(), c.reply.conf, kind)),
              std::string::npos)
        << ScreenText();
    // On the caller's screen, From and To are padded to 27 columns each, and the subject is cut to
    // 25 characters.
    EXPECT_NE(ScreenText().find(fmt::format("{:<27}{:<27}{}", c.who_from, c.who_to,
                                            c.subject.substr(0, 25))),
              std::string::npos);
  }
  // After every case has been posted, the base must still pass the consistency check with no
  // complaints.
  EXPECT_EQ(CheckBaseConsistency(base_dir_), std::vector<std::string>{});
}

// Switching the session's CONFIG.RA to the short style changes the posted line to the time-only
// form, with no day or tag.
TEST_F(TakeReplyTest, TheShortLogStyle) {
  session_->config_ra.SetShortLogStyle(true);
  const std::string log = test::ReadFile(drive_ / "RA/RA.LOG");
  (void)Take({.conf = 12, .text = "x" + kE3});
  EXPECT_EQ(test::ReadFile(drive_ / "RA/RA.LOG"), log + "> 09:05:03  Msg recv'd in Games\r\n");
}

// Closing the caller's end makes TakeReply throw SessionEnd. By then the header, the echomail
// word, the EXITINFO flag and the log line must all be written, and the base must still check
// clean.
TEST_F(TakeReplyTest, ACallerWhoHangsUpDuringThePostingLinesLeavesACompleteMessage) {
  const std::string log = test::ReadFile(drive_ / "RA/RA.LOG");
  const std::int64_t headers = Records(kMsgHdrFile, MsgHdrRecord::kSize);
  ::close(caller_fd_);
  caller_fd_ = -1;
  ReplyCounts counts;
  const Reply r{.conf = 5, .text = "Echo" + kE3};
  EXPECT_THROW(TakeReply(*session_, HeaderOf(r), BlocksOf(r.text), counts), SessionEnd);
  EXPECT_EQ(Records(kMsgHdrFile, MsgHdrRecord::kSize), headers + 1);
  EXPECT_EQ(MailWords(kEchomailFile),
            std::vector<std::uint16_t>{static_cast<std::uint16_t>(headers)});
  EXPECT_TRUE(ExitInfoOnDisk().EchomailEntered());
  EXPECT_EQ(test::ReadFile(drive_ / "RA/RA.LOG"),
            log + "> 04-Jul 09:05:03 OSTREL Msg recv'd in FidoNet Sysops Echo\r\n");
  EXPECT_EQ(CheckBaseConsistency(base_dir_), std::vector<std::string>{});
}

// The second reply's zone "x" is not a number, so the zone 3 of the previous netmail reply is
// kept, while net 7 and node 8 come from the line.
TEST_F(TakeReplyTest, ANetmailReplyWithoutAZoneGoesToTheZoneOfTheLastOne) {
  (void)Take({.conf = 4, .text = "NET> 3:250/10" + kE3});
  (void)Take({.conf = 4, .text = "NET> x:7/8" + kE3});
  const std::int64_t last = Records(kMsgHdrFile, MsgHdrRecord::kSize) - 1;
  const MsgHdrRecord h = session_->message_base->ReadHeader(last);
  EXPECT_EQ(h.DestZone(), 3);
  EXPECT_EQ(h.DestNet(), 7);
  EXPECT_EQ(h.DestNode(), 8);
  // A netmail reply without a NET> line has no destination.
  (void)Take({.conf = 4, .text = "Hello" + kE3});
  const MsgHdrRecord plain = session_->message_base->ReadHeader(last + 1);
  EXPECT_EQ(plain.DestZone(), 0);
  EXPECT_EQ(plain.DestNet(), 0);
}

// Each case is refused by access or by an invalid or nameless conference. Each must count one
// denial and post nothing. The base bytes, log, mail files and EXITINFO flags are compared once
// after all six.
TEST_F(TakeReplyTest, RefusedRepliesWriteNothing) {
  struct Refused {
    const char* name;
    int conf;
  };
  const std::vector<Refused> cases = {
      {"a read-only board", 2},
      {"a board above the caller's read level", 9},
      {"a board whose read flag the caller lacks", 10},
      {"conference 0", 0},
      {"a conference above 200", 201},
      {"a board without a name", 150},
  };
  const std::string base = BaseBytes();
  const std::string log = test::ReadFile(drive_ / "RA/RA.LOG");
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplyCounts counts = Take({.conf = c.conf, .text = "Let me in" + kE3});
    EXPECT_EQ(counts.normal, 0);
    EXPECT_EQ(counts.control, 0);
    EXPECT_EQ(counts.denied, 1U);
  }
  EXPECT_EQ(BaseBytes(), base);
  EXPECT_EQ(test::ReadFile(drive_ / "RA/RA.LOG"), log);
  EXPECT_TRUE(MailWords(kEchomailFile).empty());
  EXPECT_TRUE(MailWords(kNetmailFile).empty());
  EXPECT_FALSE(ExitInfoOnDisk().EchomailEntered());
  EXPECT_FALSE(ExitInfoOnDisk().NetmailEntered());
}

// The same counts object accumulates across calls. Its denied field must hold 300, beyond one
// byte's range.
TEST_F(TakeReplyTest, TheDeniedCountGoesPast255) {
  ReplyCounts counts;
  const Reply r{.conf = 2, .text = "x" + kE3};
  for (int i = 0; i < 300; ++i) {
    TakeReply(*session_, HeaderOf(r), BlocksOf(r.text), counts);
  }
  EXPECT_EQ(counts.denied, 300U);
}

// ---- Control messages -----------------------------------------------------------

struct ControlCase {
  // mode and the two flags are the caller's per-board state after the replies. control and denied
  // are the expected counts.
  const char* name;
  std::vector<Reply> replies;
  int board;
  ScanMode mode;  // afterwards, as stored
  bool personal_flag;
  bool all_flag;
  std::uint16_t control;
  std::uint32_t denied;
};

TEST_F(TakeReplyTest, ControlMessagesChangeTheSelection) {
  // Builds an empty-text reply whose subject carries the command. The recipient defaults to
  // OSTREL.
  const auto add = [](int conf, std::string subject, std::string to = "OSTREL") {
    return Reply{.conf = conf, .to = std::move(to), .subject = std::move(subject)};
  };
  // Recipient and command match in any case and after trimming. QMAIL is accepted too. A word
  // beginning ADD or DROP counts as that command. Y selects personal only, A all mail and YA
  // personal and all. Words past the second are ignored. Required conferences resist DROP, and
  // missing read access adds a denial.
  const std::vector<ControlCase> cases = {
      {"lower case with blanks: the caller's mail only",
       {add(12, "add y", "  ostrel ")}, 12, ScanMode::kPersonalOnly, true, false, 1, 0},
      {"ADD alone: all mail", {add(11, "ADD")}, 11, ScanMode::kAllMail, false, true, 1, 0},
      {"ADD A: all mail", {add(11, "ADD A")}, 11, ScanMode::kAllMail, false, true, 1, 0},
      {"ADD YA: the caller's mail and mail to all", {add(11, "ADD YA")}, 11,
       ScanMode::kPersonalAndAll, false, false, 1, 0},
      {"ADDRESS to QMAIL is an ADD", {add(6, "ADDRESS book", "QMAIL")}, 6,
       ScanMode::kPersonalAndAll, false, false, 1, 0},
      {"words after the second are ignored", {add(6, "ADD Y A")}, 6, ScanMode::kPersonalOnly,
       true, false, 1, 0},
      {"ADD then DROP: deselected, both counted", {add(8, "ADD"), add(8, "DROP")}, 8,
       ScanMode::kNotSelected, false, true, 2, 0},
      {"DROPPED is a DROP and keeps the scan mode flags", {add(3, "DROPPED it")}, 3,
       ScanMode::kNotSelected, true, false, 1, 0},
      {"DROP of a required conference changes nothing", {add(1, "DROP")}, 1, ScanMode::kAllMail,
       false, true, 1, 0},
      {"ADD Y in a required read-only conference: all mail, also denied", {add(2, "ADD Y")}, 2,
       ScanMode::kAllMail, false, true, 1, 1},
      {"ADD where the caller may not read: not selected, also denied", {add(10, "ADD")}, 10,
       ScanMode::kNotSelected, false, false, 1, 1},
      {"ADD above the caller's read level: not selected, also denied", {add(9, "ADD")}, 9,
       ScanMode::kNotSelected, false, false, 1, 1},
  };
  const std::string base = BaseBytes();
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyCounts counts;
    for (const Reply& r : c.replies) {
      TakeReply(*session_, HeaderOf(r), BlocksOf(r.text), counts);
    }
    EXPECT_EQ(counts.normal, 0);
    EXPECT_EQ(counts.control, c.control);
    EXPECT_EQ(counts.denied, c.denied);
    for (const DoorUser& user : {session_->user, UserOnDisk()}) {
      EXPECT_EQ(user.ScanModeOf(c.board), c.mode);
      EXPECT_EQ(user.PersonalOnly(c.board), c.personal_flag);
      EXPECT_EQ(user.AllMail(c.board), c.all_flag);
    }
  }
  EXPECT_EQ(BaseBytes(), base);  // no control message is posted
}

// The DROP clears the selection but keeps the PersonalOnly and OwnMail bits. A later ADD without a
// second word selects all mail and still keeps OwnMail. Both replies have no text blocks.
TEST_F(TakeReplyTest, ADropOfAPersonalOnlyConferenceAndALaterAdd) {
  // Board 3 is selected with the caller's mail only in the demo record.
  session_->user.SetOwnMail(3, true);
  ReplyCounts counts;
  const Reply drop{.conf = 3, .to = "OSTREL", .subject = "DROP"};
  TakeReply(*session_, HeaderOf(drop), {}, counts);
  DoorUser user = UserOnDisk();
  EXPECT_FALSE(user.Selected(3));
  EXPECT_TRUE(user.PersonalOnly(3));
  EXPECT_TRUE(user.OwnMail(3));
  const Reply add{.conf = 3, .to = "OSTREL", .subject = "ADD"};
  TakeReply(*session_, HeaderOf(add), {}, counts);
  EXPECT_EQ(UserOnDisk().ScanModeOf(3), ScanMode::kAllMail);
  EXPECT_TRUE(UserOnDisk().OwnMail(3));
  EXPECT_EQ(counts.control, 2);
}

// Conferences 0, 150, 201 and 255 are not counted as control messages but each counts a denial.
// The user record stays byte for byte unchanged both in memory and in the file.
TEST_F(TakeReplyTest, ControlMessagesForConferencesTheBoardLacksChangeNothing) {
  const std::string user_file = test::ReadFile(session_->user_file_path);
  const DoorUser before = session_->user;
  for (int conf : {0, 150, 201, 255}) {
    SCOPED_TRACE(conf);
    ReplyCounts counts;
    const Reply add{.conf = conf, .to = "OSTREL", .subject = "ADD"};
    TakeReply(*session_, HeaderOf(add), {}, counts);
    EXPECT_EQ(counts.control, 0);
    EXPECT_EQ(counts.denied, 1U);
  }
  EXPECT_EQ(session_->user.bytes, before.bytes);
  EXPECT_EQ(test::ReadFile(session_->user_file_path), user_file);
}

// The user file on disk differs from the session's copy by one flipped flag. The DROP to QMAIL for
// required conference 1 still counts as a control message, but the file keeps the changed record,
// so no write happened.
TEST_F(TakeReplyTest, ARequiredConferenceDroppedWritesNoRecord) {
  // The file is changed behind the session's back: a DROP of a required
  // conference must not write the record over it.
  DoorUser other = session_->user;
  other.SetIncludeBulletins(!other.IncludeBulletins());
  DoorUserFile(session_->user_file_path).Rewrite(0, other);
  ReplyCounts counts;
  const Reply drop{.conf = 1, .to = "QMAIL", .subject = "DROP"};
  TakeReply(*session_, HeaderOf(drop), {}, counts);
  EXPECT_EQ(counts.control, 1);
  EXPECT_EQ(UserOnDisk().bytes, other.bytes);
}

}  // namespace
}  // namespace ostrel
