// The walk through a .MSG file's replies, stopping at a damaged one.
#include "door/reply/reply_walk.hpp"

namespace ostrel {

ReplyWalkResult WalkReplies(const std::string& replies_file, const ReplyTaker& take) {
  ReplyWalkResult result;
  QwkReplyReader reader;
  reader.Open(replies_file);
  QwkReply reply;
  for (;;) {
    const QwkReplyStatus status = reader.Next(reply);
    if (status == QwkReplyStatus::kReply) {
      take(reply, result.counts);
      ++result.taken;
      continue;
    }
    result.end = status;
    if (status != QwkReplyStatus::kEnd) result.damaged_block = reply.header_block;
    break;
  }
  reader.Close();
  return result;
}

}  // namespace ostrel
