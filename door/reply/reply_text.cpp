#include "door/reply/reply_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "formats/qwk_header.hpp"

namespace ostrel {

namespace {

constexpr char kReaderLineEnd = static_cast<char>(0xE3);
// A reader's tear line: a line that is exactly "---".
constexpr std::string_view kReaderTearLine = "\xE3---\xE3";

// Control characters other than LF, CR and ESC.
bool IsFilteredControl(unsigned char c) {
  return c < 32 && c != '\n' && c != '\r' && c != 27;
}

// What each character of the reader's text becomes under the filters
// (0xE3, the line end, is dealt with apart).
using CharacterMap = std::array<char, 256>;

const CharacterMap& MapFor(const ReplyTextOptions& options) {
  static const std::array<CharacterMap, 4> maps = [] {
    std::array<CharacterMap, 4> all{};
    for (int variant = 0; variant < 4; ++variant) {
      const bool lo_bit = (variant & 1) != 0;
      const bool hi_bit = (variant & 2) != 0;
      for (int c = 0; c < 256; ++c) {
        char out = static_cast<char>(c);
        if (IsFilteredControl(static_cast<unsigned char>(c)) && lo_bit) out = '~';
        if (c >= 127 && hi_bit) out = '#';
        all[static_cast<std::size_t>(variant)][static_cast<std::size_t>(c)] = out;
      }
    }
    return all;
  }();
  return maps[(options.lo_bit_filter ? 1U : 0U) | (options.hi_bit_filter ? 2U : 0U)];
}

// Whether any of the eight characters in `word` may be unprintable: below
// 32, 127 or above. (A character just after one below 32 may be reported
// too, which only costs the slow way.)
bool AnyUnprintable(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const std::uint64_t delete_bytes = word ^ (kOnes * 127);
  const std::uint64_t high = word & kHighBits;                            // 128..255
  const std::uint64_t control = (word - kOnes * 32) & ~word & kHighBits;  // 0..31
  const std::uint64_t del = (delete_bytes - kOnes) & ~delete_bytes & kHighBits;  // 127
  return (high | control | del) != 0;
}

void Truncate(ReplyText& text) {
  text.Piece(kReplyPieces - 1) = std::string(kTooLongNotice);
  text.count = kReplyPieces - 1;
  text.tear_line = false;
}

// Fills the pieces with the converted characters of the reader's text.
class PieceWriter {
 public:
  PieceWriter(ReplyText& text, const ReplyTextOptions& options)
      : text_(text),
        map_(MapFor(options)),
        identity_(!options.lo_bit_filter && !options.hi_bit_filter) {
    Current().reserve(kReplyPieceWidth);
  }

  // Adds the characters of `part`. Returns false once the text is full and
  // the notice has replaced its end.
  bool Add(std::string_view part) {
    std::size_t at = 0;
    while (at < part.size()) {
      if (part[at] == kReaderLineEnd) {
        if (!AddLineEnd()) return false;
        ++at;
        continue;
      }
      // A run of other characters, up to the next line end or as many as
      // the piece has room for (it always has some).
      std::string& piece = Current();
      const std::size_t room = std::min(part.size() - at, kReplyPieceWidth - piece.size());
      const std::string_view run = part.substr(at, room);
      const std::size_t length = std::min(run.find(kReaderLineEnd), run.size());
      if (identity_) {
        piece.append(run.data(), length);
      } else {
        const std::size_t old_size = piece.size();
        piece.resize(old_size + length);
        MapRun(run.substr(0, length), piece.data() + old_size);
      }
      at += length;
      if (!AfterCharacter()) return false;
    }
    return true;
  }

 private:
  std::string& Current() { return text_.Piece(text_.count); }

  // Converts `run` into `out` through the map. Eight characters at a time
  // are looked at together: when all of them are printable (32..126), which
  // no filter changes, they are copied as they are.
  void MapRun(std::string_view run, char* out) const {
    const char* map = map_.data();
    std::size_t at = 0;
    for (; at + 8 <= run.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, run.data() + at, 8);
      if (!AnyUnprintable(word)) {
        std::memcpy(out + at, &word, 8);
        continue;
      }
      for (std::size_t k = at; k < at + 8; ++k) out[k] = map[static_cast<unsigned char>(run[k])];
    }
    for (; at < run.size(); ++at) out[at] = map[static_cast<unsigned char>(run[at])];
  }

  bool AddLineEnd() {
    std::string& piece = Current();
    if (piece.size() == kReplyPieceWidth - 1) {
      // CR fills this piece; its LF starts the next one. In the last piece
      // the full-piece rule below ends the text instead, so that nothing
      // already converted is overwritten.
      piece += '\r';
      if (text_.count < kReplyPieces) {
        ++text_.count;
        Current().assign(1, '\n');
      }
    } else {
      piece += "\r\n";
    }
    return AfterCharacter();
  }

  // The rule for a piece that has reached its width.
  bool AfterCharacter() {
    std::string& current = Current();
    if (current.size() < kReplyPieceWidth) return true;
    if (IsBlankText(current)) {
      current.clear();  // a run of 80 blanks is dropped
      return true;
    }
    if (text_.count == kReplyPieces) {
      Truncate(text_);
      return false;
    }
    ++text_.count;
    Current().clear();
    Current().reserve(kReplyPieceWidth);
    return true;
  }

  ReplyText& text_;
  const CharacterMap& map_;
  const bool identity_;  // no filter: every character stays as it is
};

void TrimTrailingBlanks(std::string& s) {
  s.erase(std::min(s.size(), s.find_last_not_of(' ') + 1));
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
  ReadReplyText(blocks, options, text);
  return text;
}

void ReadReplyText(std::span<const std::uint8_t> blocks, const ReplyTextOptions& options,
                   ReplyText& text) {
  // Each piece is emptied as the text reaches it; those after the last one
  // are no part of the text.
  text.Piece(1).clear();
  text.count = 1;
  text.tear_line = false;
  std::string_view reader(reinterpret_cast<const char*>(blocks.data()), blocks.size());
  std::string padded;  // only for a text that ends in part of a block
  if (reader.size() % kQwkBlockSize != 0) {
    padded.assign(reader);
    padded.resize((reader.size() / kQwkBlockSize + 1) * kQwkBlockSize, ' ');
    reader = padded;
  }

  // The first "---" line, which may lie across two blocks.
  std::string_view body = reader;
  std::string rest;  // what takes the place of the text from the tear line's last block on
  const std::size_t found = reader.find(kReaderTearLine);
  if (found != std::string_view::npos) {
    text.tear_line = true;
    if (options.strip_taglines) {
      // The reader's tagline follows its tear line: everything after the
      // tear line, in the block where it ends and later ones, is dropped.
      const std::size_t block_at = (found + kReaderTearLine.size() - 1) / kQwkBlockSize * kQwkBlockSize;
      const std::string_view block = reader.substr(block_at, kQwkBlockSize);
      body = reader.substr(0, block_at);
      if (found >= block_at) {
        rest.assign(block.substr(0, found - block_at));
        rest += kReaderLineEnd;
        rest += options.tear_line_name ? kNamedTearLine : std::string_view("---");
        rest += kReaderLineEnd;
      } else {
        // The previous block already holds the line end and some dashes;
        // this one ends the tear line at its first line end.
        rest.assign(block.substr(0, block.find(kReaderLineEnd)));
        if (options.tear_line_name) rest += kNamedTearLine.substr(3);
        rest += kReaderLineEnd;
      }
    }
  }

  PieceWriter writer(text, options);
  if (!writer.Add(body) || !writer.Add(rest)) return;
  TrimTrailingBlanks(text.Piece(text.count));
}

}  // namespace ostrel
