// The conference list: pages, entries and in-place rewrites.
#include "door/session/conf_select_page.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "formats/board_access.hpp"
#include "formats/msg_records.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

constexpr int kFirstEntryRow = 3;
// The rewrite in place looks for an entry on these rows only.
constexpr int kLastRewriteRow = 15;
// A right entry lies this many columns right of a left one.
constexpr int kRightShift = 39;
constexpr std::int64_t kMsgInfoErrorPauseMs = 2000;

constexpr std::string_view kHeading =
    " #  Conf Name              Last Read    #  Conf Name              Last Read";

// The rule character: a line drawing character for ANSI, "-" otherwise.
std::string Rule(const DoorIo& io, int count) {
  return std::string(static_cast<std::size_t>(count), io.Ansi() ? '\xC4' : '-');
}

// The mode mark of a board: "#" the caller's mail only, "*" all mail, "@"
// the caller's mail and mail to all, a blank when not selected.
char ModeMark(const DoorUser& user, int board) {
  switch (user.ScanModeOf(board)) {
    case ScanMode::kPersonalOnly: return '#';
    case ScanMode::kAllMail: return '*';
    case ScanMode::kPersonalAndAll: return '@';
    case ScanMode::kNotSelected: break;
  }
  return ' ';
}

void WriteModeMark(Session& session, int board) {
  const char mark = ModeMark(session.user, board);
  session.io.WriteText(kBlack, mark == ' ' ? kLightCyan : kLightGreen, false,
                       std::string(1, mark));
}

// Pointer, own-mail mark and required mark: the tail of an entry.
void WriteEntryTail(Session& session, int board) {
  DoorIo& io = session.io;
  io.WriteText(kBlack, kWhite, false, fmt::format("{:>5}", session.last_read.LastRead(board)));
  io.WriteText(kBlack, kYellow, false, session.user.OwnMail(board) ? "Y" : " ");
  io.WriteText(kBlack, kYellow, false, IsRequiredConference(session, board) ? "F" : " ");
}

void WriteEntry(Session& session, int board, bool right_half) {
  DoorIo& io = session.io;
  // A right entry gets one leading blank: a left entry is 38 columns wide (3+1+27+5+1+1), so the
  // blank fills column 39 and the right number starts at column 40, kRightShift past the left one.
  if (right_half) io.WriteText(kBlack, kLightCyan, false, " ");
  io.WriteText(kBlack, kLightCyan, false, fmt::format("{:>3}", board));
  WriteModeMark(session, board);
  io.WriteText(kBlack, kLightCyan, false, fmt::format("{:<27.27}", session.boards[board].name));
  WriteEntryTail(session, board);
  if (right_half) io.NewLine();
}

}  // namespace

int ScreenLength(const Session& session) { return session.exit_info.ScreenLength(); }

// Example: a screen length of 24 gives 13 lines, so 26 entries per page, on rows 3 to 15.
int ConfEntryLines(const Session& session) { return ScreenLength(session) - 11; }

bool IsRequiredConference(const Session& session, int board) {
  // Each number is looked for with a blank on either side, so in the list " 3 12 " board 12
  // matches and boards 1 and 2 do not; the list needs a blank at each end for its first and last
  // numbers to match.
  return session.required_list.find(fmt::format(" {} ", board)) != std::string::npos;
}

void ForceRequiredConference(Session& session, int board) {
  if (!IsRequiredConference(session, board)) return;
  session.user.SetSelected(board, true);
  session.user.SetAllMail(board, true);
  session.user.SetPersonalOnly(board, false);
}

bool CallerMayRead(const Session& session, int board) {
  return CheckBoardAccess(session.boards, board, session.Access()).MayRead;
}

int& ConfPageStart(Session& session, int page) {
  std::vector<int>& starts = session.flags.conf_page_starts;
  // The vector is grown on first use to kConfPages + 1 entries so that pages index it directly;
  // index 0 is unused and new entries start at 0, meaning not known.
  if (starts.size() < kConfPages + 1) starts.resize(kConfPages + 1, 0);
  return starts[static_cast<std::size_t>(page)];
}

void BlankRows(DoorIo& io, int count, int row) {
  if (!io.Ansi()) return;
  for (int i = 0; i < count; ++i) {
    io.MoveCursor(row + i, 1);
    io.WriteText(kBlack, kWhite, false, std::string(80, ' '));
  }
  io.MoveCursor(row, 1);
}

void ShowConfPage(Session& session, const ConfSelectState& state) {
  DoorIo& io = session.io;
  if (io.Ansi()) {
    io.MoveCursor(1, 1);
  } else {
    io.ClearScreen();
  }
  io.WriteLine(kBlack, kYellow, false, kHeading);
  io.WriteText(kBlack, kLightRed, false, Rule(io, 69));
  io.WriteText(kBlack, kLightMagenta, false, fmt::format("Page {}", state.page));
  io.WriteLine(kBlack, kLightRed, false, Rule(io, 2));

  // The board's counts are not shown on the page, but a base whose
  // MSGINFO.BBS cannot be opened is no base to choose from.
  MsgInfoRecord info;
  // A nonzero result is a failure; the page then ends after its heading, with no entries and no
  // closing rule.
  if (session.message_base->TryReadInfo(info) != 0) {
    io.WriteText(kBlack, kLightRed, false, "\aERROR: Could not open MSGINFO.BBS!");
    session.clock.Sleep(kMsgInfoErrorPauseMs);
    return;
  }

  const int max_lines = ConfEntryLines(session);
  int board = 1;
  // A start of 0 (not known) falls back to board 1.
  if (state.page > 1) board = std::max(ConfPageStart(session, state.page), 1);
  int lines = 0;
  int last_walked = board - 1;
  bool right_half = false;
  bool any_entry = false;
  // The loop stops once the lines are full or the last board has been walked; a line counts only
  // when a right entry completes it, so a full page ends on a right entry.
  for (; lines < max_lines && last_walked != kMaxBoards && board <= kMaxBoards; ++board) {
    last_walked = board;
    // Forcing comes before the name and access checks, so a required conference is set even when
    // it is not listed.
    ForceRequiredConference(session, board);
    if (session.boards[board].name.empty() || !CallerMayRead(session, board)) continue;
    WriteEntry(session, board, right_half);
    any_entry = true;
    if (right_half) ++lines;
    right_half = !right_half;
  }

  // A list that ends on a left entry gets the rest of its line blanked and ended, and that line
  // counted.
  if (last_walked == kMaxBoards && right_half) {
    io.WriteLine(kBlack, kYellow, false, std::string(40, ' '));
    ++lines;
  }
  // The next page's start is recorded only while boards remain, and only for pages below the last.
  if (last_walked != kMaxBoards && state.page >= 1 && state.page < kConfPages) {
    ConfPageStart(session, state.page + 1) = last_walked + 1;
  }
  // The remaining lines are overwritten with blanks, so that entries of an earlier, longer page
  // left on an ANSI screen disappear.
  for (; lines < max_lines; ++lines) io.WriteLine(kBlack, kWhite, false, std::string(79, ' '));
  // A page with no entry forgets its start, so the next showing of that page begins again at board
  // 1.
  if (!any_entry) ConfPageStart(session, state.page) = 0;
  io.WriteLine(kBlack, kLightRed, false, Rule(io, 77));
}

void RewriteConfEntry(Session& session, int board) {
  DoorIo& io = session.io;
  const TextScreen& screen = io.Screen();
  const std::string number = fmt::format("{:>3}", board);
  // Left entries are searched on all rows before right ones, and the first match wins.
  for (int shift : {0, kRightShift}) {
    for (int row = kFirstEntryRow; row <= kLastRewriteRow; ++row) {
      // The number is matched right-aligned in three columns as it was written, so board 7 is
      // matched as "  7".
      if (screen.TextAt(1 + shift, row, 3) != number) continue;
      io.MoveCursor(row, 4 + shift);
      WriteModeMark(session, board);
      // The name in columns 5 to 31 never changes here, so only the tail from column 32 is written
      // again.
      io.MoveCursor(row, 32 + shift);
      WriteEntryTail(session, board);
      return;
    }
  }
}

}  // namespace ostrel
