// A message text in QWK form: the board's text records turned into the
// 128-byte text blocks that follow a message's header in MESSAGES.DAT.
//
// Lines end in 0xE3 instead of CR (a CR or a soft CR 0x8D becomes 0xE3, a LF
// is dropped), lines longer than 78 characters are wrapped at their last
// space, control lines (^A kludges) are left out, and the "^ASE" seen-by
// trailer and everything after it in its record are cut. The last block is
// closed with 0xE3 and padded with spaces.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/msg_records.hpp"
#include "formats/qwk_header.hpp"

namespace ostrel {

// The longest output line: a line that would reach 79 characters is wrapped.
inline constexpr std::size_t kQwkLineWidth = 78;

// Converts the text records of one message, in order.
[[nodiscard]] std::vector<QwkBlock> ConvertMessageText(std::span<const MsgTxtRecord> records);
// The same for record texts given as strings (each at most 255 bytes).
[[nodiscard]] std::vector<QwkBlock> ConvertMessageText(std::span<const std::string> records);
// The same blocks one after another (a multiple of 128 bytes, nothing for
// an empty text), appended to `out`, which holds whole blocks already (its
// size is a multiple of 128): the form for a scan that converts message
// after message straight into its output.
void AppendMessageText(std::span<const MsgTxtRecord> records, std::string& out);

// True when a header name field names the caller: the field padded with
// blanks to 25 characters and put in proper case equals `caller_name` or
// `caller_alias` (both already proper case and 25 wide). A field longer
// than 25 characters is compared whole.
[[nodiscard]] bool NamesCaller(std::string_view field, std::string_view caller_name,
                               std::string_view caller_alias);

// True when the QWK `To` field, trimmed and put in proper case, equals
// either caller name trimmed the same way: such a message goes into
// PERSONAL.NDX.
[[nodiscard]] bool AddressedToCaller(std::string_view qwk_to, std::string_view caller_name,
                                     std::string_view caller_alias);

}  // namespace ostrel
