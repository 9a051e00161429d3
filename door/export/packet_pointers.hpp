// The caller's last-read pointers around a packet download.
//
// A download passes the pointers through three states: saved (LASTREAD.BBS
// as it was, copied into SavedPointers of the caller's OSUSER.DAT record),
// advanced in memory by the message scan, and then either committed (the
// packet reached the caller) or put back (it did not). Messages marked
// received by the scan are unmarked again whenever the packet is
// abandoned; once a packet has been delivered its marks are kept for good.
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

// Copies the in-memory pointers into SavedPointers and writes the caller's
// door record.
void SavePacketPointers(Session& session);

// Copies SavedPointers back into the in-memory pointers and writes them to
// LASTREAD.BBS at the caller's user record.
void PutBackSavedPointers(Session& session);

// Sets the highest message read and the message read through (EXITINFO.BBS
// offsets 371 and 447) to `session.packet.highest_read`, writes EXITINFO.BBS
// back whole, then writes the in-memory pointers to LASTREAD.BBS.
void CommitPacketPointers(Session& session);

// The packet never reached the caller: pointers put back, received marks
// cleared, and the download no longer in progress.
void AbandonPacket(Session& session);

// The packet reached the caller: its received marks stay set, so they are
// no longer taken back by a later abandoned packet; the download is no
// longer in progress. The pointers are the caller's decision.
void PacketDelivered(Session& session);

}  // namespace ostrel
