#include "door/reply/post_reply.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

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

// A number of a date or time, at least two digits.
void AppendTwoDigits(std::string& out, int value) {
  if (value < 0 || value > 99) {
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:02d}"), value);
    return;
  }
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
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

void ShowPosted(Session& session, const MsgHdrRecord& header, std::int16_t msg_num,
                std::string_view board_name) {
  DoorIo& io = session.io;
  std::string text;  // one piece of a line at a time, its room kept
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("Posting message #{} to "), msg_num);
  io.WriteText(kBlack, kYellow, false, text);
  io.WriteText(kBlack, kWhite, false, board_name);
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
  // the last record is the same as cutting the whole text every 255. The
  // pieces are copied straight into the records, whose unused bytes stay 0.
  constexpr std::size_t kCapacity = MsgTxtRecord::kCapacity;
  std::size_t total = 0;
  for (int n = 1; n <= text.count; ++n) total += text.Piece(n).size();
  std::vector<MsgTxtRecord> records(std::max<std::size_t>(1, (total + kCapacity - 1) / kCapacity));
  std::size_t at = 0;  // characters placed so far
  for (int n = 1; n <= text.count; ++n) {
    std::string_view piece = text.Piece(n);
    while (!piece.empty()) {
      MsgTxtRecord& record = records[at / kCapacity];
      const std::size_t used = at % kCapacity;
      const std::size_t take = std::min(piece.size(), kCapacity - used);
      std::copy_n(piece.data(), take, reinterpret_cast<char*>(record.bytes.data()) + 1 + used);
      record.bytes[0] = static_cast<std::uint8_t>(used + take);
      piece.remove_prefix(take);
      at += take;
    }
  }
  return records;
}

std::string ReplyLogLine(const DateTime& now, bool short_style, std::string_view board_name) {
  std::string line;
  line.reserve(40 + board_name.size());  // the line end is added to it
  line += "> ";
  if (!short_style) {
    AppendTwoDigits(line, now.day);
    line += '-';
    line += MonthAbbrev(now.month);
    line += ' ';
  }
  AppendTwoDigits(line, now.hour);
  line += ':';
  AppendTwoDigits(line, now.minute);
  line += ':';
  AppendTwoDigits(line, now.second);
  line += short_style ? "  Msg recv'd in " : " OSTREL Msg recv'd in ";
  line += board_name;
  return line;
}

AppendResult PostReply(Session& session, const MsgHdrRecord& header, const ReplyText& text,
                       const BoardRecord& board, const DateTime& now) {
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
  AppendSystemLog(session,
                  ReplyLogLine(now, session.config_ra.ShortLogStyle(), board.NameView()));
  ReplyPacketState& state = session.reply_packet;
  if (state.hold_lines) {
    state.unshown.push_back(PostedReply{header, result.msg_num, std::string(board.NameView())});
  } else {
    ShowPosted(session, header, result.msg_num, board.NameView());
  }
  return result;
}

void ShowPostedReplies(Session& session) {
  std::vector<PostedReply>& unshown = session.reply_packet.unshown;
  // Taken out first: a hang-up during the lines ends the call from inside
  // the output, and nothing must be shown twice.
  const std::vector<PostedReply> posted = std::exchange(unshown, {});
  for (const PostedReply& reply : posted) {
    ShowPosted(session, reply.header, reply.msg_num, reply.board_name);
  }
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
