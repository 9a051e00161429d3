// One reply of a reply packet, as the walk hands it over: the board access
// rule for its conference, the control-message test (ADD/DROP addressed to
// the door), the text conversion and the posting decision.
#pragma once

#include <cstdint>
#include <span>

#include "door/session/session.hpp"
#include "formats/qwk_header.hpp"

namespace ostrel {

struct ReplyCounts {
  std::uint16_t normal = 0;   // replies posted
  std::uint16_t control = 0;  // control messages recognised
  std::uint32_t denied = 0;   // replies refused for lack of access
};

// Takes one reply: `text` is its text blocks as they are in the .MSG file
// (BlockCount - 1 times 128 bytes). Posts it, refuses it or carries out its
// control command, and counts it in `counts`. A reply for a conference the
// board does not have (0, above 200, or a board without a name) is counted
// as denied and changes nothing, control message or not. A failed file
// operation is a run-time error; replies taken before stay taken.
void TakeReply(Session& session, const QwkHeader& header, std::span<const std::uint8_t> text,
               ReplyCounts& counts);

}  // namespace ostrel
