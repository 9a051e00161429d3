// The message scan of a download: MSGIDX.BBS is walked once, front to back;
// each new message of a selected board that the caller's settings ask for
// is converted into QWK form and written to MESSAGES.DAT in the work
// directory, with its entry in the conference's nnn.NDX and, when it is
// addressed to the caller, in PERSONAL.NDX.
//
// What the scan changes outside the work directory: messages addressed to
// the caller are marked received in MSGHDR.BBS (each mark is kept in
// `Session::received_marks` so that it can be taken back), and the
// caller's `LastQwkDate` in the in-memory door record. The last-read
// pointers are advanced in memory only; the download decides whether they
// reach LASTREAD.BBS.
#pragma once

#include <cstdint>

#include "door/session/session.hpp"

namespace ostrel {

struct MessageScanResult {
  bool aborted = false;          // the caller typed S; the work directory is empty again
  int exported = 0;              // messages written to MESSAGES.DAT
  bool too_many = false;         // the packet limit refused a message
  std::uint16_t last_exported = 0;  // MsgNum of the last message taken, 0 = none
};

// Runs the scan into `session.work_dir` (which exists). An abort drops the
// pointer advances of this scan (LASTREAD.BBS is read again), clears the
// received marks and deletes the files of the work directory. Message base
// and packet file failures are run-time errors.
[[nodiscard]] MessageScanResult RunMessageScan(Session& session);

// Takes back every received mark in `session.received_marks` (headers that
// no longer carry the marked number are left alone) and empties the list.
void ClearReceivedMarks(Session& session);

}  // namespace ostrel
