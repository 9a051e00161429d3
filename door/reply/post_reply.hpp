// Posting one reply: its text records and header appended to the Hudson
// message base (numbered and written under the base's lock), the two lines
// the caller sees, the board's log line, and the marks that tell the board's
// mail processor about new echomail and netmail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/reply/reply_text.hpp"
#include "door/session/session.hpp"
#include "formats/board.hpp"
#include "formats/message_base.hpp"
#include "formats/msg_records.hpp"
#include "platform/clock.hpp"

namespace ostrel {

// The text records of a reply: its pieces one after another, cut into
// records of 255 characters; the last record holds the rest (always at
// least one record, perhaps empty).
[[nodiscard]] std::vector<MsgTxtRecord> ReplyTextRecords(const ReplyText& text);

// The system log line of a posted reply: short style
// "> hh:mm:ss  Msg recv'd in <board>", long style
// "> dd-Mon hh:mm:ss OSTREL Msg recv'd in <board>".
[[nodiscard]] std::string ReplyLogLine(const DateTime& now, bool short_style,
                                       std::string_view board_name);

// What becomes of a reply once its header is built.
enum class PostingDecision {
  kPost,     // posted, counted as a normal message
  kDeny,     // refused for access or a read-only board, counted as denied
  kNeither,  // a control message the caller may read: counted only as such
};

// Posted when the caller may read and write the board, the reply is no
// control message and the board is not read-only. Denied when the caller
// may not read it, may not write it (unless it is a control message), or
// the board is read-only.
[[nodiscard]] PostingDecision DecidePosting(bool may_read, bool may_write, bool is_control,
                                            std::uint8_t board_kind);

// Appends the reply to the message base, marks it for the mail processor,
// writes the log line and then shows "Posting message #..." with its
// sender, addressee and subject (or, with the packet state's `hold_lines`,
// keeps those lines for ShowPostedReplies). `board` is the board's record as read for
// the header; header.Board() is a board of the session's table; `now` is
// the time the reply was taken, which the header and the log line show. A
// base that has no message number left is a run-time error, as a failed
// write is and a base lock held elsewhere for longer than its retries
// (nothing written).
AppendResult PostReply(Session& session, const MsgHdrRecord& header, const ReplyText& text,
                       const BoardRecord& board, const DateTime& now);

// Shows the lines of the replies posted while `hold_lines` was set, in
// order, and forgets them.
void ShowPostedReplies(Session& session);

// After a post into an echomail or netmail board: the entered flag in
// EXITINFO.BBS and the header's record number in ECHOMAIL.BBS or
// NETMAIL.BBS. Nothing for a local board.
void MarkForMailProcessor(Session& session, std::uint8_t board_type, std::int64_t header_record);

}  // namespace ostrel
