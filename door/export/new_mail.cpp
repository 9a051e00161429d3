// The new-mail listing: one line per selected, readable board with its
// count of new messages, then the total.
//
// MSGIDX.BBS is read once, when the listing starts, and every board's count
// comes from that one copy (a single backward walk). The walk counts a
// board's entries from the end of the index while they are newer than the
// caller's pointer and stops at the first that is not; because new messages
// are appended in ascending number order, those are all its new messages.
#include "door/export/new_mail.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "door/session/caller_record.hpp"
#include "formats/board_access.hpp"
#include "formats/msg_index.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

constexpr int kRuleWidth = 45;
// Code page 437's double horizontal line.
constexpr char kDoubleLine = static_cast<char>(0xCD);

// True when the caller has typed S or s; any other waiting key is taken and
// dropped. One key is read per call.
bool AbortRequested(DoorIo& io) {
  const std::optional<DoorKey> key = io.PollKey();
  return key && key->Upper() == 'S';
}

// `value` right-justified in `width` columns (a wider value whole).
void AppendRightJustified(std::string& out, long value, std::size_t width) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  const auto length = static_cast<std::size_t>(end - digits.data());
  if (length < width) out.append(width - length, ' ');
  out.append(digits.data(), length);
}

void ShowHeading(DoorIo& io) {
  io.WriteText(kBlack, kWhite, false, "Press '");
  io.WriteText(kBlack, kYellow, false, "S");
  io.WriteLine(kBlack, kWhite, false, "' to abort listing.");
  io.WriteLine(kBlack, kLightGreen, false, " #  Board Name                       New Msgs");
  io.WriteLine(kBlack, kLightMagenta, false, std::string(kRuleWidth, '-'));
}

}  // namespace

void ListNewMail(Session& session) {
  DoorIo& io = session.io;
  {
    // The listing is written at full speed: the caller gets it in a few
    // large pieces, and all of it before the wait for Enter.
    DoorIo::OutputBatch batch(io);
    io.ClearScreen();
    io.RedrawStatus();
    // The whole index in one read: the counts of all 200 boards come from it.
    const std::vector<MsgIdxRecord> index = session.message_base->ReadIndex();
    const std::array<int, kHudsonBoards> new_counts = CountNewPerBoard(index, session.last_read);
    const CallerAccess caller = session.Access();

    ShowHeading(io);
    long total = 0;
    std::string text;  // one piece of a line at a time, its room kept
    for (int board = 1; board <= kHudsonBoards; ++board) {
      if (AbortRequested(io)) return;
      const BoardEntry& entry = session.boards[board];
      if (!entry.Defined() || !session.user.Selected(board)) continue;
      if (!CheckBoardAccess(session.boards, board, caller).MayRead) continue;
      const int count = new_counts[static_cast<std::size_t>(board - 1)];
      text.clear();
      AppendRightJustified(text, board, 3);
      text += ' ';
      io.WriteText(kBlack, kLightCyan, false, text);
      text.assign(entry.name).append(5, ' ');
      io.WriteText(kBlack, kYellow, false, text);
      text.clear();
      AppendRightJustified(text, count, 5);
      io.WriteLine(kBlack, kWhite, false, text);
      total += count;
    }

    io.WriteLine(kBlack, kLightMagenta, false, std::string(kRuleWidth, kDoubleLine));
    io.WriteText(kBlack, kLightCyan, false, "    Total New Messages               ");
    io.WriteLine(kBlack, kYellow, false, fmt::format("{:>6}", total));
  }
  WaitForEnter(session);
}

}  // namespace ostrel
