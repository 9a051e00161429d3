// Questions answered from MSGIDX.BBS held in memory (MessageBase::ReadIndex),
// so that per-board counts never re-read the file once per board.
//
// The index is in ascending number order because new messages are appended
// at its end; the counts below walk it backwards and so see a board's newest
// messages first. Entries whose board is outside 1..200 are passed over.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/msg_records.hpp"

namespace ostrel {

// New messages of `board` for the caller: walking backwards from the last
// entry, each entry of the board counts while its number (signed) is greater
// than the board's pointer; the first entry of the board that is not (a
// deleted entry included) ends the walk.
[[nodiscard]] int CountNewOnBoard(std::span<const MsgIdxRecord> index, int board,
                                  const LastReadRecord& last_read);

// The same count for every board in one walk; element b - 1 is board b.
[[nodiscard]] std::array<int, kHudsonBoards> CountNewPerBoard(std::span<const MsgIdxRecord> index,
                                                              const LastReadRecord& last_read);

// The number of the last entry of `board` in the index, 0 when it has none.
[[nodiscard]] std::int16_t LastMsgNumOnBoard(std::span<const MsgIdxRecord> index, int board);

}  // namespace ostrel
