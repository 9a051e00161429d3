#include "door/reply/post_reply.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "door/session/end_texts.hpp"
#include "door/session/pointer_tools.hpp"
#include "platform/dos_error.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

const char* TypeText(std::uint8_t type) {
  switch (type) {
    case kBoardEchomail: return " Echomail";
    case kBoardNetmail: return " NetMail";
    default: return " Local Mail";
  }
}

// `text` with blanks after it up to `width` characters, in `out`.
std::string_view Padded(std::string& out, std::string_view text, std::size_t width) {
  out.assign(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// Appends one line to the board's system log, in one write. The log is the
// board's: the door never creates it, so a missing log is a run-time error.
// It is opened at the packet's first line and stays open for the packet.
void AppendSystemLog(Session& session, std::string line) {
  UniqueFd& log = session.reply_packet.system_log;
  if (!log.Valid()) {
    const std::string host = session.paths.Resolve(session.system_log);
    log.Reset(::open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!log.Valid()) throw RunTimeError(ErrnoToDos(errno));
  }
  line += "\r\n";
  const ssize_t n = ::write(log.Get(), line.data(), line.size());
  if (n < 0) throw RunTimeError(ErrnoToDos(errno));
  if (static_cast<std::size_t>(n) != line.size()) throw RunTimeError(kIoDiskWrite);
}

void ShowPosted(Session& session, const MsgHdrRecord& header, const BoardRecord& board) {
  DoorIo& io = session.io;
  std::string text;  // one piece of a line at a time, its room kept
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("Posting message #{} to "),
                 header.MsgNum());
  io.WriteText(kBlack, kYellow, false, text);
  io.WriteText(kBlack, kWhite, false, board.Name());
  io.WriteText(kBlack, kLightMagenta, false, " - ");
  text.clear();
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("Board {}"), header.Board());
  io.WriteText(kBlack, kLightGreen, false, text);
  io.WriteLine(kBlack, kWhite, false, TypeText(session.boards[header.Board()].type));
  io.WriteText(kBlack, kYellow, false, Padded(text, header.WhoFromView(), 27));
  io.WriteText(kBlack, kLightCyan, false, Padded(text, header.WhoToView(), 27));
  io.WriteLine(kBlack, kLightGreen, false, header.SubjectView().substr(0, 25));
}

}  // namespace

PostingDecision DecidePosting(bool may_read, bool may_write, bool is_control,
                              std::uint8_t board_kind) {
  const bool read_only = board_kind == kBoardReadOnly;
  if (may_read && may_write && !is_control && !read_only) return PostingDecision::kPost;
  if (!may_read || (!may_write && !is_control) || read_only) return PostingDecision::kDeny;
  return PostingDecision::kNeither;
}

std::vector<MsgTxtRecord> ReplyTextRecords(const ReplyText& text) {
  // Filling records of 255 from the pieces in order and writing the rest as
  // the last record is the same as cutting the whole text every 255.
  return SplitText(text.Joined());
}

std::string ReplyLogLine(const DateTime& now, bool short_style, std::string_view board_name) {
  std::string line;
  if (short_style) {
    fmt::format_to(std::back_inserter(line), FMT_COMPILE("> {:02d}:{:02d}:{:02d}  Msg recv'd in {}"),
                   now.hour, now.minute, now.second, board_name);
  } else {
    fmt::format_to(std::back_inserter(line),
                   FMT_COMPILE("> {:02d}-{} {:02d}:{:02d}:{:02d} OSTREL Msg recv'd in {}"), now.day,
                   MonthAbbrev(now.month), now.hour, now.minute, now.second, board_name);
  }
  return line;
}

AppendResult PostReply(Session& session, const MsgHdrRecord& header, const ReplyText& text,
                       const BoardRecord& board) {
  const AppendResult result =
      session.message_base->AppendMessage(header, ReplyTextRecords(text));
  // Another program holding the base's lock for longer than its retries is
  // a lock violation; nothing of the reply was written.
  if (result.status == AppendStatus::kLockBusy) throw RunTimeError(kDosLockViolation);
  if (result.status != AppendStatus::kAppended) throw RunTimeError(kIoDiskWrite);

  // Everything the board needs is written before the caller is told: the
  // base's lock is never held while the caller's line is slow, and a caller
  // who hangs up during the lines below (which ends the call from inside
  // the output) leaves no message without its marks or its log line.
  MarkForMailProcessor(session, session.boards[header.Board()].type, result.header_record);
  AppendSystemLog(session, ReplyLogLine(session.clock.Now(), session.config_ra.ShortLogStyle(),
                                        board.Name()));
  MsgHdrRecord posted = header;
  posted.SetMsgNum(result.msg_num);
  ShowPosted(session, posted, board);
  return result;
}

void MarkForMailProcessor(Session& session, std::uint8_t board_type, std::int64_t header_record) {
  ExitInfo& exit_info = session.exit_info;
  MailKind kind;
  bool was_set = false;
  if (board_type == kBoardEchomail) {
    was_set = exit_info.EchomailEntered();
    exit_info.SetEchomailEntered(true);
    kind = MailKind::kEchomail;
  } else if (board_type == kBoardNetmail) {
    was_set = exit_info.NetmailEntered();
    exit_info.SetNetmailEntered(true);
    kind = MailKind::kNetmail;
  } else {
    return;
  }
  // The file is written when the flag is new, not again for every reply.
  if (!was_set) SaveExitInfo(session);
  session.message_base->AppendMailWord(kind, header_record);
}

}  // namespace ostrel
