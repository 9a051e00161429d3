/*
 * Turns a reply's header block and its board's settings into the message-base header, and finishes
 * the reply text first. BuildReplyHeader drops trailing blank pieces, then, for an echomail board,
 * appends the tear and origin lines. Only after that does it fill the header. Names are trimmed of
 * trailing blanks and control bytes and put in proper case, while the subject is only trimmed. A
 * netmail reply's destination is read from a leading "NET>" line and carried to the next netmail
 * reply through the caller's `netmail_destination`.
 */
#include "door/reply/reply_header.hpp"

#include <algorithm>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "formats/product.hpp"
#include "platform/ascii_case.hpp"

namespace ostrel {

namespace {

// Longest texts kept: the address text, the origin line before its address, and the header's names
// and subject.
constexpr std::size_t kAddressTextCapacity = 20;
constexpr std::size_t kOriginCapacity = 255;
constexpr std::size_t kWhoCapacity = 35;
constexpr std::size_t kSubjectCapacity = 72;

// The 25 characters of a name field of the reply's header block.
std::string_view RawField(const QwkHeader& reply, std::size_t offset) {
  return {reinterpret_cast<const char*>(reply.bytes.data() + offset), QwkHeader::kNameSize};
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  // When the text is all blanks, find_last_not_of gives npos and npos + 1 wraps to 0, so the
  // result is empty; "ab  " keeps "ab".
  return text.substr(0, std::min(text.size(), text.find_last_not_of(' ') + 1));
}

// `field` without the blanks and control characters at its end.
std::string_view TrimmedView(std::string_view field) {
  // The cast keeps bytes above 127 from reading as negative and being cut; NUL padding and control
  // characters are both at or below ' '.
  while (!field.empty() && static_cast<unsigned char>(field.back()) <= ' ') {
    field.remove_suffix(1);
  }
  return field;
}

// The words of `text` between any of `separators`; runs of separators make
// no empty words.
std::vector<std::string_view> Words(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    at = text.find_first_not_of(separators, at);
    if (at == std::string_view::npos) break;
    std::size_t end = text.find_first_of(separators, at);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// A word of a "NET>" line as a number: decimal digits with blanks around
// them, at most 65535.
bool ReadNumber(std::string_view word, std::uint16_t& out) {
  const std::size_t first = word.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  // Blanks are allowed because the words come from a line like "NET> 1:2/3", where the zone word
  // is " 1".
  word = word.substr(first, word.find_last_not_of(' ') - first + 1);
  std::uint32_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so the value is refused before it can grow past 32 bits; "70000"
    // fails at its last digit.
    if (value > 0xFFFF) return false;
  }
  out = static_cast<std::uint16_t>(value);
  return true;
}

// Moves to a fresh piece after the text for the origin line. When the text
// is full, the notice goes into piece 99 and the origin into piece 100.
void StartOriginPiece(ReplyText& text) {
  // A blank last piece is reused as the origin piece rather than a new one being added.
  if (IsBlankText(text.Piece(text.count))) return;
  // With all pieces used, the last two are overwritten, losing whatever text they held.
  if (text.count == kReplyPieces) {
    text.Piece(kReplyPieces - 1) = std::string(kTooLongNotice);
    text.Piece(kReplyPieces).clear();
    return;
  }
  ++text.count;
  text.Piece(text.count).clear();
}

// The origin line of an echomail reply: a tear line first unless the reply
// has its own, then " * Origin: " with the board's origin and address.
void AddOriginLine(ReplyText& text, const ReplyHeaderContext& context) {
  const std::string address =
      NetAddressText(context.config_ra.Address(context.board.AddressIndex()))
          .substr(0, kAddressTextCapacity);
  std::string own = context.board.OriginLine();
  if (own.empty()) own = context.config_ra.DefaultOrigin();
  // A reply that already has its own tear line gets no "---" line added.
  std::string origin =
      (text.tear_line ? std::string(" * Origin: ") : std::string("\r---\r * Origin: ")) + own;
  if (origin.size() > kOriginCapacity) origin.resize(kOriginCapacity);

  StartOriginPiece(text);
  if (!context.board.HasAttribute(kBoardOriginWithAddress)) return;
  // The 2 is room for the blank before the address and the closing '\r'.
  if (origin.size() + address.size() + 2 <= kReplyPieceWidth) {
    std::string& piece = text.Piece(text.count);
    piece.assign(origin).append(1, ' ').append(address).append(1, '\r');
    return;
  }
  // Origin and address on a line each.
  const std::string origin_piece = (origin + "\r").substr(0, kReplyPieceWidth);
  // When full, pieces 98 to 100 become the notice, the origin and the address.
  if (text.count == kReplyPieces) {
    text.Piece(kReplyPieces - 2) = std::string(kTooLongNotice);
    text.Piece(kReplyPieces - 1) = origin_piece;
    text.Piece(kReplyPieces) = address + "\r";
    return;
  }
  text.Piece(text.count) = origin_piece;
  ++text.count;
  text.Piece(text.count) = address + "\r";
}

}  // namespace

std::string NetAddressText(const NetAddress& address) {
  // A point of 0 is left out: zone 2, net 280, node 1 gives "(2:280/1)".
  if (address.point != 0) {
    return fmt::format(FMT_COMPILE("({}:{}/{}.{})"), address.zone, address.net, address.node,
                       address.point);
  }
  return fmt::format(FMT_COMPILE("({}:{}/{})"), address.zone, address.net, address.node);
}

std::string TrimmedField(std::string_view field) { return std::string(TrimmedView(field)); }

std::string HeaderName(std::string_view field) { return ProperCase(TrimmedView(field)); }

void DropTrailingBlankPieces(ReplyText& text) {
  // Piece 1 is never removed, so the text always has at least one piece.
  while (text.count > 1 && IsBlankText(text.Piece(text.count))) {
    text.Piece(text.count).clear();
    --text.count;
  }
  std::string& last = text.Piece(text.count);
  last.erase(std::min(last.size(), last.find_last_not_of(' ') + 1));
}

bool ReadNetmailDestination(const ReplyText& text, NetAddress& destination) {
  const std::string& first = text.Piece(1);
  // The first four characters are compared after upper-casing; a first piece shorter than four
  // never matches.
  if (UpperCase(first.substr(0, 4)) != "NET>") return false;
  // "NET> 1:2/3\r" splits into "NET", " 1", "2" and "3", so the zone, net and node are words 1 to
  // 3.
  const std::vector<std::string_view> words = Words(first, "\r./:>");
  std::uint16_t zone = 0;
  // The zone is replaced only when it reads as a number. Net and node are set to 0 first, and
  // ReadNumber writes only on success, so an unreadable net or node stays 0.
  if (words.size() > 1 && ReadNumber(words[1], zone)) destination.zone = zone;
  destination.net = 0;
  destination.node = 0;
  if (words.size() > 2) (void)ReadNumber(words[2], destination.net);
  if (words.size() > 3) (void)ReadNumber(words[3], destination.node);
  return true;
}

MsgHdrRecord BuildReplyHeader(const QwkHeader& reply, ReplyText& text,
                              const ReplyHeaderContext& context,
                              NetAddress& netmail_destination) {
  // Done before the origin line so that it follows the last real line of text.
  DropTrailingBlankPieces(text);
  const bool echomail = context.board_type == kBoardEchomail;
  const bool netmail = context.board_type == kBoardNetmail;
  if (echomail) AddOriginLine(text, context);

  MsgHdrRecord header;
  header.SetReplyTo(reply.RefNumber());
  if (echomail || netmail) {
    const NetAddress own = context.config_ra.Address(context.board.AddressIndex());
    header.SetOrigZone(static_cast<std::uint8_t>(own.zone));
    header.SetOrigNet(own.net);
    header.SetOrigNode(own.node);
  }
  // The destination fields are set only for a netmail reply that begins with a "NET>" line.
  if (netmail && ReadNetmailDestination(text, netmail_destination)) {
    header.SetDestZone(static_cast<std::uint8_t>(netmail_destination.zone));
    header.SetDestNet(netmail_destination.net);
    header.SetDestNode(netmail_destination.node);
  }

  std::uint8_t attr = AttrLocal;
  // Private either by the reply's own flag or because the board takes only private messages.
  if (reply.IsPrivate() || context.board_kind == kBoardPrivateOnly) attr |= AttrPrivate;
  if (echomail) attr |= AttrEchoUnmoved;
  if (netmail) attr |= AttrNetmail | AttrNetUnmoved;
  header.SetMsgAttr(attr);
  header.SetBoard(reply.ConfNumber());

  const DateTime& now = context.now;
  header.SetPostDate(
      fmt::format(FMT_COMPILE("{:02d}-{:02d}-{:02d}"), now.month, now.day, now.year % 100));
  header.SetPostTime(fmt::format(FMT_COMPILE("{:02d}:{:02d}"), now.hour, now.minute));

  header.SetWhoTo(
      std::string_view(HeaderName(RawField(reply, QwkHeader::kToOffset))).substr(0, kWhoCapacity));
  std::string from;
  // The name as written in the reply wins, then the caller's alias, then the caller's full name.
  if (context.board.HasAttribute(kBoardFromAsWritten)) {
    from = HeaderName(RawField(reply, QwkHeader::kFromOffset));
  } else if (context.board.HasAttribute(kBoardUseAlias)) {
    from = ProperCase(TrimTrailingBlanks(context.caller_alias));
  } else {
    from = ProperCase(TrimTrailingBlanks(context.caller_name));
  }
  header.SetWhoFrom(std::string_view(from).substr(0, kWhoCapacity));
  // The subject is trimmed and cut to 72 but keeps its case.
  header.SetSubject(
      TrimmedView(RawField(reply, QwkHeader::kSubjectOffset)).substr(0, kSubjectCapacity));
  return header;
}

}  // namespace ostrel
