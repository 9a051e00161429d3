// Block 1 of MESSAGES.DAT: the producer's name in plain text.
//
// "Produced by Ostrel 3.2" and a short notice, space-padded to 128 bytes.
// For a caller with NetStatus the same text follows a fixed prefix that some
// mail tossers look for; the whole still fits in the block.
#pragma once

#include "formats/qwk_header.hpp"

namespace ostrel {

[[nodiscard]] QwkBlock ProducerBlock(bool net_status);

}  // namespace ostrel
