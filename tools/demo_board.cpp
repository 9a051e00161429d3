// Writes the demo board's files: the board's lists, the message base with
// its indexes, the door's own files and the download areas.
#include "tools/demo_board.hpp"

#include <sys/stat.h>
#include <sys/time.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <fmt/core.h>
#include <random>
#include <span>
#include <string_view>

#include "formats/board.hpp"
#include "formats/config_ra.hpp"
#include "formats/door_config.hpp"
#include "formats/door_user.hpp"
#include "formats/exit_info.hpp"
#include "formats/files_ra.hpp"
#include "formats/lastcall.hpp"
#include "formats/msg_records.hpp"
#include "formats/product.hpp"
#include "formats/sysinfo.hpp"
#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

namespace {

// ---------------------------------------------------------------- files --

void MakeDir(const std::string& path) {
  // An existing directory is accepted, so a rebuild over an old board works. Any other mkdir
  // failure is turned into a DOS error code and thrown.
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) throw RunTimeError(ErrnoToDos(errno));
}

void WriteFile(const std::string& path, std::string_view data) {
  // WriteWholeFile reports failure as a nonzero DOS error code, which becomes the thrown
  // RunTimeError.
  std::uint16_t err = WriteWholeFile(path, data);
  if (err != 0) throw RunTimeError(err);
}

template <typename Record>
void AppendImage(std::string& out, const Record& record) {
  // Copies the record's raw byte image, so what lands in the file is exactly the record's on-disk
  // layout.
  out.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

template <typename Record>
void WriteRecords(const std::string& path, std::span<const Record> records) {
  std::string data;
  // Reserves kSize bytes per record so the loop's appends don't reallocate.
  data.reserve(records.size() * Record::kSize);
  for (const Record& r : records) AppendImage(data, r);
  WriteFile(path, data);
}

template <typename Record>
void WriteRecord(const std::string& path, const Record& record) {
  // A single record is written as a span of one, so the file holds just that one image.
  WriteRecords<Record>(path, std::span<const Record>(&record, 1));
}

// Sets a file's modification time to a local date at noon.
void SetFileDate(const std::string& path, int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // Noon keeps a one-hour daylight-saving shift from moving the file into the neighbouring day.
  tm.tm_hour = 12;
  // -1 lets mktime decide whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // utimes takes the access time and then the modification time; both get the same moment.
  struct timeval times[2] = {{t, 0}, {t, 0}};
  ::utimes(path.c_str(), times);
}

// Text files of the board end their lines with CR LF.
std::string DosLines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view l : lines) {
    out += l;
    // Every line gets CR LF, the last one too; an empty list yields an empty string.
    out += "\r\n";
  }
  return out;
}

// Keeps the last two digits, zero-padded: 2024 gives "24" and 7 gives "07".
std::string TwoDigits(int v) { return fmt::format("{:02d}", v % 100); }

struct Today {
  int year, month, day, hour, minute;
};

Today LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  // struct tm counts years from 1900 and months from 0, so both are shifted to calendar values
  // here.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

// --------------------------------------------------------------- boards --

struct BoardPlan {
  int number;
  const char* name;
  const char* short_name;
  BoardType type;
  // Board kind from kBoards, such as kBoardReadOnly or kBoardPrivateOnly; 0 is a plain board.
  std::uint8_t kind;
  std::uint8_t attributes;
  std::uint16_t read_level;
  // Four flag bytes; board 10 requires bit 0x02 of the first byte, which the demo caller lacks
  // because MakeExitInfo sets only 0x01.
  FlagBytes read_flags;
};

// The hand-made boards; boards above these get "Conference n" names when a
// bigger base asks for more message boards.
const std::array<BoardPlan, 12> kBoards = {{
    {1, "General Chat", "General", kBoardLocal, 0, 0, 10, {}},
    {2, "Sysop Announcements", "Announce", kBoardLocal, kBoardReadOnly, 0, 10, {}},
    {3, "Private Mail", "Private", kBoardLocal, kBoardPrivateOnly, 0, 10, {}},
    {4, "FidoNet Netmail", "Netmail", kBoardNetmail, kBoardPrivateOnly, kBoardOriginWithAddress,
     10, {}},
    {5, "FidoNet Sysops Echo", "FN_SYSOP", kBoardEchomail, 0, kBoardOriginWithAddress, 10, {}},
    {6, "Anonymous Corner", "Anon", kBoardLocal, 0, kBoardUseAlias, 10, {}},
    {7, "Programmers Echo", "", kBoardEchomail, 0, kBoardOriginWithAddress, 10, {}},
    {8, "Hardware Talk", "Hardware", kBoardLocal, 0, kBoardFromAsWritten, 10, {}},
    {9, "Cosysops Only", "CoSysop", kBoardLocal, 0, 0, 100, {}},
    {10, "Flag A2 Members", "A2Club", kBoardLocal, 0, 0, 10, {0x02, 0, 0, 0}},
    {11, "Retro Computing and Vintage Hardware Area", "Retro", kBoardEchomail, 0,
     kBoardOriginWithAddress, 10, {}},
    {12, "Games", "Games", kBoardLocal, 0, 0, 10, {}},
}};

// Returns kMaxBoards records and fills `names` in parallel. Boards 1 to 12 always come from
// kBoards, even when message_boards is smaller; boards 13 to message_boards become "Conference n";
// every other board stays all zero with an empty name.
std::vector<BoardRecord> PlanBoards(int message_boards, std::vector<std::string>& names) {
  std::vector<BoardRecord> records(kMaxBoards);
  names.assign(kMaxBoards, "");
  for (int b = 1; b <= kMaxBoards; ++b) {
    BoardRecord& r = records[b - 1];
    std::string name;
    if (b <= static_cast<int>(kBoards.size())) {
      const BoardPlan& p = kBoards[b - 1];
      name = p.name;
      r.SetType(p.type);
      r.SetKind(p.kind);
      r.SetAttributes(p.attributes);
      r.SetReadSecurity(p.read_level);
      r.SetReadFlags(p.read_flags);
    } else if (b <= message_boards) {
      name = fmt::format("Conference {}", b);
      r.SetType(kBoardLocal);
      r.SetReadSecurity(10);
    } else {
      continue;  // an undefined board: all zero
    }
    r.SetName(name);
    // Every defined board, hand-made or Conference, gets write level 10 and sysop level 200.
    r.SetWriteSecurity(10);
    r.SetSysopSecurity(200);
    // Only netmail and echomail boards carry an origin line; board 5 gets an empty one and the
    // other non-local boards get the gateway text.
    if (r.Type() != kBoardLocal) r.SetOriginLine(b == 5 ? "" : "Ostrel Demo BBS - Echo Gateway");
    names[b - 1] = name;
  }
  return records;
}

// ------------------------------------------------------------- messages --

const std::array<const char*, 8> kPeople = {"Bob Baker",    "Carol Chen",  "Dave Dunn",
                                            "Erin Evans",   "Frank Field", "Grace Gold",
                                            "Sam Sysop",    "Harry Hill"};

const std::array<const char*, 8> kSubjects = {
    "Welcome to the board",     "Re: QWK readers",  "Modem settings",
    "Looking for a BIOS chip",  "Weekend meetup",   "Re: Echo rules",
    "A very long subject line that goes on past twenty-five characters",
    "Test message"};

struct MessagePlan {
  int board;
  std::string to;
  std::string from;
  bool is_private;
  bool deleted;
};

// Builds a message body with CR line ends. Non-local boards start with MSGID and PID kludge lines;
// for example, message 5 gets MSGID 00001005. With `small`, the body stops after two lines and
// carries no tear or origin lines. Otherwise number % 5 picks one of five body shapes. Only
// echomail gets the tear, origin, SEEN-BY and PATH lines.
std::string MessageText(int number, const MessagePlan& plan, std::mt19937& rng, bool small) {
  std::string text;
  // Boards beyond kBoards are Conference boards, which PlanBoards makes local.
  const BoardType type = plan.board <= static_cast<int>(kBoards.size())
                             ? kBoards[plan.board - 1].type
                             : kBoardLocal;
  if (type != kBoardLocal) {
    text += fmt::format("\x01MSGID: 1:234/5 {:08x}\r", 0x1000u + static_cast<unsigned>(number));
    text += "\x01PID: DemoTosser 1.0\r";
  }
  text += fmt::format("Hello {},\r\r", plan.to);
  text += fmt::format("This is message {} of the demo board.\r", number);
  if (small) {
    text += "Short text for a big base.\r";
    return text;
  }
  switch (number % 5) {
    case 0:
      // One long line with no breaks: the export wraps it.
      for (int i = 0; i < 30; ++i) text += fmt::format("word{} ", i);
      text += "\r";
      break;
    case 1:
      // The literal is split so that the hex escape ends at 8D and does not swallow the hex digit
      // 'a' of "also".
      text += "Soft line ends\x8D" "also end lines.\r";
      break;
    case 2:
      for (int i = 0; i < 40; ++i) text += fmt::format("Line {} of a longer message.\r", i);
      break;
    case 3:
      text += "Line feeds\r\ncarry nothing.\r\n";
      break;
    default:
      // The shared generator advances once per such message, so these numbers depend on the seed
      // and on message order.
      text += fmt::format("Lucky number {}.\r", rng() % 1000);
      break;
  }
  if (type == kBoardEchomail) {
    text += "\r--- DemoEdit 1.0\r * Origin: Somewhere Else BBS (1:234/6)\r";
    text += "SEEN-BY: 234/5 6\r\x01PATH: 234/6\r";
  }
  return text;
}

// Counts of what WriteMessageBase wrote. `high` is the last message number, deleted or not.
// `high_on_board[b-1]` is the highest active message number on board b, or 0 if the board has
// none.
struct BaseSummary {
  int active = 0;
  int deleted = 0;
  std::uint16_t high = 0;
  std::array<std::uint16_t, kMaxBoards> high_on_board{};
};

BaseSummary WriteMessageBase(const std::string& dir, const DemoBoardOptions& o,
                             const std::vector<std::string>& names, const std::string& caller) {
  std::vector<int> boards;
  // Collects the first message_boards named boards in board order; board 1 always has a name and
  // message_boards is at least 1 after clamping, so the list is never empty.
  for (int b = 1; b <= kMaxBoards && static_cast<int>(boards.size()) < o.message_boards; ++b) {
    if (!names[b - 1].empty()) boards.push_back(b);
  }
  std::mt19937 rng(o.seed);
  // Bases over 2000 messages get short texts.
  const bool small = o.messages > 2000;
  const Today today = LocalToday();

  MsgInfoRecord info;
  std::vector<MsgIdxRecord> idx;
  std::vector<MsgToIdxRecord> toidx;
  std::vector<MsgHdrRecord> hdr;
  std::string txt;
  std::uint32_t blocks = 0;
  BaseSummary sum;

  for (int n = 1; n <= o.messages; ++n) {
    MessagePlan plan;
    // Messages go round-robin over the chosen boards: with 12 boards, message 13 goes to board 1.
    plan.board = boards[static_cast<std::size_t>(n - 1) % boards.size()];
    // Every fourth message is to the caller, every fourth to ALL, and the
    // caller wrote some; private and deleted messages are scattered.
    switch (n % 4) {
      // n % 4 == 0 goes to the caller, 1 goes to All, and 2 and 3 go to kPeople[n % 8]; for
      // example, n = 6 gives "Sam Sysop".
      case 0: plan.to = caller; break;
      case 1: plan.to = "All"; break;
      default: plan.to = kPeople[static_cast<std::size_t>(n) % kPeople.size()]; break;
    }
    // Every ninth message is from the caller; the others are from kPeople[(3n) % 8], so n = 2
    // gives index 6.
    plan.from = (n % 9 == 0) ? caller : kPeople[static_cast<std::size_t>(n * 3) % kPeople.size()];
    // Boards 3 and 4 are the private-only boards of kBoards, so all of their messages are marked
    // private.
    plan.is_private = (n % 7 == 0) || plan.board == 3 || plan.board == 4;
    plan.deleted = (n % 13 == 0);

    // SplitText cuts the body into MSGTXT blocks; their count is the header's NumBlocks.
    std::vector<MsgTxtRecord> records = SplitText(MessageText(n, plan, rng, small));
    MsgHdrRecord h;
    h.SetMsgNum(static_cast<std::int16_t>(n));
    // Every sixth message replies to the message four before it: 6 replies to 2, and 12 replies to
    // 8.
    h.SetReplyTo(n > 4 && n % 6 == 0 ? static_cast<std::uint16_t>(n - 4) : 0);
    // `blocks` still counts only earlier messages here, so each message's text starts right after
    // the previous one in MSGTXT.
    h.SetStartBlock(static_cast<std::uint16_t>(blocks));
    h.SetNumBlocks(static_cast<std::uint16_t>(records.size()));
    // Every message originates from 1:234/5, the first address in CONFIG.RA; only netmail on board
    // 4 gets a destination, 1:234/7.
    h.SetOrigNet(234);
    h.SetOrigNode(5);
    h.SetOrigZone(1);
    if (plan.board == 4) {
      h.SetDestNet(234);
      h.SetDestNode(7);
      h.SetDestZone(1);
    }
    std::uint8_t attr = 0;
    if (plan.is_private) attr |= AttrPrivate;
    if (plan.deleted) attr |= AttrDeleted;
    h.SetMsgAttr(attr);
    h.SetBoard(static_cast<std::uint8_t>(plan.board));
    // For example, n = 9 gives "09:03".
    h.SetPostTime(fmt::format("{:02d}:{:02d}", n % 24, (n * 7) % 60));
    // Dates run up to today so that some messages are from this week.
    int day = 1 + (n % 28);
    // MM-DD-YY in the current month and year; the day 1 + n % 28 stays between 1 and 28, so it is
    // valid in any month.
    h.SetPostDate(fmt::format("{}-{}-{}", TwoDigits(today.month), TwoDigits(day),
                              TwoDigits(today.year)));
    h.SetWhoTo(plan.to);
    h.SetWhoFrom(plan.from);
    h.SetSubject(kSubjects[static_cast<std::size_t>(n) % kSubjects.size()]);

    MsgIdxRecord i;
    // A deleted message keeps its real number in the header, but its MSGIDX entry holds -1.
    i.SetMsgNum(plan.deleted ? static_cast<std::int16_t>(-1) : static_cast<std::int16_t>(n));
    i.SetBoard(static_cast<std::uint8_t>(plan.board));
    MsgToIdxRecord t;
    t.SetWhoTo(plan.to);

    // MSGIDX, MSGTOIDX and MSGHDR all grow in step, so entry k of each belongs to message k + 1.
    for (const MsgTxtRecord& r : records) AppendImage(txt, r);
    blocks += static_cast<std::uint32_t>(records.size());
    hdr.push_back(h);
    idx.push_back(i);
    toidx.push_back(t);
    sum.high = static_cast<std::uint16_t>(n);
    if (plan.deleted) {
      ++sum.deleted;
    } else {
      ++sum.active;
      // Only active messages count toward the per-board totals and high_on_board.
      info.SetTotalOnBoard(plan.board, static_cast<std::uint16_t>(info.TotalOnBoard(plan.board) + 1));
      sum.high_on_board[static_cast<std::size_t>(plan.board - 1)] = static_cast<std::uint16_t>(n);
    }
  }
  // Checked before any message-base file is written, because each header's StartBlock was cut to
  // 16 bits.
  if (blocks > 0xFFFF) throw RunTimeError(kIoDiskWrite);  // StartBlock is 16 bits

  // LowMsg is 1 whenever any message exists, even if message 1 was deleted; an empty base gets 0.
  info.SetLowMsg(o.messages > 0 ? 1 : 0);
  info.SetHighMsg(sum.high);
  info.SetTotalMsgs(static_cast<std::uint16_t>(sum.active));
  WriteRecord(dir + "/MSGINFO.BBS", info);
  WriteRecords<MsgIdxRecord>(dir + "/MSGIDX.BBS", idx);
  WriteRecords<MsgToIdxRecord>(dir + "/MSGTOIDX.BBS", toidx);
  WriteRecords<MsgHdrRecord>(dir + "/MSGHDR.BBS", hdr);
  WriteFile(dir + "/MSGTXT.BBS", txt);
  return sum;
}

// LASTREAD.BBS: one record per board user. The caller has read half of
// some boards, all of one and nothing of the rest.
void WriteLastRead(const std::string& dir, const DemoBoardOptions& o, const BaseSummary& sum) {
  // At least two records, so that index kDemoCallerUserRecord (1) exists; the other records stay
  // all zero.
  std::vector<LastReadRecord> users(static_cast<std::size_t>(std::max(o.users, 2)));
  LastReadRecord& caller = users[kDemoCallerUserRecord];
  // Integer halves: if 145 is board 1's highest active message, the caller has read up to 72.
  // Board 2 is fully read and board 5 is a third read.
  caller.SetLastRead(1, static_cast<std::uint16_t>(sum.high_on_board[0] / 2));
  caller.SetLastRead(2, sum.high_on_board[1]);
  caller.SetLastRead(5, static_cast<std::uint16_t>(sum.high_on_board[4] / 3));
  WriteRecords<LastReadRecord>(dir + "/LASTREAD.BBS", users);
}

// ------------------------------------------------------------ the board --

ConfigRa MakeConfigRa() {
  ConfigRa c;
  for (int d = 0; d < 7; ++d) {
    c.SetPagingStart(d, "08:00");
    c.SetPagingEnd(d, "22:00");
  }
  c.SetTextPath("C:\\RA\\TEXT\\");
  c.SetMsgBasePath("C:\\RA\\MSGBASE\\");
  // The first address is the 1:234/5 that the message headers and MSGID lines carry.
  c.SetAddress(0, NetAddress{1, 234, 5, 0});
  c.SetAddress(1, NetAddress{21, 1, 100, 0});
  c.SetSystemName("Ostrel Demo BBS");
  c.SetDefaultOrigin("Ostrel Demo BBS - Offline mail for everyone");
  c.SetSystemLog("C:\\RA\\RA.LOG");
  c.SetShortLogStyle(false);
  c.SetLocation("Springfield, USA");
  return c;
}

DoorConfig MakeDoorConfig(const std::vector<std::string>& names) {
  // Starts from the defaults built for the board names, then overrides the demo's own settings.
  DoorConfig c = DoorConfig::Defaults(names);
  c.SetSysopName("Sam Sysop");
  c.SetQwkBbsId("OSTDEMO");
  c.SetRaSystemPath("C:\\RA\\");
  c.SetExitInfoPath("C:\\RA\\NODE1\\");
  c.SetUserFilePath("C:\\OSTREL\\");
  c.SetLocalMailPath("C:\\QWK\\");
  c.SetWorkDrive("C:");
  c.SetRequiredConfs("1 2");
  c.SetDefaultFileExt("ZIP");
  c.SetMaxMsgsLocal(2000);
  c.SetMaxMsgs300(50);
  c.SetMaxMsgs1200(200);
  c.SetMaxMsgs2400(500);
  c.SetMaxMsgs9600(2000);
  c.SetMaxConfMsgsLocal(500);
  c.SetMaxConfMsgs300(20);
  c.SetMaxConfMsgs1200(50);
  c.SetMaxConfMsgs2400(100);
  c.SetMaxConfMsgs9600(500);
  c.SetEnableFiles(true);
  c.SetEnablePage(true);
  c.SetEnableListMsgs(true);
  c.SetEnableListFiles(true);
  c.SetEnableSysInfo(true);
  c.SetShowMsgCounts(true);
  c.SetTearLineName(true);
  c.SetNewUserSubtract(50);
  // The archivers of a Linux board, named the DOS way: the program search
  // finds ZIP.EXE as /usr/bin/zip.
  PackerDef zip;
  zip.SetName("ZIP");
  zip.SetPackProgram("ZIP.EXE");
  zip.SetUnpackProgram("UNZIP.EXE");
  zip.SetPackOptions("-j -q");
  zip.SetUnpackOptions("-o -j -qq");
  // Packers fill slots 1 to 3; ZIP in slot 1 matches the default file extension set above.
  c.SetPacker(1, zip);
  PackerDef lha;
  lha.SetName("LHA");
  lha.SetPackProgram("LHA.EXE");
  lha.SetUnpackProgram("LHA.EXE");
  lha.SetPackOptions("a");
  lha.SetUnpackOptions("ef");
  c.SetPacker(2, lha);
  PackerDef arj;
  arj.SetName("ARJ");
  arj.SetPackProgram("ARJ.EXE");
  arj.SetUnpackProgram("ARJ.EXE");
  arj.SetPackOptions("a -e");
  arj.SetUnpackOptions("e -y");
  c.SetPacker(3, arj);
  // The six built-in protocols; no external protocol (DSZ does not exist
  // here, and start-up refuses a protocol program it cannot find).
  for (int k = 1; k <= 4; ++k) c.SetExtProtocol(k, ProtocolDef{});
  c.SetEnableXmodem(true);
  c.SetEnableYmodem(true);
  c.SetEnableZmodem(true);
  c.SetEnableXmodem1K(true);
  c.SetEnableYmodemG(true);
  c.SetEnableXmodem1KG(true);
  // These DOS paths have no extension; WriteScreens writes WELCOME, NEWS, GOODBYE, BULLET1 and
  // BULLET2 as both .ASC and .ANS under RA\TEXT.
  c.SetWelcomeScreen("C:\\RA\\TEXT\\WELCOME");
  c.SetNewsScreen("C:\\RA\\TEXT\\NEWS");
  c.SetGoodbyeScreen("C:\\RA\\TEXT\\GOODBYE");
  c.SetBulletin(1, "C:\\RA\\TEXT\\BULLET1");
  c.SetBulletin(2, "C:\\RA\\TEXT\\BULLET2");
  return c;
}

ExitInfo MakeExitInfo(const DemoBoardOptions& o, const Today& t) {
  ExitInfo e;
  // A local logon reports 0 baud whatever `baud` holds.
  e.SetBaudRate(o.local ? 0 : o.baud);
  e.SetSystemCalls(1234);
  e.SetCallerName("Ann Caller");
  e.SetDataPhone("555-0100");
  e.SetHomePhone("555-0199");
  e.SetLastCallTime("19:30");
  // The previous call was ten days ago: files dated since then are new.
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  // The day may fall to zero or below; mktime below carries it back into the previous month.
  tm.tm_mday = t.day - 10;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  // The return value is unused; the call only normalises tm. For example, March 3 gives tm_mday
  // -7, which becomes February 21 in a non-leap year.
  std::mktime(&tm);
  e.SetLastCallDate(fmt::format("{:02d}-{:02d}-{}", tm.tm_mon + 1, tm.tm_mday,
                                TwoDigits(tm.tm_year + 1900)));
  e.SetFlags(0, 0x01);  // flag A1 set, A2 not
  e.SetMsgsPosted(12);
  e.SetCalls(42);
  e.SetUploads(3);
  e.SetDownloads(7);
  e.SetUploadKb(300);
  e.SetDownloadKb(900);
  e.SetTodayDownloadKb(0);
  e.SetScreenLength(24);
  // Logon time and date are the moment the board was built.
  e.SetLogonTime(fmt::format("{:02d}:{:02d}", t.hour, t.minute));
  e.SetLogonDate(fmt::format("{:02d}-{:02d}-{}", t.month, t.day, TwoDigits(t.year)));
  e.SetTimeLimit(60);
  // The same record index the caller's LASTREAD entry uses.
  e.SetUserRecord(kDemoCallerUserRecord);
  e.SetCallerAlias("Annie");
  return e;
}

std::string DropFile(const DemoBoardOptions& o) {
  std::string port = o.local ? "COM0" : "COM1";
  std::string baud = fmt::format("{} BAUD,N,8,1", o.local ? 0 : o.baud);
  // Thirteen CR LF lines. The port is COM0 for a local logon and COM1 otherwise, the graphics line
  // is "1" only with ANSI, and the "60" matches EXITINFO's time limit.
  return DosLines({"OSTREL DEMO BBS", "SAM", "SYSOP", port, baud, "0", kDemoCallerFirst,
                   kDemoCallerLast, "SPRINGFIELD, USA", o.ansi ? "1" : "0",
                   std::to_string(kDemoCallerSecurity), "60", "-1"});
}

// --------------------------------------------------------- file areas --

struct DemoFile {
  const char* name;
  std::size_t size;
  bool recent;  // dated after the caller's previous call
};

struct AreaPlan {
  const char* name;
  const char* dir;
  std::uint16_t security;
  std::vector<DemoFile> files;
  // Written to disk as is, so the list can name a file that is not on disk (GONE.ZIP), hold a
  // continuation line, a name without a description, or a blank line.
  const char* list;  // FILES.BBS
};

void WriteFileAreas(const std::string& root, const Today& today) {
  const std::vector<AreaPlan> areas = {
      {"Utilities", "UTILS", 10,
       {{"PKZ204G.EXE", 202574, false}, {"OSTQWK.ZIP", 48213, true}, {"LIST90.ZIP", 131072, true}},
       "PKZ204G.EXE  PKZIP 2.04g - the standard archiver\r\n"
       " Continuation line: self-extracting\r\n"
       "OSTQWK.ZIP   An offline mail reader for QWK packets, with a description long enough that it "
       "has to wrap\r\n"
       "LIST90.ZIP   File viewer\r\n"
       "GONE.ZIP     This file was deleted from the disk\r\n"},
      {"Games", "GAMES", 10,
       {{"TETRIS.ZIP", 30000, true}, {"CHESS.ZIP", 61440, false}},
       "TETRIS.ZIP Falling blocks\r\n"
       "CHESS.ZIP\r\n"
       "\r\n"},
      {"Documents", "DOCS", 10, {{"README.TXT", 2048, true}, {"QWKSPEC.TXT", 20480, false}},
       "README.TXT   Read me first\r\nQWKSPEC.TXT  The QWK packet layout\r\n"},
      {"Sysop Files", "SYSOP", 100, {{"SECRET.ZIP", 1024, true}}, "SECRET.ZIP   Sysop only\r\n"},
  };
  MakeDir(root + "/FILES");
  // FILES.RA holds kMaxBoards records; only the first four areas are filled and the rest stay
  // zero.
  std::vector<FilesRecord> records(kMaxBoards);
  // A fixed seed, separate from the options' seed, gives the same file contents on every build.
  std::mt19937 rng(7);
  for (std::size_t a = 0; a < areas.size(); ++a) {
    const AreaPlan& p = areas[a];
    std::string dir = root + "/FILES/" + p.dir;
    MakeDir(dir);
    for (const DemoFile& f : p.files) {
      std::string data(f.size, '\0');
      // Each file is filled with random bytes up to its listed size.
      for (char& c : data) c = static_cast<char>(rng() & 0xFF);
      std::string path = dir + "/" + f.name;
      WriteFile(path, data);
      // Recent files carry today's date, later than the caller's last call ten days ago; the
      // others carry 15 June 1993.
      if (f.recent) {
        SetFileDate(path, today.year, today.month, today.day);
      } else {
        SetFileDate(path, 1993, 6, 15);
      }
    }
    WriteFile(dir + "/FILES.BBS", p.list);
    FilesRecord& r = records[a];
    r.SetAreaName(p.name);
    // Area 2 is stored without its trailing backslash, as some boards do.
    r.SetAreaPath(fmt::format("C:\\FILES\\{}{}", p.dir, a == 1 ? "" : "\\"));
    r.SetAreaSecurity(p.security);
  }
  WriteRecords<FilesRecord>(root + "/RA/FILES.RA", records);
}

// ---------------------------------------------------------- screens --

std::string Ansi(std::string_view body) {
  // Clears the screen, switches to bright yellow, and resets the attributes after the body; the
  // body already ends in CR LF, so a blank line follows.
  return "\x1b[2J\x1b[1;33m" + std::string(body) + "\x1b[0m\r\n";
}

void WriteScreens(const std::string& text) {
  struct Screen {
    const char* name;
    const char* body;
  };
  const std::vector<Screen> screens = {
      {"OSTWELC", "Welcome to the Ostrel offline mail door of the Ostrel Demo BBS!\r\n"},
      {"OSTNEWS", "News: the demo board now carries the Retro Computing echo.\r\n"},
      {"OSNEWUSR", "Hello new user! Choose your conferences first (command C).\r\n"},
      {"OSTMENU", "Ostrel command menu\r\n"},
      {"GOODBYE", "Thanks for calling the Ostrel Demo BBS.\r\n"},
      {"WELCOME", "Welcome screen of the mail packet.\r\n"},
      {"NEWS", "News screen of the mail packet.\r\n"},
      {"BULLET1", "Bulletin 1: board rules.\r\n"},
      {"BULLET2", "Bulletin 2: echomail areas.\r\n"},
  };
  for (const Screen& s : screens) {
    // Each screen is written twice, as plain .ASC text and as coloured .ANS.
    WriteFile(text + "/" + s.name + ".ASC", s.body);
    WriteFile(text + "/" + s.name + ".ANS", Ansi(s.body));
  }
  WriteFile(text + "/OSTREL.HLP",
            "Ostrel help\r\n\r\nD  Download a mail packet\r\nU  Upload replies\r\n"
            "C  Choose conferences\r\nG  Goodbye\r\n");
}

}  // namespace

DemoBoard BuildDemoBoard(const std::string& dir, const DemoBoardOptions& options) {
  DemoBoardOptions o = options;
  // Out-of-range board counts are pulled into 1..kMaxBoards, and negative message counts become 0.
  o.message_boards = std::clamp(o.message_boards, 1, kMaxBoards);
  o.messages = std::max(o.messages, 0);
  // Message numbers are stored as 16-bit signed values, so more than 32767 messages cannot be
  // numbered.
  if (o.messages > 32767) throw RunTimeError(kFatalRangeCheck);
  const Today today = LocalToday();

  // mkdir is not recursive: the root comes first and each parent before its child, so only the
  // root's own parent must already exist.
  for (const char* sub : {"", "/RA", "/RA/MSGBASE", "/RA/TEXT", "/RA/NODE1", "/OSTREL", "/QWK"}) {
    MakeDir(dir + sub);
  }

  std::vector<std::string> names;
  std::vector<BoardRecord> boards = PlanBoards(o.message_boards, names);
  WriteRecords<BoardRecord>(dir + "/RA/MESSAGES.RA", boards);
  WriteRecord(dir + "/RA/CONFIG.RA", MakeConfigRa());

  SysInfoRecord sysinfo;
  sysinfo.SetTotalCalls(1234);
  WriteRecord(dir + "/RA/SYSINFO.BBS", sysinfo);
  std::vector<LastCallRecord> calls(2);
  calls[0].SetCallerName("Bob Baker");
  calls[0].SetLocation("Shelbyville");
  calls[0].SetBaud(2400);
  calls[1].SetCallerName("Carol Chen");
  calls[1].SetLocation("Capital City");
  calls[1].SetBaud(14400);
  WriteRecords<LastCallRecord>(dir + "/RA/LASTCALL.BBS", calls);

  // Three lines; the split literal joins into the single middle line "50 60 500 800 1000 1500 2000
  // 10 5.5".
  WriteFile(dir + "/RA/LIMITS.CTL", DosLines({"10 60 100 200 300 400 500", "50 60 500 800 1000 "
                                                                          "1500 2000 10 5.5",
                                              "100 120 9999 9999 9999 9999 9999 0 0"}));
  WriteFile(dir + "/RA/DOOR.ID", DosLines({"DOOR = Ostrel", "VERSION = 3.2", "SYSTEM = RemoteAccess 1.11",
                                           "CONTROLNAME = OSTREL", "CONTROLTYPE = ADD",
                                           "CONTROLTYPE = DROP"}));
  // An empty log at the path CONFIG.RA names as the system log.
  WriteFile(dir + "/RA/RA.LOG", "");

  // Proper-cased and left-justified to 25 characters; this is the name used for the OSUSER.DAT
  // record and for DemoBoard.caller_name.
  const std::string caller = fmt::format("{:<25}", ProperCase("ANN CALLER"));
  // Needs `names` from PlanBoards to choose boards; WriteLastRead then uses the summary's
  // per-board highs.
  BaseSummary sum = WriteMessageBase(dir + "/RA/MSGBASE", o, names, "Ann Caller");
  WriteLastRead(dir + "/RA/MSGBASE", o, sum);

  WriteRecord(dir + "/RA/NODE1/EXITINFO.BBS", MakeExitInfo(o, today));
  WriteFile(dir + "/RA/NODE1/DORINFO1.DEF", DropFile(o));

  DoorConfig config = MakeDoorConfig(names);
  WriteRecord(dir + "/OSTREL/OSTREL.CFG", config);
  std::string users;
  if (o.known_caller) {
    // Built from the just-written config. Boards 1, 2, 5 and 7 scan all mail and board 3 scans
    // personal mail only; without a known caller, OSUSER.DAT is written empty.
    DoorUser u = NewDoorUser(caller, config);
    for (int b : {1, 2, 5, 7}) u.SetScanMode(b, ScanMode::kAllMail);
    u.SetScanMode(3, ScanMode::kPersonalOnly);
    AppendImage(users, u);
  }
  WriteFile(dir + "/OSTREL/OSUSER.DAT", users);

  WriteFileAreas(dir, today);
  WriteScreens(dir + "/RA/TEXT");

  DemoBoard board;
  board.root = dir;
  // Maps the host directory to drive C:, and RA holds the DOS path of the RemoteAccess directory.
  board.env["OSTREL_DRIVE_C"] = dir;
  board.env["RA"] = "C:\\RA";
  board.config_path = dir + "/OSTREL/OSTREL.CFG";
  board.caller_name = caller;
  board.messages = sum.active;
  board.deleted = sum.deleted;
  // Lists boards 1 to 12 plus any Conference boards, the same boards that got names.
  for (int b = 1; b <= kMaxBoards; ++b) {
    if (!names[b - 1].empty()) board.named_boards.push_back(b);
  }
  return board;
}

}  // namespace ostrel
