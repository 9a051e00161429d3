#include "door/reply/take_reply.hpp"

namespace ostrel {

void TakeReply(Session&, const QwkHeader&, std::span<const std::uint8_t>, ReplyCounts&) {}

}  // namespace ostrel
