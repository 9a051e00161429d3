// The reply text conversion and the header rules that work on plain values:
// line ends, pieces, filters, tear lines and taglines, truncation, origin
// lines, netmail destinations and the text records.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/reply/post_reply.hpp"
#include "door/reply/reply_header.hpp"
#include "door/reply/reply_text.hpp"

namespace ostrel {
namespace {

// Tests the conversion of a reader's reply text, given in 128-byte blocks with 0xE3 as its line
// end, into CR LF text held as numbered pieces of at most kReplyPieceWidth characters, and the
// header rules that work on plain values. Blocks pads a test string to whole blocks. Finished runs
// ReadReplyText and then DropTrailingBlankPieces, in that order, so the block padding never
// reaches the joined text. The header tests build a board, configuration and caller by hand and
// check both the header BuildReplyHeader returns and the pieces it leaves behind.
const std::string kE3 = "\xE3";

// The reader's text in whole blocks, padded with blanks.
std::vector<std::uint8_t> Blocks(const std::string& text) {
  std::string padded = text;
  // Rounds up to a multiple of 128: 300 characters give (300 + 127) / 128 * 128 = 384 bytes, while
  // an empty string stays at zero blocks.
  padded.resize((text.size() + 127) / 128 * 128, ' ');
  return {padded.begin(), padded.end()};
}

// The converted text as the header builder leaves it for a local board.
std::string Finished(const std::string& reader_text, const ReplyTextOptions& options) {
  ReplyText text = ReadReplyText(Blocks(reader_text), options);
  DropTrailingBlankPieces(text);
  return text.Joined();
}

struct TextCase {
  const char* name;
  std::string reader;
  ReplyTextOptions options;
  std::string expected;
};

TEST(ReplyTextTest, ConvertsTheReadersText) {
  const ReplyTextOptions plain{};
  // The option sets the cases share: plain conversion, tagline stripping, stripping with a named
  // tear line, and both character filters.
  const ReplyTextOptions strip{.strip_taglines = true};
  const ReplyTextOptions strip_named{.strip_taglines = true, .tear_line_name = true};
  const ReplyTextOptions filters{.lo_bit_filter = true, .hi_bit_filter = true};
  const std::vector<TextCase> cases = {
      {"no text blocks", "", plain, ""},
      {"blocks of blanks only", std::string(300, ' '), plain, ""},
      {"line ends become CR LF", "Hello" + kE3 + "World" + kE3, plain, "Hello\r\nWorld\r\n"},
      {"a last line without its line end", "Hello" + kE3 + "Bye", plain, "Hello\r\nBye"},
      {"control characters kept without the filter", "a\x01\x1b\tb" + kE3, plain,
       "a\x01\x1b\tb\r\n"},
      {"low filter: control characters but LF, CR and ESC become ~",
       std::string("a\x01\x1b\t\n\rb\x1f") + kE3, filters, "a~\x1b~\n\rb~\r\n"},
      {"high filter: 127 and above become #, 0xE3 stays a line end",
       "caf\x82 \x7f\xff" + kE3, filters, "caf# ##\r\n"},
      {"high characters kept without the filter", "caf\x82" + kE3, plain, "caf\x82\r\n"},
      {"a tear line without stripping stays with its tagline",
       "Text" + kE3 + "---" + kE3 + "Tagline" + kE3, plain,
       "Text\r\n---\r\nTagline\r\n"},
      {"stripping drops the tagline", "Text" + kE3 + "---" + kE3 + "Tagline" + kE3, strip,
       "Text\r\n---\r\n"},
      {"stripping names the product in the tear line",
       "Text" + kE3 + "---" + kE3 + "Tagline" + kE3 + std::string(200, 'x'), strip_named,
       "Text\r\n--- Ostrel 3.2\r\n"},
      {"a line that only begins with --- is no tear line",
       "Text" + kE3 + "--- x" + kE3 + "More" + kE3, strip, "Text\r\n--- x\r\nMore\r\n"},
  };
  // SCOPED_TRACE attaches the case name to any failure, because every case runs in this one test.
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Finished(c.reader, c.options), c.expected);
  }
}

TEST(ReplyTextTest, ATearLineSplitAcrossBlocksIsFoundAndStripped) {
  // Block 1 ends with the line end and the first dash; block 2 starts with
  // the other two dashes and the closing line end.
  const std::string block1 = std::string(126, 'a') + kE3 + "-";
  const std::string reader = block1 + "--" + kE3 + "Tagline" + kE3 + "more";
  // The first dash is converted along with block 1, so each expected result adds only the rest of
  // the tear line after it.
  const std::string before = std::string(126, 'a') + "\r\n-";
  EXPECT_EQ(Finished(reader, {.strip_taglines = true}), before + "--\r\n");
  EXPECT_EQ(Finished(reader, {.strip_taglines = true, .tear_line_name = true}),
            before + "-- Ostrel 3.2\r\n");
  // With no options the tear line is still flagged, but the tagline and the text after it are
  // kept.
  ReplyText unstripped = ReadReplyText(Blocks(reader), {});
  EXPECT_TRUE(unstripped.tear_line);
  DropTrailingBlankPieces(unstripped);
  EXPECT_EQ(unstripped.Joined(), before + "--\r\nTagline\r\nmore");
}

TEST(ReplyTextTest, ATearLineThatClosesABlockIsStrippedWithThatBlock) {
  // 123 + 1 + 3 + 1 = 128, so the tear line and its line end are the last bytes of block 1.
  const std::string reader =
      std::string(123, 'a') + kE3 + "---" + kE3 + "Tagline" + kE3 + "more" + kE3;
  EXPECT_EQ(Finished(reader, {.strip_taglines = true, .tear_line_name = true}),
            std::string(123, 'a') + "\r\n--- Ostrel 3.2\r\n");
}

TEST(ReplyTextTest, SeventyNineCharactersAndALineEndCrossAPiece) {
  // 79 characters plus the CR make 80 and fill piece 1, so the LF of the same line end opens piece
  // 2.
  ReplyText text = ReadReplyText(Blocks(std::string(79, 'x') + kE3 + "next" + kE3), {});
  EXPECT_EQ(text.Piece(1), std::string(79, 'x') + "\r");
  EXPECT_EQ(text.Piece(2), "\nnext\r\n");
  EXPECT_EQ(text.count, 2);
}

TEST(ReplyTextTest, EightyBlanksAreDroppedAndTheTextStaysInEightyCharacterPieces) {
  const std::string reader = "a" + kE3 + std::string(78, ' ') + std::string(80, ' ') + "b";
  ReplyText text = ReadReplyText(Blocks(reader), {});
  // The width check runs before the blank pieces are dropped, so it covers the raw pieces as well.
  for (int n = 1; n <= text.count; ++n) EXPECT_LE(text.Piece(n).size(), kReplyPieceWidth);
  // "a\r\n" + 77 blanks fill piece 1; the next 80 blanks vanish.
  DropTrailingBlankPieces(text);
  EXPECT_EQ(text.count, 2);
  EXPECT_EQ(text.Piece(1), "a\r\n" + std::string(77, ' '));
  // Of the 81 blanks left after piece 1, only one whole blank piece of 80 goes, and the one
  // remaining blank stays in front of b.
  EXPECT_EQ(text.Piece(2), " b");
}

TEST(ReplyTextTest, TextBeyondOneHundredPiecesEndsInTheNotice) {
  ReplyText text = ReadReplyText(
      Blocks("Text" + kE3 + "---" + kE3 + std::string(8100, 'y')), {});
  // The text stops at 98 full pieces, and the notice takes piece 99 as the last one.
  EXPECT_EQ(text.count, 99);
  EXPECT_EQ(text.Piece(99), kTooLongNotice);
  EXPECT_EQ(text.Piece(98), std::string(80, 'y'));
  EXPECT_FALSE(text.tear_line);  // the notice replaced what followed it
}

TEST(ReplyTextTest, ALineEndWithPieceOneHundredAtSeventyNineDoesNotOverwriteIt) {
  // 99 full pieces and 79 characters, then a line end and more text.
  const std::string reader = std::string(99 * 80 + 79, 'z') + kE3 + "tail";
  ReplyText text = ReadReplyText(Blocks(reader), {});
  EXPECT_EQ(text.count, 99);
  EXPECT_EQ(text.Piece(99), kTooLongNotice);
  EXPECT_EQ(text.Piece(98), std::string(80, 'z'));
}

TEST(ReplyTextTest, AnEmptyTextKeepsAnEmptyFirstPiece) {
  // No blocks, two blocks of blanks, and a line end followed by blanks all reduce to a single
  // empty piece rather than none.
  for (const std::string& reader : {std::string(), std::string(256, ' '), kE3 + "  "}) {
    ReplyText text = ReadReplyText(Blocks(reader), {});
    DropTrailingBlankPieces(text);
    EXPECT_EQ(text.count, 1);
    EXPECT_EQ(ReplyTextRecords(text).size(), 1U);
  }
}

TEST(ReplyTextTest, TextRecordsHold255Characters) {
  // Records hold up to 255 characters each: 600 splits into 255 + 255 + 90, and an empty text
  // still yields one empty record.
  for (const auto& [length, records] :
       std::vector<std::pair<std::size_t, std::vector<std::size_t>>>{
           {0, {0}}, {255, {255}}, {256, {255, 1}}, {510, {255, 255}}, {600, {255, 255, 90}}}) {
    SCOPED_TRACE(length);
    ReplyText text = ReadReplyText(Blocks(std::string(length, 'q')), {});
    DropTrailingBlankPieces(text);
    std::vector<std::size_t> sizes;
    for (const MsgTxtRecord& r : ReplyTextRecords(text)) sizes.push_back(r.Text().size());
    EXPECT_EQ(sizes, records);
  }
}

TEST(ReplyTextTest, HandlesAnyBytes) {
  // Every byte value, in blocks of any length, never leaves a piece longer
  // than 80 or more than 100 pieces.
  std::vector<std::uint8_t> bytes;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) {
      // Because 7 is odd, each round covers all 256 byte values; 40 rounds make 10240 bytes, which
      // is more than 100 pieces can hold.
      bytes.push_back(static_cast<std::uint8_t>((b * 7 + round) & 0xFF));
    }
  }
  // Lengths of 1, 127 and 129 are not whole blocks, so the converter is also tested on a short
  // last block.
  for (std::size_t length : {std::size_t{1}, std::size_t{127}, std::size_t{129}, bytes.size()}) {
    for (const ReplyTextOptions& o :
         {ReplyTextOptions{}, ReplyTextOptions{true, true, true, true}}) {
      ReplyText text = ReadReplyText(std::span(bytes).first(length), o);
      EXPECT_GE(text.count, 1);
      EXPECT_LE(text.count, kReplyPieces);
      for (const std::string& piece : text.pieces) EXPECT_LE(piece.size(), kReplyPieceWidth);
    }
  }
}

// ---- Header rules on plain values -------------------------------------------

TEST(ReplyHeaderTest, NetAddressText) {
  // The point is appended as ".3" only when it is nonzero.
  EXPECT_EQ(NetAddressText({1, 234, 5, 0}), "(1:234/5)");
  EXPECT_EQ(NetAddressText({2, 250, 10, 3}), "(2:250/10.3)");
}

TEST(ReplyHeaderTest, ReadsTheNetmailDestination) {
  struct Case {
    std::string first_line;
    NetAddress before;
    bool named;
    NetAddress after;
  };
  // NET> is matched without regard to case and only at the start of the first line, and the point
  // is always dropped. A zone that is not a number keeps the zone of before, while a non-numeric
  // net or node becomes 0.
  const std::vector<Case> cases = {
      {"NET> 2:250/10", {}, true, {2, 250, 10, 0}},
      {"net>3:1/2.7", {}, true, {3, 1, 2, 0}},
      {"NET> x:250/10", {5, 9, 9, 0}, true, {5, 250, 10, 0}},   // the zone of before stays
      {"NET> 2:abc/zz", {5, 9, 9, 0}, true, {2, 0, 0, 0}},       // no net or node: 0
      {"NET>", {5, 9, 9, 0}, true, {5, 0, 0, 0}},
      {"Hello NET> 2:250/10", {5, 9, 9, 0}, false, {5, 9, 9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    ReplyText text;
    text.Piece(1) = c.first_line + "\r\n";
    NetAddress dest = c.before;
    EXPECT_EQ(ReadNetmailDestination(text, dest), c.named);
    EXPECT_EQ(dest, c.after);
  }
}

TEST(ReplyHeaderTest, FieldsLoseTrailingBlanksAndControlCharacters) {
  // HeaderName starts each blank-separated word with a capital and lowercases the rest, so the
  // apostrophe and the hyphen do not start new words.
  EXPECT_EQ(TrimmedField("Hello \x01\t  "), "Hello");
  EXPECT_EQ(HeaderName("JOHN o'BRIEN-SMITH   "), "John O'brien-smith");
  EXPECT_EQ(HeaderName("   "), "");
}

struct OriginCase {
  const char* name;
  std::string reader;  // the reader's text
  std::string own_origin;
  std::uint8_t attributes;
  std::string expected_end;  // how the stored text ends
  int pieces;
};

TEST(ReplyHeaderTest, EchomailRepliesEndInTheOriginLine) {
  ConfigRa ra;
  // Address index 2 on the board picks this address, whose zone, net and node become the header's
  // origin.
  ra.SetAddress(2, {2, 250, 10, 3});
  ra.SetDefaultOrigin("The default origin");
  const std::string origin60(60, 'o');
  // Fills 99 pieces and part of the last.
  const std::string full = std::string(7929, 'f') + kE3 + "---" + kE3;
  const std::vector<OriginCase> cases = {
      {"no tear line: one is added", "Hi" + kE3, "", kBoardOriginWithAddress,
       "Hi\r\n\r---\r * Origin: The default origin (2:250/10.3)\r", 2},
      {"an origin too long for one line with the address: two lines",
       "Hi" + kE3 + "---" + kE3, origin60, kBoardOriginWithAddress,
       "---\r\n * Origin: " + origin60 + "\r(2:250/10.3)\r", 3},
      {"without attribute bit 0 no origin line", "Hi" + kE3, "", 0, "Hi\r\n", 2},
      {"a full text: notice, origin and address in the last three pieces", full, origin60,
       kBoardOriginWithAddress,
       std::string(kTooLongNotice) + " * Origin: " + origin60 + "\r(2:250/10.3)\r", 100},
  };
  for (const OriginCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardRecord board;
    board.SetName("Echo");
    board.SetType(kBoardEchomail);
    board.SetAttributes(c.attributes);
    board.SetOriginLine(c.own_origin);
    board.SetAddressIndex(2);
    const ReplyHeaderContext context{.board = board,
                                     .board_type = kBoardEchomail,
                                     .board_kind = 0,
                                     .config_ra = ra,
                                     .caller_name = "ANN CALLER",
                                     .caller_alias = "",
                                     .now = {}};
    ReplyText text = ReadReplyText(Blocks(c.reader), {});
    NetAddress dest;
    QwkHeader reply;
    // The conference number in the reply header becomes the board number of the stored message.
    reply.bytes[QwkHeader::kConfNumberOffset] = 7;
    const MsgHdrRecord header = BuildReplyHeader(reply, text, context, dest);
    const std::string stored = text.Joined();
    // On a failure, the last 100 stored characters are printed to show how the text actually ends.
    EXPECT_TRUE(stored.ends_with(c.expected_end)) << stored.substr(stored.size() - 100);
    EXPECT_EQ(text.count, c.pieces);
    for (const std::string& piece : text.pieces) EXPECT_LE(piece.size(), kReplyPieceWidth);
    EXPECT_EQ(header.MsgAttr(), AttrLocal | AttrEchoUnmoved);
    EXPECT_EQ(header.OrigZone(), 2);
    EXPECT_EQ(header.OrigNet(), 250);
    EXPECT_EQ(header.OrigNode(), 10);
    EXPECT_EQ(header.Board(), 7);
    // The upper-case caller name comes out in the capitalisation that HeaderName gives.
    EXPECT_EQ(header.WhoFrom(), "Ann Caller");
  }
}

}  // namespace
}  // namespace ostrel
