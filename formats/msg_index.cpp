// Per-board counts over MSGIDX.BBS held in memory.
#include "formats/msg_index.hpp"

namespace ostrel {

int CountNewOnBoard(std::span<const MsgIdxRecord> index, int board,
                    const LastReadRecord& last_read) {
  if (!IsHudsonBoard(board)) return 0;
  int count = 0;
  // The i-- > 0 form walks from the last entry down to 0 without wrapping the unsigned index. The
  // board's first entry that is not new ends the count.
  for (std::size_t i = index.size(); i-- > 0;) {
    if (index[i].Board() != board) continue;
    if (!IsNewMessage(index[i], last_read)) break;
    ++count;
  }
  return count;
}

std::array<int, kHudsonBoards> CountNewPerBoard(std::span<const MsgIdxRecord> index,
                                                const LastReadRecord& last_read) {
  std::array<int, kHudsonBoards> counts{};
  // ended marks the boards whose walk has stopped, so one pass gives each board the count
  // CountNewOnBoard would.
  std::array<bool, kHudsonBoards> ended{};
  for (std::size_t i = index.size(); i-- > 0;) {
    const int board = index[i].Board();
    if (!IsHudsonBoard(board) || ended[board - 1]) continue;
    if (IsNewMessage(index[i], last_read)) {
      ++counts[board - 1];
    } else {
      ended[board - 1] = true;
    }
  }
  return counts;
}

std::int16_t LastMsgNumOnBoard(std::span<const MsgIdxRecord> index, int board) {
  for (std::size_t i = index.size(); i-- > 0;) {
    // A board outside 1..200 never matches and gives 0. A deleted last entry returns its negative
    // number.
    if (index[i].Board() == board && IsHudsonBoard(board)) return index[i].MsgNum();
  }
  return 0;
}

}  // namespace ostrel
