// The transfer front: before a packet download or a reply upload it shows
// what will travel and how long it should take, refuses a download that
// does not fit in the caller's time, and runs the caller's protocol (a
// built-in engine or an external program).
#pragma once

#include <cstdint>

#include "door/session/session.hpp"

namespace ostrel {

enum class TransferDirection : std::uint8_t { kDownload, kUpload };

// Sets `session.packet.transfer_result` (0 = success); a download refused
// for lack of time sets `session.menu_command` to 'A' and leaves the result
// as it was. A download shows the flagged files of
// `session.packet.send_list` and sends WorkDir\<QwkBbsId>.QWK and then the
// files DL_LIST names (the same files, as the download wrote them); an
// upload receives into WorkDir.
void TransferFront(Session& session, TransferDirection direction);

// The estimated transfer time of `bytes` in minutes: bytes / 128 x 1.2 /
// 60, times 4 at 300 baud, 1 at 1200, 0.5 at 2400 and 0.125 at any other
// speed (0 = local logon included).
[[nodiscard]] double EstimateMinutes(std::int64_t bytes, std::uint32_t baud);

// Runs the protocol at `position` of the offered protocols (the caller's
// Protocol digit) in `direction` and sets `session.packet.transfer_result`.
// A position that holds no offered code, or an external entry whose
// program is not found, tells the caller "You must select a Transfer
// Protocol first!" and gives 1.
void RunTransfer(Session& session, int position, TransferDirection direction);

}  // namespace ostrel
