// The walk through the replies of a .MSG file: each reply in turn, header
// and text, is handed to the taker together with the counts of the run.
//
// A damaged file (a BlockCount of 0 or not a number, or text blocks running
// past the end of the file) ends the walk at the damaged reply: the replies
// before it have been taken, the damaged one and everything after it are
// not, and the caller learns the block where the damage starts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "door/reply/take_reply.hpp"
#include "formats/qwk_reply.hpp"

namespace ostrel {

struct ReplyWalkResult {
  ReplyCounts counts;
  std::int64_t taken = 0;          // replies handed to the taker
  std::int64_t damaged_block = 0;  // header block of a damaged reply, 0 = none
  QwkReplyStatus end = QwkReplyStatus::kEnd;
};

using ReplyTaker = std::function<void(const QwkReply& reply, ReplyCounts& counts)>;

// Walks the .MSG file at the host path `replies_file`. A file that cannot
// be opened or read is a run-time error.
[[nodiscard]] ReplyWalkResult WalkReplies(const std::string& replies_file,
                                          const ReplyTaker& take);

}  // namespace ostrel
