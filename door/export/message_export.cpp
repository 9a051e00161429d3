// The message scan and the export of one message.
#include "door/export/message_export.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "door/export/qwk_text.hpp"
#include "door/export/scan_files.hpp"
#include "door/session/session_end.hpp"
#include "formats/ndx.hpp"
#include "formats/qwk_header.hpp"
#include "formats/qwk_producer.hpp"
#include "platform/ascii_case.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// `n` in decimal.
std::string Decimal(int n) {
  // Twelve characters hold a 32-bit int's widest form, "-2147483648" (eleven characters), so the
  // conversion fits and its result is not checked.
  std::array<char, 12> digits{};
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  return std::string(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// The width Decimal gives, used to count the backspaces needed to erase a number already on
// screen.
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
  // Compares exactly three characters, so a padded "ALL " only matches after trimming, which
  // Wanted does first.
  return name.size() == 3 && AsciiUpper(name[0]) == 'A' && AsciiUpper(name[1]) == 'L' &&
         AsciiUpper(name[2]) == 'L';
}

// "Exporting Messages" and the running count, updated at every fifth
// message with backspaces over the number shown before.
class ProgressDisplay {
 public:
  explicit ProgressDisplay(DoorIo& io) : io_(io) {}

  // The heading appears with the first message, and the number only at multiples of five. At count
  // 5 nothing was shown before, so there is no backspace. At count 10 one backspace erases the "5"
  // and "10" follows; at count 15 two backspaces erase the "10".
  void Update(int count) {
    if (count == 1) io_.WriteText(kBlack, kLightRed, false, "Exporting Messages ");
    if (count % 5 != 0) return;
    const int shown_before = count - 5;
    std::string text(shown_before > 0 ? static_cast<std::size_t>(Digits(shown_before)) : 0, '\b');
    text += Decimal(count);
    io_.WriteText(kBlack, kWhite, false, text);
  }

  // Brings the display up to the final count when it is not a multiple of five. For example, count
  // 13 erases the "10" with two backspaces, writes "13" and ends the line. Count 3 writes "3" with
  // no backspace. A multiple of five is already current, so nothing is written.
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

// One object per scan: Run emplaces files_ and reader_ and then calls Export for each accepted
// message. Export relies on both being set, and the counts, block numbering and result build up
// across its calls.
class MessageScan {
 public:
  explicit MessageScan(Session& session)
      : session_(session),
        io_(session.io),
        work_host_(session.paths.Resolve(session.work_dir + "\\")),
        progress_(session.io) {}

  MessageScanResult Run();

 private:
  // Run puts received marks only on messages that come back kWritten.
  enum class Taken { kWritten, kRefused };

  [[nodiscard]] bool AbortKeyTyped();
  [[nodiscard]] bool Wanted(const MsgHdrRecord& header, int board) const;
  Taken Export(const MsgHdrRecord& header, int board);

  Session& session_;
  DoorIo& io_;
  // The work directory as a host path ending in a backslash, handed to ScanFiles.
  std::string work_host_;
  ProgressDisplay progress_;
  MessageScanResult result_;
  // Indexed directly by board number, hence one more entry than there are boards.
  std::array<int, kHudsonBoards + 1> conf_counts_{};
  // Blocks written for exported messages, headers included; the producer block is not counted.
  std::uint32_t block_counter_ = 0;
  std::optional<ScanFiles> files_;
  std::optional<MessageReader> reader_;
  // Reused for every message: its header fields.
  QwkHeaderFields fields_;
};

// Reads at most one key per call; any key other than S or s is taken and dropped.
bool MessageScan::AbortKeyTyped() {
  const std::optional<DoorKey> key = io_.PollKey();
  return key && key->Upper() == 'S';
}

// Messages from the caller follow the board's own-mail setting. A personal-only board takes
// nothing else here, since Run has already exported mail addressed to the caller. An all-mail
// board takes public messages, and private ones only at the board's sysop security or higher.
// Otherwise only messages addressed to ALL are taken.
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

// The packet limit sets too_many, which ends Run's loop. The per-conference limit refuses only
// this message, and the scan goes on.
MessageScan::Taken MessageScan::Export(const MsgHdrRecord& header, int board) {
  const auto board_index = static_cast<std::size_t>(board);
  if (result_.exported >= session_.msg_limit) {
    result_.too_many = true;
    return Taken::kRefused;
  }
  if (conf_counts_[board_index] > session_.conf_msg_limit) return Taken::kRefused;

  // The text is converted straight into the output behind a blank header
  // block, which is filled in once the text's block count is known. A
  // message's text runs over the low byte of NumBlocks records.
  std::string& out = files_->Messages();
  // Where this message's header block starts; the header is written into it after the text.
  const std::size_t header_at = out.size();
  out.append(kQwkBlockSize, ' ');
  AppendMessageText(
      reader_->TextRecords(header.StartBlock(), static_cast<std::uint16_t>(header.NumBlocks() & 0xFF)),
      out);
  // Measured from header_at, so it includes the header block as well as the text blocks.
  const auto block_count = static_cast<std::uint32_t>((out.size() - header_at) / kQwkBlockSize);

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
  // Overwrites the blank placeholder appended before the text.
  std::copy(qwk.bytes.begin(), qwk.bytes.end(),
            out.begin() + static_cast<std::ptrdiff_t>(header_at));

  ++result_.exported;
  ++conf_counts_[board_index];
  progress_.Update(result_.exported);

  // Worked through: a first message of 3 blocks brings the counter to 3, and its NDX entry gets 3
  // - 3 + 2 = 2, the block right after the producer block. A following 2-block message brings it
  // to 5 and gets 5 - 2 + 2 = 5.
  block_counter_ += block_count;
  result_.last_exported = static_cast<std::uint16_t>(header.MsgNum());

  // Block 1 is the producer block, so the header's block number is one
  // more than the blocks written before it, plus one.
  const NdxRecord ndx =
      NdxRecord::Make(block_counter_ - block_count + 2, static_cast<std::uint8_t>(board));
  files_->AddIndex(board, ndx);
  // The fixed-size To field as it stands in the composed header, so the personal check sees the
  // name exactly as the packet carries it.
  const std::string_view qwk_to(reinterpret_cast<const char*>(qwk.bytes.data()) +
                                    QwkHeader::kToOffset,
                                QwkHeader::kNameSize);
  if (AddressedToCaller(qwk_to, session_.caller_name, session_.caller_alias)) {
    files_->AddPersonal(ndx);
  }
  // Only written messages advance the in-memory pointer; a refused message stays new for a later
  // download.
  session_.last_read.SetLastRead(board, static_cast<std::uint16_t>(header.MsgNum()));
  return Taken::kWritten;
}

MessageScanResult MessageScan::Run() {
  io_.WriteText(kBlack, kLightCyan, false, "Preparing your mail packet - ");
  io_.WriteText(kBlack, kWhite, false, "Press '");
  io_.WriteText(kBlack, kYellow, false, "S");
  io_.WriteLine(kBlack, kWhite, false, "' to abort processing.");
  io_.WriteLine(kBlack, kLightMagenta, true, "Please Wait");

  // Set on the in-memory record before any message; the abort path below does not undo it.
  session_.user.SetLastQwkDate(session_.clock.Today());

  const MessageBase& base = *session_.message_base;
  files_.emplace(work_host_, base, session_.received_marks);
  const QwkBlock producer = ProducerBlock(session_.user.NetStatus());
  // The producer block must be block 1 of MESSAGES.DAT, which the NDX block numbers in Export
  // count on.
  files_->Messages().append(producer.begin(), producer.end());

  const std::vector<MsgIdxRecord> index = base.ReadIndex();
  reader_.emplace(base.OpenReader());
  // The pointers IsNewMessage compares against, loaded for this caller's user record.
  session_.last_read = base.ReadLastRead(session_.exit_info.UserRecord());

  {
    // The progress display and the look for S between messages: the
    // caller gets the display in pieces rather than a write per step.
    DoorIo::OutputBatch batch(io_);
    // Stops as soon as the packet limit has refused a message.
    for (std::size_t i = 0; i < index.size() && !result_.too_many; ++i) {
      if (AbortKeyTyped()) {
        // Rereading LASTREAD.BBS drops every pointer advance made in this scan. After that the
        // output is abandoned, the received marks are taken back and the work directory is
        // emptied.
        session_.last_read = base.ReadLastRead(session_.exit_info.UserRecord());
        files_->Abandon();
        ClearReceivedMarks(session_);
        RemoveWorkDir(session_, false);
        result_.aborted = true;
        return result_;
      }
      const MsgIdxRecord& entry = index[i];
      if (!IsNewMessage(entry, session_.last_read)) continue;
      const int board = entry.Board();
      if (!session_.user.Selected(board)) continue;
      // The index position also serves as the header position for HeaderAt and for the received
      // mark.
      const auto position = static_cast<std::int64_t>(i);
      // Valid until the next header read: Export reads texts only.
      const MsgHdrRecord& header = reader_->HeaderAt(position);

      // Mail addressed to the caller is exported without consulting Wanted. Only messages actually
      // written get a received mark, which ClearReceivedMarks can later take back.
      if (NamesCaller(header.WhoToView(), session_.caller_name, session_.caller_alias)) {
        if (Export(header, board) == Taken::kWritten) {
          files_->AddMark(MessageBase::HeaderMark{position, header.MsgNum()});
        }
      } else if (Wanted(header, board)) {
        (void)Export(header, board);
      }
    }
  }

  // Runs after the output batch has ended.
  files_->Close();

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

// Sorted by header position. The sort is stable, so marks at the same position keep the order they
// were recorded in. The result of SetReceivedMany is ignored, and the list is emptied either way.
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
