// The message scan and the export of one message.
#include "door/export/message_export.hpp"

#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "door/export/qwk_text.hpp"
#include "door/session/session_end.hpp"
#include "formats/ndx.hpp"
#include "formats/qwk_header.hpp"
#include "formats/qwk_producer.hpp"
#include "platform/ascii_case.hpp"
#include "platform/record_file.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// MESSAGES.DAT goes out through a buffer of this size.
constexpr std::size_t kOutputBuffer = 12 * 1024;
constexpr std::size_t kNdxRecordSize = 5;

int Digits(int n) { return static_cast<int>(fmt::format("{}", n).size()); }

std::string TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// "Exporting Messages" and the running count, updated at every fifth
// message with backspaces over the number shown before.
class ProgressDisplay {
 public:
  explicit ProgressDisplay(DoorIo& io) : io_(io) {}

  void Update(int count) {
    if (count == 1) io_.WriteText(kBlack, kLightRed, false, "Exporting Messages ");
    if (count % 5 != 0) return;
    const int shown_before = count - 5;
    std::string text(shown_before > 0 ? static_cast<std::size_t>(Digits(shown_before)) : 0, '\b');
    text += fmt::format("{}", count);
    io_.WriteText(kBlack, kWhite, false, text);
  }

  void Finish(int count) {
    if (count <= 0 || count % 5 == 0) return;
    const int shown = count - count % 5;
    std::string text(shown > 0 ? static_cast<std::size_t>(Digits(shown)) : 0, '\b');
    text += fmt::format("{}", count);
    io_.WriteLine(kBlack, kLightCyan, false, text);
  }

 private:
  DoorIo& io_;
};

// MESSAGES.DAT written through the output buffer.
class MessagesFile {
 public:
  explicit MessagesFile(const std::string& host_path) {
    file_.Open(host_path, kQwkBlockSize, OpenMode::kCreate);
    buffer_.reserve(kOutputBuffer);
  }
  void Write(const QwkBlock& block) {
    if (buffer_.size() + block.size() > kOutputBuffer) Flush();
    buffer_.insert(buffer_.end(), block.begin(), block.end());
  }
  void Close() {
    Flush();
    file_.Close();
  }

 private:
  void Flush() {
    if (buffer_.empty()) return;
    file_.Write(buffer_);
    buffer_.clear();
  }
  RecordFile file_;
  std::vector<std::uint8_t> buffer_;
};

class MessageScan {
 public:
  explicit MessageScan(Session& session)
      : session_(session),
        io_(session.io),
        work_host_(session.paths.Resolve(session.work_dir + "\\")),
        progress_(session.io) {}

  MessageScanResult Run();

 private:
  enum class Taken { kWritten, kRefused };

  [[nodiscard]] bool AbortKeyTyped();
  [[nodiscard]] bool Wanted(const MsgHdrRecord& header, int board) const;
  Taken Export(const MsgHdrRecord& header, int board);
  void AppendConferenceIndex(int board, const NdxRecord& record);
  void MarkReceived(const MsgHdrRecord& header, std::int64_t position);
  void CloseFiles();

  Session& session_;
  DoorIo& io_;
  std::string work_host_;
  ProgressDisplay progress_;
  MessageScanResult result_;
  std::array<int, kHudsonBoards + 1> conf_counts_{};
  std::uint32_t block_counter_ = 0;
  std::optional<MessagesFile> messages_;
  RecordFile personal_;
  RecordFile conf_index_;
  int conf_index_board_ = 0;
  std::optional<MessageReader> reader_;
};

bool MessageScan::AbortKeyTyped() {
  const std::optional<DoorKey> key = io_.PollKey();
  return key && key->Upper() == 'S';
}

bool MessageScan::Wanted(const MsgHdrRecord& header, int board) const {
  const DoorUser& user = session_.user;
  if (NamesCaller(header.WhoFrom(), session_.caller_name, session_.caller_alias)) {
    return user.OwnMail(board);
  }
  if (user.PersonalOnly(board)) return false;
  if (user.AllMail(board)) {
    if (!header.HasAttr(AttrPrivate)) return true;
    return session_.Access().security_level >= session_.boards[board].sysop_security;
  }
  return UpperCase(TrimBlanks(header.WhoTo())) == "ALL";
}

MessageScan::Taken MessageScan::Export(const MsgHdrRecord& header, int board) {
  const auto board_index = static_cast<std::size_t>(board);
  if (result_.exported >= session_.msg_limit) {
    result_.too_many = true;
    return Taken::kRefused;
  }
  if (conf_counts_[board_index] > session_.conf_msg_limit) return Taken::kRefused;

  // A message's text runs over the low byte of NumBlocks records.
  MsgHdrRecord text_run = header;
  text_run.SetNumBlocks(header.NumBlocks() & 0xFF);
  const std::vector<QwkBlock> text = ConvertMessageText(reader_->ReadTextRecords(text_run));
  const auto block_count = static_cast<std::uint32_t>(text.size() + 1);

  QwkHeaderFields fields;
  fields.is_private = header.HasAttr(AttrPrivate);
  fields.msg_number = static_cast<std::uint16_t>(header.MsgNum());
  fields.reply_to = header.ReplyTo();
  fields.conference = static_cast<std::uint8_t>(board);
  fields.time = header.PostTime();
  fields.date = header.PostDate();
  fields.to = header.WhoTo();
  fields.from = header.WhoFrom();
  fields.subject = header.Subject();
  fields.block_count = block_count;
  const QwkHeader qwk = QwkHeader::Compose(fields);

  ++result_.exported;
  ++conf_counts_[board_index];
  progress_.Update(result_.exported);

  messages_->Write(qwk.bytes);
  for (const QwkBlock& block : text) messages_->Write(block);
  block_counter_ += block_count;
  result_.last_exported = static_cast<std::uint16_t>(header.MsgNum());

  // Block 1 is the producer block, so the header's block number is one
  // more than the blocks written before it, plus one.
  const NdxRecord ndx =
      NdxRecord::Make(block_counter_ - block_count + 2, static_cast<std::uint8_t>(board));
  AppendConferenceIndex(board, ndx);
  if (AddressedToCaller(qwk.To(), session_.caller_name, session_.caller_alias)) {
    personal_.Write(ndx.bytes);
  }
  session_.last_read.SetLastRead(board, static_cast<std::uint16_t>(header.MsgNum()));
  return Taken::kWritten;
}

// One conference index file is open at a time; a board met again after
// another one has its file reopened and appended to.
void MessageScan::AppendConferenceIndex(int board, const NdxRecord& record) {
  if (conf_index_board_ != board) {
    if (conf_index_.IsOpen()) conf_index_.Close();
    const std::string name = fmt::format("{:03}.NDX", board);
    const std::optional<std::string> existing = FindEntryNoCase(work_host_, name);
    if (existing) {
      conf_index_.Open(work_host_ + *existing, kNdxRecordSize, OpenMode::kReadWrite);
      conf_index_.Seek(conf_index_.RecordCount());
    } else {
      conf_index_.Open(work_host_ + name, kNdxRecordSize, OpenMode::kCreate);
    }
    conf_index_board_ = board;
  }
  conf_index_.Write(record.bytes);
}

void MessageScan::MarkReceived(const MsgHdrRecord& header, std::int64_t position) {
  session_.message_base->SetReceived(position, true, header.MsgNum());
  session_.received_marks.push_back(ReceivedMark{header.MsgNum(), position});
}

void MessageScan::CloseFiles() {
  if (conf_index_.IsOpen()) conf_index_.Close();
  reader_.reset();
  if (messages_) {
    messages_->Close();
    messages_.reset();
  }
  if (personal_.IsOpen()) personal_.Close();
}

MessageScanResult MessageScan::Run() {
  io_.WriteText(kBlack, kLightCyan, false, "Preparing your mail packet - ");
  io_.WriteText(kBlack, kWhite, false, "Press '");
  io_.WriteText(kBlack, kYellow, false, "S");
  io_.WriteLine(kBlack, kWhite, false, "' to abort processing.");
  io_.WriteLine(kBlack, kLightMagenta, true, "Please Wait");

  session_.user.SetLastQwkDate(session_.clock.Today());

  personal_.Open(work_host_ + "PERSONAL.NDX", kNdxRecordSize, OpenMode::kCreate);
  messages_.emplace(work_host_ + "MESSAGES.DAT");
  messages_->Write(ProducerBlock(session_.user.NetStatus()));

  const MessageBase& base = *session_.message_base;
  const std::vector<MsgIdxRecord> index = base.ReadIndex();
  reader_.emplace(base.OpenReader());
  session_.last_read = base.ReadLastRead(session_.exit_info.UserRecord());

  for (std::size_t i = 0; i < index.size() && !result_.too_many; ++i) {
    if (AbortKeyTyped()) {
      session_.last_read = base.ReadLastRead(session_.exit_info.UserRecord());
      CloseFiles();
      ClearReceivedMarks(session_);
      RemoveWorkDir(session_, false);
      result_.aborted = true;
      return result_;
    }
    const MsgIdxRecord& entry = index[i];
    if (!IsNewMessage(entry, session_.last_read)) continue;
    const int board = entry.Board();
    if (!session_.user.Selected(board)) continue;
    const auto position = static_cast<std::int64_t>(i);
    const MsgHdrRecord header = reader_->ReadHeader(position);

    if (NamesCaller(header.WhoTo(), session_.caller_name, session_.caller_alias)) {
      if (Export(header, board) == Taken::kWritten) MarkReceived(header, position);
    } else if (Wanted(header, board)) {
      (void)Export(header, board);
    }
  }

  CloseFiles();
  const std::string personal_path = work_host_ + "PERSONAL.NDX";
  std::string personal_bytes;
  if (ReadWholeFile(personal_path, personal_bytes) == 0 && personal_bytes.empty()) {
    ::unlink(personal_path.c_str());
  }

  progress_.Finish(result_.exported);
  io_.NewLine();
  io_.WriteText(kBlack, kLightCyan, false, fmt::format("{}", result_.exported));
  io_.WriteLine(kBlack, kWhite, false, " messages were processed.");
  if (result_.too_many) {
    io_.WriteLine(kBlack, kYellow, false,
                  "There were too many new messages to process this run. Get the rest next time!");
  }
  return result_;
}

}  // namespace

MessageScanResult RunMessageScan(Session& session) {
  MessageScan scan(session);
  return scan.Run();
}

void ClearReceivedMarks(Session& session) {
  for (const ReceivedMark& mark : session.received_marks) {
    session.message_base->SetReceived(mark.position, false, mark.msg_num);
  }
  session.received_marks.clear();
}

}  // namespace ostrel
