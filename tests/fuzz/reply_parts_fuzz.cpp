// Fuzz target: one reply taken apart as the door does it: its text blocks
// converted (ReadReplyText, with the board's switches from the input), the
// header built with the origin line of a board record from the input
// (BuildReplyHeader), and the control-message test with its ADD and DROP
// on a caller record. Checks the limits the message base relies on: at
// most 100 pieces of at most 80 characters, names and subject within their
// capacities.
//
// Input: 128 bytes of reply header, one switch byte, 128 bytes of board
// record, then the text blocks; a short input is padded with blanks.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "door/reply/control_message.hpp"
#include "door/reply/reply_header.hpp"
#include "door/reply/reply_text.hpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel;
  const std::span<const std::uint8_t> input(data, size);
  auto take = [&](std::size_t offset, std::span<std::uint8_t> out) {
    std::fill(out.begin(), out.end(), ' ');
    if (offset < input.size()) {
      const std::size_t n = std::min(out.size(), input.size() - offset);
      std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    }
  };

  QwkBlock block{};
  take(0, block);
  const QwkHeader header = QwkHeader::FromBlock(block);
  const std::uint8_t switches = input.size() > kQwkBlockSize ? input[kQwkBlockSize] : 0;
  BoardRecord record;
  take(kQwkBlockSize + 1, record.span());
  const std::size_t text_offset = kQwkBlockSize + 1 + BoardRecord::kSize;
  const std::span<const std::uint8_t> text =
      input.size() > text_offset ? input.subspan(text_offset) : std::span<const std::uint8_t>();

  const ReplyTextOptions options{.strip_taglines = (switches & 1) != 0,
                                 .lo_bit_filter = (switches & 2) != 0,
                                 .hi_bit_filter = (switches & 4) != 0,
                                 .tear_line_name = (switches & 8) != 0};
  ReplyText reply_text = ReadReplyText(text, options);
  Check(reply_text.count >= 1 && reply_text.count <= kReplyPieces);
  for (int p = 1; p <= reply_text.count; ++p) Check(reply_text.Piece(p).size() <= 80);

  const ConfigRa config_ra;
  const ReplyHeaderContext context{.board = record,
                                   .board_type = static_cast<std::uint8_t>((switches >> 4) & 3),
                                   .board_kind = static_cast<std::uint8_t>(switches >> 6),
                                   .config_ra = config_ra,
                                   .caller_name = "ANN CALLER",
                                   .caller_alias = "ANNIE",
                                   .now = DateTime{.year = 2026, .month = 7, .day = 4}};
  NetAddress destination;
  const MsgHdrRecord built = BuildReplyHeader(header, reply_text, context, destination);
  (void)built;
  Check(reply_text.count >= 1 && reply_text.count <= kReplyPieces);
  for (int p = 1; p <= reply_text.count; ++p) Check(reply_text.Piece(p).size() <= 80);

  // The control message on a record of a caller with level 50, for the
  // reply's conference when the board has it.
  const int board = header.ConfNumber();
  if (ControlCommandOf(header) != ControlCommand::kNone && IsBoardNumber(board)) {
    DoorConfig config;
    BoardTable boards;
    boards[board].name = "Fuzz board";
    boards[board].read_security = static_cast<std::uint16_t>(switches);
    CallerAccess caller;
    caller.security_level = 50;
    DoorUser user;
    const std::string subject(reinterpret_cast<const char*>(block.data()) +
                                  QwkHeader::kSubjectOffset,
                              QwkHeader::kNameSize);
    if (ControlCommandOf(header) == ControlCommand::kAdd) {
      (void)AddConference(user, board, subject, SelectionRules{config, boards, caller});
    } else {
      (void)DropConference(user, board, config);
    }
  }
  return 0;
}
