#include "door/reply/reply_packet.hpp"

namespace ostrel {

void UploadReply(Session&) {}
void ProcessReplyPacket(Session&) {}

}  // namespace ostrel
