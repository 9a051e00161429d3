// The message header of a posted reply, and the end of its text: the
// echomail origin line with the board's network address.
//
// Works on plain values (the reply's header block, the board's record, the
// board's CONFIG.RA), so that it can be run without a terminal or files.
#pragma once

#include <string>
#include <string_view>

#include "door/reply/reply_text.hpp"
#include "formats/board.hpp"
#include "formats/config_ra.hpp"
#include "formats/msg_records.hpp"
#include "formats/qwk_header.hpp"
#include "platform/clock.hpp"

namespace ostrel {

// What a reply's header is built from besides the reply itself.
struct ReplyHeaderContext {
  const BoardRecord& board;        // the board's record as MESSAGES.RA holds it now
  std::uint8_t board_type = 0;     // type and kind as the board table keeps them
  std::uint8_t board_kind = 0;
  const ConfigRa& config_ra;
  std::string_view caller_name;    // the caller's full name as the door kit reports it
  std::string_view caller_alias;   // the caller's alias from the drop file
  DateTime now;
};

// "(zone:net/node)" or "(zone:net/node.point)" when the point is not 0.
[[nodiscard]] std::string NetAddressText(const NetAddress& address);

// A name or subject of a reply header as the message base stores it:
// trailing blanks and control characters removed.
[[nodiscard]] std::string TrimmedField(std::string_view field);
// The same, put in proper case.
[[nodiscard]] std::string HeaderName(std::string_view field);

// Drops trailing pieces that are empty or only blanks (piece 1 always
// stays, perhaps empty) and the trailing blanks of the last piece.
void DropTrailingBlankPieces(ReplyText& text);

// The destination of a netmail reply whose first line is "NET> zone:net/node"
// (case ignored). `destination` holds the last one of this run: a line
// without a zone keeps its zone; a net or node that is not a number reads 0.
// Returns false when the text starts with no such line.
bool ReadNetmailDestination(const ReplyText& text, NetAddress& destination);

// Completes the text (trailing blank pieces, the origin line of an echomail
// board) and builds the header. MsgNum, StartBlock and NumBlocks are left
// for the append. `netmail_destination` carries the destination from one
// netmail reply to the next.
[[nodiscard]] MsgHdrRecord BuildReplyHeader(const QwkHeader& reply, ReplyText& text,
                                            const ReplyHeaderContext& context,
                                            NetAddress& netmail_destination);

}  // namespace ostrel
