// The reader of a reply file's messages, one header block and its text at
// a time; a reply cut short by the end of the file is reported, not
// returned.
#include "formats/qwk_reply.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_error.hpp"

namespace ostrel {

std::uint16_t QwkReplyReader::TryOpen(const std::string& path) {
  next_block_ = 2;
  finished_ = QwkReplyStatus::kReply;
  block_total_ = 0;
  ahead_count_ = 0;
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

  ReadBlocks(next_block_, 1, reply.header.bytes.data());  // the header is the block itself
  reply.header_block = next_block_;
  reply.text.clear();

  const std::uint32_t count = reply.header.BlockCount();
  if (count == 0) return finished_ = QwkReplyStatus::kBadBlockCount;
  const std::int64_t last_text_block = next_block_ + count - 1;
  if (last_text_block > block_total_) return finished_ = QwkReplyStatus::kTextPastEnd;

  reply.text.resize(static_cast<std::size_t>(count - 1) * kQwkBlockSize);
  if (count > 1) ReadBlocks(next_block_ + 1, count - 1, reply.text.data());
  next_block_ += count;
  return QwkReplyStatus::kReply;
}

void QwkReplyReader::ReadBlocks(std::int64_t first, std::size_t count, std::uint8_t* out) {
  const std::int64_t held_end = ahead_first_ + static_cast<std::int64_t>(ahead_count_);
  if (first < ahead_first_ || first + static_cast<std::int64_t>(count) > held_end) {
    // Read again from `first` on: as much as the read-ahead holds, or the
    // whole run when it is longer.
    const std::size_t room = std::max(kReadAheadBytes, count * kQwkBlockSize);
    if (ahead_.size() < room) ahead_.resize(room);
    ahead_first_ = first;
    ahead_count_ = 0;
    const auto at = static_cast<off_t>((first - 1) * static_cast<std::int64_t>(kQwkBlockSize));
    std::size_t got = 0;
    while (got < room) {
      const ssize_t n = ::pread(file_.Fd(), ahead_.data() + got, room - got,
                                at + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ThrowIfFailed(ErrnoToDos(errno));
      if (n <= 0) break;  // the end of the file
      got += static_cast<std::size_t>(n);
    }
    ahead_count_ = got / kQwkBlockSize;
    if (count > ahead_count_) ThrowIfFailed(kIoReadPastEof);
  }
  std::memcpy(out, ahead_.data() + (first - ahead_first_) * static_cast<std::int64_t>(kQwkBlockSize),
              count * kQwkBlockSize);
}

}  // namespace ostrel
