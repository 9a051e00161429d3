#include "door/reply/reply_text.hpp"

#include <algorithm>

#include "formats/qwk_header.hpp"

namespace ostrel {

namespace {

constexpr char kReaderLineEnd = static_cast<char>(0xE3);
// A reader's tear line: a line that is exactly "---".
const std::string kReaderTearLine = "\xE3---\xE3";

// Control characters other than LF, CR and ESC.
bool IsFilteredControl(unsigned char c) {
  return c < 32 && c != '\n' && c != '\r' && c != 27;
}

void Truncate(ReplyText& text) {
  text.Piece(kReplyPieces - 1) = std::string(kTooLongNotice);
  text.count = kReplyPieces - 1;
  text.tear_line = false;
}

// Adds one character of the reader's text to the current piece. Returns
// false once the text is full and the notice has replaced its end.
bool AddCharacter(ReplyText& text, unsigned char c, const ReplyTextOptions& options) {
  std::string& piece = text.Piece(text.count);
  if (c == 0xE3) {
    if (piece.size() == kReplyPieceWidth - 1) {
      // CR fills this piece; its LF starts the next one. In the last piece
      // the full-piece rule below ends the text instead, so that nothing
      // already converted is overwritten.
      piece += '\r';
      if (text.count < kReplyPieces) {
        ++text.count;
        text.Piece(text.count).assign(1, '\n');
      }
    } else {
      piece += "\r\n";
    }
  } else if (IsFilteredControl(c)) {
    piece += options.lo_bit_filter ? '~' : static_cast<char>(c);
  } else if (c >= 127) {
    piece += options.hi_bit_filter ? '#' : static_cast<char>(c);
  } else {
    piece += static_cast<char>(c);
  }

  std::string& current = text.Piece(text.count);
  if (current.size() < kReplyPieceWidth) return true;
  if (IsBlankText(current)) {
    current.clear();  // a run of 80 blanks is dropped
    return true;
  }
  if (text.count == kReplyPieces) {
    Truncate(text);
    return false;
  }
  ++text.count;
  text.Piece(text.count).clear();
  return true;
}

void TrimTrailingBlanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

std::string ReplyText::Joined() const {
  std::string all;
  for (int n = 1; n <= count; ++n) all += Piece(n);
  return all;
}

bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

ReplyTextOptions ReplyTextOptionsFor(const DoorConfig& config, int board) {
  return {.strip_taglines = config.StripTaglines(board),
          .lo_bit_filter = config.LoBitFilter(board),
          .hi_bit_filter = config.HiBitFilter(board),
          .tear_line_name = config.TearLineName()};
}

ReplyText ReadReplyText(std::span<const std::uint8_t> blocks, const ReplyTextOptions& options) {
  ReplyText text;
  std::string previous(kQwkBlockSize, ' ');
  for (std::size_t at = 0; at < blocks.size(); at += kQwkBlockSize) {
    const std::size_t size = std::min(kQwkBlockSize, blocks.size() - at);
    std::string block(reinterpret_cast<const char*>(blocks.data() + at), size);
    block.resize(kQwkBlockSize, ' ');

    // A "---" line may lie across two blocks, so the search spans both,
    // each whole: a tear line that closes a block is found with that block.
    std::string part = block;
    bool last_block = false;
    const std::string joined = previous + block;
    const std::size_t found = joined.find(kReaderTearLine);
    if (found != std::string::npos) {
      text.tear_line = true;
      if (options.strip_taglines) {
        // The reader's tagline follows its tear line: everything after the
        // tear line, in this block and later ones, is dropped.
        last_block = true;
        if (found >= previous.size()) {
          const std::string tear = options.tear_line_name ? std::string(kNamedTearLine) : "---";
          part = block.substr(0, found - previous.size()) + kReaderLineEnd + tear + kReaderLineEnd;
        } else {
          // The previous block already holds the line end and some dashes;
          // this one ends the tear line at its first line end.
          part = block.substr(0, block.find(kReaderLineEnd));
          if (options.tear_line_name) part += std::string(kNamedTearLine.substr(3));
          part += kReaderLineEnd;
        }
      }
    }
    if (!last_block) previous = block;

    for (char c : part) {
      if (!AddCharacter(text, static_cast<unsigned char>(c), options)) return text;
    }
    if (last_block) break;
  }
  TrimTrailingBlanks(text.Piece(text.count));
  return text;
}

}  // namespace ostrel
