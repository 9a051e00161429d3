// The reader of a reply file's messages, one header block and its text at
// a time; a reply cut short by the end of the file is reported, not
// returned.
#include "formats/qwk_reply.hpp"

#include "platform/dos_error.hpp"

namespace ostrel {

std::uint16_t QwkReplyReader::TryOpen(const std::string& path) {
  next_block_ = 2;
  finished_ = QwkReplyStatus::kReply;
  block_total_ = 0;
  if (std::uint16_t err = file_.TryOpen(path, kQwkBlockSize, OpenMode::kRead); err != 0) {
    return err;
  }
  if (std::uint16_t err = file_.TryRecordCount(block_total_); err != 0) {
    file_.Close();
    return err;
  }
  return 0;
}

void QwkReplyReader::Open(const std::string& path, std::source_location where) {
  ThrowIfFailed(TryOpen(path), where);
}

QwkReplyStatus QwkReplyReader::Next(QwkReply& reply) {
  if (finished_ != QwkReplyStatus::kReply) return finished_;
  if (next_block_ > block_total_) return finished_ = QwkReplyStatus::kEnd;

  QwkBlock block{};
  file_.Seek(next_block_ - 1);  // record numbers count from 0
  file_.Read(block);
  reply.header_block = next_block_;
  reply.header = QwkHeader::FromBlock(block);
  reply.text.clear();

  const std::uint32_t count = reply.header.BlockCount();
  if (count == 0) return finished_ = QwkReplyStatus::kBadBlockCount;
  const std::int64_t last_text_block = next_block_ + count - 1;
  if (last_text_block > block_total_) return finished_ = QwkReplyStatus::kTextPastEnd;

  reply.text.resize(static_cast<std::size_t>(count - 1) * kQwkBlockSize);
  for (std::uint32_t i = 1; i < count; ++i) {
    file_.Read(std::span<std::uint8_t>(reply.text).subspan((i - 1) * kQwkBlockSize, kQwkBlockSize));
  }
  next_block_ += count;
  return QwkReplyStatus::kReply;
}

}  // namespace ostrel
