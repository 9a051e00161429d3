#include "door/transfer/transfer_front.hpp"

namespace ostrel {

void TransferFront(Session& session, TransferDirection) { session.packet.transfer_result = 1; }

}  // namespace ostrel
