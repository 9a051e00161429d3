#include "door/reply/take_reply.hpp"

#include <string>

#include "door/reply/control_message.hpp"
#include "door/reply/post_reply.hpp"
#include "door/reply/reply_header.hpp"
#include "door/reply/reply_text.hpp"
#include "formats/board_files.hpp"
#include "platform/dos_error.hpp"

namespace ostrel {

namespace {

// The board's record as MESSAGES.RA holds it at the start of this packet:
// read once per packet, so a board renamed or removed during the call is
// seen by the next packet. A failure is a run-time error.
const BoardRecord& ReadBoardNow(Session& session, int board) {
  ReplyPacketState& state = session.reply_packet;
  if (auto found = state.board_records.find(board); found != state.board_records.end()) {
    return found->second;
  }
  if (state.messages_ra_host.empty()) {
    std::string host;
    if (std::uint16_t err =
            FindBoardFile(session.paths, session.config.RaSystemPath(), kMessagesRaName, host);
        err != 0) {
      throw RunTimeError(err);
    }
    state.messages_ra_host = std::move(host);
  }
  BoardRecord record;
  if (std::uint16_t err = ReadBoardRecord(state.messages_ra_host, board, record); err != 0) {
    throw RunTimeError(err);
  }
  return state.board_records.emplace(board, record).first->second;
}

}  // namespace

void TakeReply(Session& session, const QwkHeader& header, std::span<const std::uint8_t> text,
               ReplyCounts& counts) {
  const int board = header.ConfNumber();
  // A conference the board does not have (0, above 200, or no name) takes
  // nothing: no message, no change of the caller's selection.
  if (!IsBoardNumber(board) || !session.boards[board].Defined()) {
    ++counts.denied;
    return;
  }
  const BoardAccessResult access = CheckBoardAccess(session.boards, board, session.Access());
  const bool is_control = TestControlMessage(session, header);
  if (is_control) ++counts.control;

  ReplyText& reply_text = session.reply_packet.text;
  ReadReplyText(text, ReplyTextOptionsFor(session.config, board), reply_text);
  const BoardRecord& record = ReadBoardNow(session, board);
  // The board may have been removed since the call began.
  if (record.NameView().empty()) {
    ++counts.denied;
    return;
  }
  const BoardEntry& entry = session.boards[board];
  const std::string alias = session.exit_info.CallerAlias();
  const ReplyHeaderContext context{.board = record,
                                   .board_type = entry.type,
                                   .board_kind = entry.kind,
                                   .config_ra = session.config_ra,
                                   .caller_name = session.io.Caller().full_name,
                                   .caller_alias = alias,
                                   .now = session.clock.Now()};
  const MsgHdrRecord message =
      BuildReplyHeader(header, reply_text, context, session.netmail_destination);

  switch (DecidePosting(access.MayRead, access.MayWrite, is_control, entry.kind)) {
    case PostingDecision::kPost:
      (void)PostReply(session, message, reply_text, record, context.now);
      ++counts.normal;
      break;
    case PostingDecision::kDeny:
      ++counts.denied;
      break;
    case PostingDecision::kNeither:
      break;
  }
}

}  // namespace ostrel
