#include "door/export/scan_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "formats/qwk_header.hpp"
#include "platform/ascii_case.hpp"

namespace ostrel {

namespace {

// MESSAGES.DAT is written once this much has gathered (a whole message
// always goes in before, so a piece may be a little longer).
constexpr std::size_t kMessagesPiece = 256 * 1024;
// Room for the message that ends a piece.
constexpr std::size_t kMessagesSlack = 64 * 1024;
constexpr std::size_t kPersonalPiece = 4096;
constexpr std::size_t kMarksPerBatch = 2048;
constexpr std::size_t kNdxRecordSize = 5;

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

ScanFiles::ScanFiles(std::string work_host, const MessageBase& base,
                     std::vector<ReceivedMark>& marked)
    : work_host_(std::move(work_host)), base_(base), marked_(marked) {
  // The directory is read once: the scan itself adds only these files.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(work_host_, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != 7) continue;
    const std::string upper = UpperCase(name);
    const int board = std::atoi(upper.c_str());
    if (upper == fmt::format("{:03}.NDX", board) && board >= 1 && board <= kHudsonBoards) {
      index_names_[static_cast<std::size_t>(board)] = name;
    }
  }
  personal_.Open(work_host_ + "PERSONAL.NDX", kNdxRecordSize, OpenMode::kCreate);
  messages_.Open(work_host_ + "MESSAGES.DAT", kQwkBlockSize, OpenMode::kCreate);
  messages_pending_.reserve(kMessagesPiece + kMessagesSlack);
}

std::string& ScanFiles::Messages() {
  if (messages_pending_.size() >= kMessagesPiece) {
    messages_.Write(AsBytes(messages_pending_));
    messages_pending_.clear();  // the room stays for the next piece
  }
  return messages_pending_;
}

void ScanFiles::AddIndex(int board, const NdxRecord& record) {
  index_pending_[static_cast<std::size_t>(board)].append(record.bytes.begin(),
                                                         record.bytes.end());
}

void ScanFiles::AddPersonal(const NdxRecord& record) {
  personal_pending_.append(record.bytes.begin(), record.bytes.end());
  ++personal_count_;
  if (personal_pending_.size() < kPersonalPiece) return;
  personal_.Write(AsBytes(personal_pending_));
  personal_pending_.clear();
}

void ScanFiles::AddMark(const MessageBase::HeaderMark& mark) {
  marks_pending_.push_back(mark);
  if (marks_pending_.size() >= kMarksPerBatch) WriteMarks();
}

// A batch of marks under one lock, in a few writes; each is listed as
// written once it is.
void ScanFiles::WriteMarks() {
  if (marks_pending_.empty()) return;
  (void)base_.SetReceivedMany(marks_pending_, true);
  for (const MessageBase::HeaderMark& mark : marks_pending_) {
    marked_.push_back(ReceivedMark{mark.msg_num, mark.position});
  }
  marks_pending_.clear();
}

// A board's records in one write, opening the file and closing it again, so
// that at most one of them is open at a time.
void ScanFiles::WriteIndex(int board) {
  const auto b = static_cast<std::size_t>(board);
  std::string& pending = index_pending_[b];
  if (pending.empty()) return;
  RecordFile file;
  const std::string& name = index_names_[b];
  if (name.empty()) {
    file.Open(work_host_ + fmt::format("{:03}.NDX", board), kNdxRecordSize, OpenMode::kCreate);
  } else {
    file.Open(work_host_ + name, kNdxRecordSize, OpenMode::kReadWrite);
    file.Seek(file.RecordCount());
  }
  file.Write(AsBytes(pending));
  file.Close();
  pending.clear();
}

void ScanFiles::Close() {
  WriteMarks();
  for (int board = 1; board <= kHudsonBoards; ++board) WriteIndex(board);
  if (!messages_pending_.empty()) messages_.Write(AsBytes(messages_pending_));
  messages_pending_.clear();
  messages_.Close();
  if (!personal_pending_.empty()) personal_.Write(AsBytes(personal_pending_));
  personal_pending_.clear();
  personal_.Close();
  if (personal_count_ == 0) ::unlink((work_host_ + "PERSONAL.NDX").c_str());
}

void ScanFiles::Abandon() {
  marks_pending_.clear();
  messages_pending_.clear();
  personal_pending_.clear();
  for (std::string& pending : index_pending_) pending.clear();
  messages_.Close();
  personal_.Close();
}

}  // namespace ostrel
