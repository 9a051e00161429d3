// Saving, putting back and committing the pointers of a packet download.
#include "door/export/packet_pointers.hpp"

#include <array>

#include "door/export/message_export.hpp"
#include "door/session/options.hpp"
#include "door/session/pointer_tools.hpp"

namespace ostrel {

// Slot board-1 holds board's pointer, for every board from 1 to kMaxBoards. This must run before
// the scan advances the in-memory pointers, or a later PutBackSavedPointers restores the advanced
// values.
void SavePacketPointers(Session& session) {
  std::array<std::uint16_t, kMaxBoards> pointers{};
  for (int board = 1; board <= kMaxBoards; ++board) {
    pointers[static_cast<std::size_t>(board - 1)] = session.last_read.LastRead(board);
  }
  session.user.SetSavedPointers(pointers);
  SaveCallerRecord(session);
}

void PutBackSavedPointers(Session& session) {
  const auto saved = session.user.SavedPointers();
  for (int board = 1; board <= kMaxBoards; ++board) {
    session.last_read.SetLastRead(board, saved[static_cast<std::size_t>(board - 1)]);
  }
  // The restored values go to LASTREAD.BBS as well as to memory, so no pointer the scan advanced
  // is kept on disk.
  session.message_base->WriteLastRead(session.exit_info.UserRecord(), session.last_read);
}

void CommitPacketPointers(Session& session) {
  session.exit_info.SetHighMsgRead(session.packet.highest_read);
  session.exit_info.SetReadThroughMsg(session.packet.highest_read);
  SaveExitInfo(session);
  session.message_base->WriteLastRead(session.exit_info.UserRecord(), session.last_read);
}

void AbandonPacket(Session& session) {
  PutBackSavedPointers(session);
  ClearReceivedMarks(session);
  session.packet.download_in_progress = false;
}

void PacketDelivered(Session& session) {
  // Emptying the list means a later abandoned packet no longer takes these marks back. The
  // pointers are left untouched.
  session.received_marks.clear();
  session.packet.download_in_progress = false;
}

}  // namespace ostrel
