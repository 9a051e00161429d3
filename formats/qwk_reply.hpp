// Walks the replies of a reply file (the .MSG inside a .REP packet).
//
// The file is a run of 128-byte blocks. Block 1 is not interpreted; from
// block 2 on each reply is a header block (QwkHeader) followed by
// BlockCount - 1 text blocks, and the next reply starts right after. A
// trailing partial block is ignored.
//
// A damaged file stops the walk with a status of its own, never a crash or
// an endless loop: a BlockCount of 0 or one that is not a number (the walk
// could not advance), or text blocks running past the end of the file. The
// replies found before the damage have been handed out already.
//
// States: open (Next hands out replies), then finished (every later Next
// returns the same end or damage status).
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

#include "formats/qwk_header.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

struct QwkReply {
  std::int64_t header_block = 0;  // number (from 1) of the header block
  QwkHeader header;
  // The text blocks as they are in the file, BlockCount - 1 times 128 bytes
  // (lines end with 0xE3; converting them is the poster's business).
  std::vector<std::uint8_t> text;
};

enum class QwkReplyStatus {
  kReply,          // a reply was read
  kEnd,            // no more replies
  kBadBlockCount,  // the header's BlockCount is 0 or not a number
  kTextPastEnd,    // the header's text blocks run past the end of the file
};

class QwkReplyReader {
 public:
  // `path` is a host path. TryOpen returns the DOS failure number (0 = open).
  [[nodiscard]] std::uint16_t TryOpen(const std::string& path);
  void Open(const std::string& path, std::source_location where = std::source_location::current());

  // Reads the next reply into `reply`. On kBadBlockCount and kTextPastEnd
  // the damaged header and its block number are filled in (no text) and the
  // walk is over. A failing read of the file is a run-time error.
  [[nodiscard]] QwkReplyStatus Next(QwkReply& reply);

  // Whole 128-byte blocks in the file.
  [[nodiscard]] std::int64_t BlockTotal() const { return block_total_; }

  void Close() { file_.Close(); }

  // The file is read ahead in pieces of this size (or a whole reply's text
  // when it is longer), so that a walk reads it in a few large reads.
  static constexpr std::size_t kReadAheadBytes = 64 * 1024;

 private:
  // Copies blocks `first` .. `first` + `count` - 1 (numbered from 1) into
  // `out`; they must lie within the file.
  void ReadBlocks(std::int64_t first, std::size_t count, std::uint8_t* out);

  RecordFile file_;
  std::vector<std::uint8_t> ahead_;  // blocks from ahead_first_ on
  std::int64_t ahead_first_ = 0;
  std::size_t ahead_count_ = 0;
  std::int64_t block_total_ = 0;
  std::int64_t next_block_ = 2;  // block 1 is not interpreted
  QwkReplyStatus finished_ = QwkReplyStatus::kReply;  // kReply while walking
};

}  // namespace ostrel
