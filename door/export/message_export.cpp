// The message scan and the export of one message.
#include "door/export/message_export.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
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

// MESSAGES.DAT goes out through a buffer of this size (the 12 KB a DOS
// program could spare would cost five times the writes).
constexpr std::size_t kOutputBuffer = 64 * 1024;
// An index file's records are kept until this many bytes have gathered
// (or the scan ends), then appended in one write.
constexpr std::size_t kIndexBuffer = 4096;
// Received marks are written in batches of this many (and at the end).
constexpr std::size_t kMarksPerBatch = 2048;
constexpr std::size_t kNdxRecordSize = 5;

// `n` in decimal.
std::string Decimal(int n) {
  std::array<char, 12> digits{};
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  return std::string(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

int Digits(int n) { return static_cast<int>(Decimal(n).size()); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Without blanks and tabs at either end (a loop: the library's search for
// one of a set of characters calls memchr for every character).
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// "ALL" in any case.
bool IsAll(std::string_view name) {
  return name.size() == 3 && AsciiUpper(name[0]) == 'A' && AsciiUpper(name[1]) == 'L' &&
         AsciiUpper(name[2]) == 'L';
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
    text += Decimal(count);
    io_.WriteText(kBlack, kWhite, false, text);
  }

  void Finish(int count) {
    if (count <= 0 || count % 5 == 0) return;
    const int shown = count - count % 5;
    std::string text(shown > 0 ? static_cast<std::size_t>(Digits(shown)) : 0, '\b');
    text += Decimal(count);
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
  void Write(std::span<const std::uint8_t> bytes) {
    if (buffer_.size() + bytes.size() > kOutputBuffer) Flush();
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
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

// The conference index files nnn.NDX. Each board's records gather in memory
// and are appended to its file in one write, opening it and closing it
// again, so that at most one of them is open at a time. A file that was in
// the work directory when the scan began (in any case) is appended to;
// otherwise the board's first write creates it.
class ConferenceIndexes {
 public:
  explicit ConferenceIndexes(std::string work_host) : work_host_(std::move(work_host)) {
    // The directory is read once: the scan itself adds only these files.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(work_host_, error)) {
      const std::string name = entry.path().filename().string();
      if (name.size() != 7) continue;
      const std::string upper = UpperCase(name);
      const int board = std::atoi(upper.c_str());
      if (upper == fmt::format("{:03}.NDX", board) && board >= 1 && board <= kHudsonBoards) {
        names_[static_cast<std::size_t>(board)] = name;
      }
    }
  }

  void Add(int board, const NdxRecord& record) {
    std::string& pending = pending_[static_cast<std::size_t>(board)];
    pending.append(record.bytes.begin(), record.bytes.end());
    if (pending.size() >= kIndexBuffer) WriteOut(board);
  }

  // Forgets what has not been written (an abort).
  void Discard() {
    for (std::string& pending : pending_) pending.clear();
  }

  // Writes what every board has gathered.
  void Close() {
    for (int board = 1; board <= kHudsonBoards; ++board) WriteOut(board);
  }

 private:
  void WriteOut(int board) {
    const auto b = static_cast<std::size_t>(board);
    std::string& pending = pending_[b];
    if (pending.empty()) return;
    RecordFile file;
    std::string& name = names_[b];
    if (name.empty()) {
      name = fmt::format("{:03}.NDX", board);
      file.Open(work_host_ + name, kNdxRecordSize, OpenMode::kCreate);
    } else {
      file.Open(work_host_ + name, kNdxRecordSize, OpenMode::kReadWrite);
      file.Seek(file.RecordCount());
    }
    file.Write(std::span(reinterpret_cast<const std::uint8_t*>(pending.data()), pending.size()));
    file.Close();
    pending.clear();
  }

  std::string work_host_;
  std::array<std::string, kHudsonBoards + 1> pending_;
  std::array<std::string, kHudsonBoards + 1> names_;  // the file's name once it exists
};

class MessageScan {
 public:
  explicit MessageScan(Session& session)
      : session_(session),
        io_(session.io),
        work_host_(session.paths.Resolve(session.work_dir + "\\")),
        progress_(session.io),
        conf_indexes_(work_host_) {}

  MessageScanResult Run();

 private:
  enum class Taken { kWritten, kRefused };

  [[nodiscard]] bool AbortKeyTyped();
  [[nodiscard]] bool Wanted(const MsgHdrRecord& header, int board) const;
  Taken Export(const MsgHdrRecord& header, int board);
  void AddPersonal(const NdxRecord& record);
  void MarkReceived(const MsgHdrRecord& header, std::int64_t position);
  void WriteMarks();
  // Closes the scan's files; `keep` false (an abort) drops what has not
  // been written yet.
  void CloseFiles(bool keep);

  Session& session_;
  DoorIo& io_;
  std::string work_host_;
  ProgressDisplay progress_;
  MessageScanResult result_;
  std::array<int, kHudsonBoards + 1> conf_counts_{};
  std::uint32_t block_counter_ = 0;
  std::optional<MessagesFile> messages_;
  RecordFile personal_;
  std::string personal_pending_;
  std::int64_t personal_records_ = 0;
  ConferenceIndexes conf_indexes_;
  std::optional<MessageReader> reader_;
  // Marks taken but not yet written into MSGHDR.BBS.
  std::vector<MessageBase::HeaderMark> pending_marks_;
  // Reused for every message: its text blocks and its header fields.
  std::string text_blocks_;
  QwkHeaderFields fields_;
};

bool MessageScan::AbortKeyTyped() {
  const std::optional<DoorKey> key = io_.PollKey();
  return key && key->Upper() == 'S';
}

bool MessageScan::Wanted(const MsgHdrRecord& header, int board) const {
  const DoorUser& user = session_.user;
  if (NamesCaller(header.WhoFromView(), session_.caller_name, session_.caller_alias)) {
    return user.OwnMail(board);
  }
  if (user.PersonalOnly(board)) return false;
  if (user.AllMail(board)) {
    if (!header.HasAttr(AttrPrivate)) return true;
    return session_.Access().security_level >= session_.boards[board].sysop_security;
  }
  return IsAll(TrimBlanks(header.WhoToView()));
}

MessageScan::Taken MessageScan::Export(const MsgHdrRecord& header, int board) {
  const auto board_index = static_cast<std::size_t>(board);
  if (result_.exported >= session_.msg_limit) {
    result_.too_many = true;
    return Taken::kRefused;
  }
  if (conf_counts_[board_index] > session_.conf_msg_limit) return Taken::kRefused;

  // A message's text runs over the low byte of NumBlocks records.
  ConvertMessageTextInto(
      reader_->TextRecords(header.StartBlock(), static_cast<std::uint16_t>(header.NumBlocks() & 0xFF)),
      text_blocks_);
  const auto block_count = static_cast<std::uint32_t>(text_blocks_.size() / kQwkBlockSize + 1);

  fields_.is_private = header.HasAttr(AttrPrivate);
  fields_.msg_number = static_cast<std::uint16_t>(header.MsgNum());
  fields_.reply_to = header.ReplyTo();
  fields_.conference = static_cast<std::uint8_t>(board);
  fields_.time.assign(header.PostTimeView());
  fields_.date.assign(header.PostDateView());
  fields_.to.assign(header.WhoToView());
  fields_.from.assign(header.WhoFromView());
  fields_.subject.assign(header.SubjectView());
  fields_.block_count = block_count;
  const QwkHeader qwk = QwkHeader::Compose(fields_);

  ++result_.exported;
  ++conf_counts_[board_index];
  progress_.Update(result_.exported);

  messages_->Write(qwk.bytes);
  messages_->Write(std::span(reinterpret_cast<const std::uint8_t*>(text_blocks_.data()),
                             text_blocks_.size()));
  block_counter_ += block_count;
  result_.last_exported = static_cast<std::uint16_t>(header.MsgNum());

  // Block 1 is the producer block, so the header's block number is one
  // more than the blocks written before it, plus one.
  const NdxRecord ndx =
      NdxRecord::Make(block_counter_ - block_count + 2, static_cast<std::uint8_t>(board));
  conf_indexes_.Add(board, ndx);
  const std::string_view qwk_to(reinterpret_cast<const char*>(qwk.bytes.data()) +
                                    QwkHeader::kToOffset,
                                QwkHeader::kNameSize);
  if (AddressedToCaller(qwk_to, session_.caller_name, session_.caller_alias)) AddPersonal(ndx);
  session_.last_read.SetLastRead(board, static_cast<std::uint16_t>(header.MsgNum()));
  return Taken::kWritten;
}

void MessageScan::AddPersonal(const NdxRecord& record) {
  personal_pending_.append(record.bytes.begin(), record.bytes.end());
  ++personal_records_;
  if (personal_pending_.size() < kIndexBuffer) return;
  personal_.Write(std::span(reinterpret_cast<const std::uint8_t*>(personal_pending_.data()),
                            personal_pending_.size()));
  personal_pending_.clear();
}

// The mark waits with others of the scan; they are written together (one
// lock, a few writes), and each is listed in the session's marks once it
// has been written.
void MessageScan::MarkReceived(const MsgHdrRecord& header, std::int64_t position) {
  pending_marks_.push_back(MessageBase::HeaderMark{position, header.MsgNum()});
  if (pending_marks_.size() >= kMarksPerBatch) WriteMarks();
}

void MessageScan::WriteMarks() {
  if (pending_marks_.empty()) return;
  (void)session_.message_base->SetReceivedMany(pending_marks_, true);
  for (const MessageBase::HeaderMark& mark : pending_marks_) {
    session_.received_marks.push_back(ReceivedMark{mark.msg_num, mark.position});
  }
  pending_marks_.clear();
}

void MessageScan::CloseFiles(bool keep) {
  reader_.reset();
  if (!keep) {
    pending_marks_.clear();
    personal_pending_.clear();
    conf_indexes_.Discard();
  }
  WriteMarks();
  conf_indexes_.Close();
  if (messages_) {
    messages_->Close();
    messages_.reset();
  }
  if (personal_.IsOpen()) {
    if (!personal_pending_.empty()) {
      personal_.Write(std::span(reinterpret_cast<const std::uint8_t*>(personal_pending_.data()),
                                personal_pending_.size()));
      personal_pending_.clear();
    }
    personal_.Close();
  }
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

  {
    // The progress display and the look for S between messages: the
    // caller gets the display in pieces rather than a write per step.
    DoorIo::OutputBatch batch(io_);
    for (std::size_t i = 0; i < index.size() && !result_.too_many; ++i) {
      if (AbortKeyTyped()) {
        session_.last_read = base.ReadLastRead(session_.exit_info.UserRecord());
        CloseFiles(false);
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
      // Valid until the next header read: Export reads texts only.
      const MsgHdrRecord& header = reader_->HeaderAt(position);

      if (NamesCaller(header.WhoToView(), session_.caller_name, session_.caller_alias)) {
        if (Export(header, board) == Taken::kWritten) MarkReceived(header, position);
      } else if (Wanted(header, board)) {
        (void)Export(header, board);
      }
    }
  }

  CloseFiles(true);
  if (personal_records_ == 0) ::unlink((work_host_ + "PERSONAL.NDX").c_str());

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
  // Taken back together, in the order of the headers.
  std::vector<MessageBase::HeaderMark> marks;
  marks.reserve(session.received_marks.size());
  for (const ReceivedMark& mark : session.received_marks) {
    marks.push_back(MessageBase::HeaderMark{mark.position, mark.msg_num});
  }
  std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) {
    return a.position < b.position;
  });
  (void)session.message_base->SetReceivedMany(marks, false);
  session.received_marks.clear();
}

}  // namespace ostrel
