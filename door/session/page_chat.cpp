// The caller's page to the sysop, the sysop's chat and the door's screen
// clear that shows a pending chat request. The statistics screen is in
// sysop_stats.cpp.
#include "door/session/page_chat.hpp"

#include <array>
#include <string>

#include <fmt/format.h>

#include "door/session/caller_record.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

constexpr std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// A page rings eight times. Each ring is the three falling tones of the PC
// speaker, 100 ms each, and 400 ms of silence.
constexpr int kPageRings = 8;
constexpr std::int64_t kToneMs = 100;
constexpr int kTones = 3;
constexpr std::int64_t kRingPauseMs = 400;

// The chat's line breaking: past column 65 a blank breaks the line, past
// column 77 any key does.
constexpr int kChatSoftWrap = 65;
constexpr int kChatHardWrap = 77;

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kBackspace = 8;

// The rows of the local screen that a chat saves: all but the status lines.
constexpr int kSavedRows = 23;

// The speaker's tones of one ring. The PC speaker is the console bell here,
// and the bell character written with the dot has just rung it; the tones
// keep their length, so that the rings come at the pace the caller knows.
void SoundRing(Clock& clock) {
  for (int tone = 0; tone < kTones; ++tone) clock.Sleep(kToneMs);
  clock.Sleep(kRingPauseMs);
}

void RingForSysop(Session& session) {
  DoorIo& io = session.io;
  for (int ring = 0; ring < kPageRings; ++ring) {
    io.WriteText(kBlack, kWhite, false, ".");
    // Black on black: the bell leaves no mark on either screen.
    io.WriteText(kBlack, kBlack, false, "\a");
    SoundRing(session.clock);
  }
  io.NewLine();
  io.WriteLine(kBlack, kYellow, false, "Your chat request has been noted.");
  io.WriteLine(kBlack, kYellow, false, "If available, the sysop will break into chat.");
}

void RefusePage(Session& session, const std::string& start, const std::string& end, int day,
                const std::string& now) {
  DoorIo& io = session.io;
  io.NewLine();
  io.WriteLine(kBlack, kWhite, false, "You have attempted to page outside of Paging Hours.");
  io.WriteLine(kBlack, kYellow, false,
               fmt::format("Paging is allowed only from {} to {} on {}s. It is now {}.", start,
                           end, kDayNames[static_cast<std::size_t>(day)], now));
}

// What a chat changes in the session and the kit while it runs, put back
// however the chat ends. Stop keys are set aside: a chat echoes every key,
// and a key that stopped the output would swallow the echo of the one
// before it.
class ChatScope {
 public:
  explicit ChatScope(Session& session)
      : session_(session),
        stop_keys_(session.io.StopKeys()),
        keep_stop_key_(session.io.StopKeysKept()) {
    session_.flags.chat_running = true;
    session_.io.ClearStopKeys();
  }
  ~ChatScope() {
    session_.flags.chat_running = false;
    if (!stop_keys_.empty()) session_.io.SetStopKeys(stop_keys_, keep_stop_key_);
  }
  ChatScope(const ChatScope&) = delete;
  ChatScope& operator=(const ChatScope&) = delete;

 private:
  Session& session_;
  std::string stop_keys_;
  bool keep_stop_key_;
};

// The chat itself, from the greeting to the sysop's Escape.
void Converse(Session& session) {
  DoorIo& io = session.io;
  io.WriteLocal(kLightGrey, kBlack, false, " SYSOP press ESCape to end chat ");
  io.WriteLine(kBlack, kLightGreen, false,
               "Hello " + io.Caller().caller_first_name + ", this is " +
                   io.Caller().sysop_first_name);
  io.NewLine();
  int column = 0;
  for (;;) {
    const DoorKey key = io.ReadKey();
    const std::uint8_t code = key.Ascii();
    if (key.local && code == kEscape) return;
    // A key without a character (an arrow, a function key) has nothing to
    // echo.
    if (code == 0) continue;
    if (code == kEnter) {
      io.NewLine();
      column = 0;
    }
    const int colour = key.local ? kYellow : kLightCyan;
    io.WriteText(kBlack, colour, false, std::string(1, static_cast<char>(code)));
    if (code == kBackspace) io.WriteText(kBlack, colour, false, " \b");
    ++column;
    if ((column > kChatSoftWrap && code == ' ') || column > kChatHardWrap) {
      io.WriteLine(kBlack, kYellow, false, " ");
      column = 0;
    }
  }
}

// A saved row as the caller gets it again: plain text, control codes as
// blanks so that the caller's terminal does not act on them.
std::string PlainRow(std::string row) {
  for (char& ch : row) {
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  }
  return row;
}

}  // namespace

void PageSysop(Session& session) {
  session.flags.chat_requested = true;
  const DateTime now = session.clock.Now();
  const int day = now.weekday;
  const std::string start = session.config_ra.PagingStart(day);
  const std::string end = session.config_ra.PagingEnd(day);
  // Times of the form hh:mm compare as text; a window that wraps past
  // midnight (22:00 to 02:00) holds no time at all.
  const std::string time = fmt::format("{:02}:{:02}", now.hour, now.minute);
  if (start <= time && time <= end) {
    RingForSysop(session);
  } else {
    RefusePage(session, start, end, day, time);
  }
  WaitForEnter(session);
}

void SysopChat(Session& session) {
  if (session.flags.chat_running) return;
  DoorIo& io = session.io;
  std::array<std::string, kSavedRows> rows;
  {
    const TextScreen& screen = io.Screen();
    for (int row = 1; row <= kSavedRows; ++row) {
      rows[static_cast<std::size_t>(row - 1)] = screen.RowText(row);
    }
  }
  const Position cursor = io.Screen().Cursor();
  {
    const ChatScope scope(session);
    Converse(session);
    io.NewLine();
    io.WriteText(kBlack, kLightGreen, false, "CHAT ended");
    WaitForEnter(session);
  }
  session.flags.chat_requested = false;

  // The caller gets the screen back as plain text in white. The local
  // screen would scroll on the last row's wrap, so it is put back cell for
  // cell afterwards, and its cursor where it was.
  ClearScreenMarked(session);
  for (const std::string& row : rows) io.WriteText(kBlack, kWhite, false, PlainRow(row));
  TextScreen& screen = io.Screen();
  for (int row = 1; row <= kSavedRows; ++row) {
    screen.PutText(1, row, rows[static_cast<std::size_t>(row - 1)], MakeAttribute(kWhite));
  }
  screen.MoveCursor(cursor.column, cursor.row);
  io.Console().Present();
}

void ClearScreenMarked(Session& session) {
  DoorIo& io = session.io;
  io.WriteLine(kBlack, kLightGrey, false, " ");
  io.ClearScreen();
  if (session.flags.chat_requested) {
    // The sysop sees the request at the end of status line 2, where it
    // otherwise says "ALT-C = Chat".
    const std::string line1 = io.StatusLine(1);
    std::string line2 = io.StatusLine(2);
    line2.resize(kStatusLineLength, ' ');
    line2.replace(kStatusLineLength - 4, 4, "CHAT");
    io.SetStatusLines(line1, line2);
    session.flags.chat_requested = false;
  }
  io.RedrawStatus();
}

}  // namespace ostrel
