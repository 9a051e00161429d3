// The transfer front: before a packet download or a reply upload it shows
// what will travel and how long it should take, refuses a download that
// does not fit in the caller's time, and runs the caller's protocol (a
// built-in engine or an external program).
#pragma once

#include "door/session/session.hpp"

namespace ostrel {

enum class TransferDirection : std::uint8_t { kDownload, kUpload };

// Sets `session.packet.transfer_result` (0 = success); a download refused
// for lack of time sets `session.menu_command` to 'A' and leaves the result
// as it was. A download sends WorkDir\<QwkBbsId>.QWK and then
// `session.packet.send_list`; an upload receives into WorkDir.
void TransferFront(Session& session, TransferDirection direction);

}  // namespace ostrel
