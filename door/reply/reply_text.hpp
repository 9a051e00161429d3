// The text of one reply as the message base will hold it.
//
// A reply's text blocks come in the reader's convention: 128-byte blocks,
// lines ended by 0xE3, the last block padded with blanks. The board wants
// lines ended by CR (with LF carrying nothing). The converted text is held
// in at most 100 pieces of at most 80 characters: consecutive stretches of
// one character stream, not lines (a line may run from one piece into the
// next). Text that does not fit is replaced by a notice in piece 99.
//
// Everything here works on plain bytes: no file, no screen, no session.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/door_config.hpp"

namespace ostrel {

inline constexpr int kReplyPieces = 100;
inline constexpr std::size_t kReplyPieceWidth = 80;
inline constexpr std::string_view kTooLongNotice = "<< MESSAGE TOO LONG - EXCESS TRUNCATED >>";
// The tear line the door puts in place of a reader's one when it strips a
// tagline and the configuration asks for the product's name.
inline constexpr std::string_view kNamedTearLine = "--- Ostrel 3.2";

struct ReplyText {
  // Pieces 1..100 at index 0..99; only 1..count are part of the text.
  std::array<std::string, kReplyPieces> pieces;
  int count = 1;  // the number of the current (last) piece, 1..100
  // The reply held a line that is exactly "---".
  bool tear_line = false;

  [[nodiscard]] std::string& Piece(int number) {
    return pieces[static_cast<std::size_t>(number - 1)];
  }
  [[nodiscard]] const std::string& Piece(int number) const {
    return pieces[static_cast<std::size_t>(number - 1)];
  }
  // Pieces 1..count one after another.
  [[nodiscard]] std::string Joined() const;
};

// The per-board switches and the one door-wide switch the conversion uses.
struct ReplyTextOptions {
  bool strip_taglines = false;  // drop what follows a "---" line
  bool lo_bit_filter = false;   // control characters become "~"
  bool hi_bit_filter = false;   // characters 127..255 become "#"
  bool tear_line_name = false;  // a stripped reply's tear line names the product
};

// The switches of board `board` (all off for a number outside 1..200).
[[nodiscard]] ReplyTextOptions ReplyTextOptionsFor(const DoorConfig& config, int board);

// Converts a reply's text blocks. A trailing part of a block is taken as if
// padded with blanks to 128 bytes.
[[nodiscard]] ReplyText ReadReplyText(std::span<const std::uint8_t> blocks,
                                      const ReplyTextOptions& options);
// The same into `text`, whose pieces keep the room they had from an earlier
// reply (a packet's replies then cost no allocation for their pieces);
// pieces after `count` keep what they held.
void ReadReplyText(std::span<const std::uint8_t> blocks, const ReplyTextOptions& options,
                   ReplyText& text);

// Whether `text` is empty or holds only blanks.
[[nodiscard]] bool IsBlankText(std::string_view text);

}  // namespace ostrel
