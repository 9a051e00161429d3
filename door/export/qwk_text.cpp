// The text conversion of the message export.
#include "door/export/qwk_text.hpp"

#include <algorithm>
#include <array>

#include "platform/ascii_case.hpp"

namespace ostrel {

namespace {

constexpr char kCtrlA = 1;
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kSoftCr = static_cast<char>(0x8D);
constexpr char kLineEnd = static_cast<char>(0xE3);
constexpr std::string_view kSeenByMark = "\x01SE";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Without blanks and tabs at either end (a loop: the library's search for
// one of a set of characters calls memchr for every character).
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Collects converted characters at the end of `out`, where every 128 of
// them make a block (what `out` held before is whole blocks). A block is
// cut as soon as it is full: its characters can no longer change, and only
// the characters after the last cut are pending.
class BlockCutter {
 public:
  explicit BlockCutter(std::string& out) : out_(out) {}

  void AppendLineEnd() {
    out_.push_back(kLineEnd);
    line_length_ = 0;
  }

  // Characters of a line (no line ends among them), taken in pieces that
  // end where the line reaches 79 characters and must wrap.
  void AppendText(std::string_view text) {
    while (!text.empty()) {
      const std::size_t take = std::min(text.size(), kQwkLineWidth + 1 - line_length_);
      // The blocks cut before the last character of the piece came.
      const std::size_t cut = (out_.size() + take - 1) / kQwkBlockSize * kQwkBlockSize;
      out_.append(text.substr(0, take));
      text.remove_prefix(take);
      line_length_ += take;
      if (line_length_ > kQwkLineWidth) Wrap(cut);
    }
  }

  // Closes the last block: a line end unless the text ends with one, then
  // spaces to the block's end.
  void Finish() {
    if (out_.size() % kQwkBlockSize == 0) return;
    if (out_.back() != kLineEnd) out_.push_back(kLineEnd);
    out_.resize((out_.size() + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize, ' ');
  }

 private:
  // The line has reached 79 characters. Its last space becomes the line
  // end. Only the part of the line still pending (after `cut`) is searched:
  // a space before the line's start belongs to an earlier line, and one in
  // a block already cut cannot be changed. With no such space the line is
  // broken hard, so that it keeps 78 characters and the 79th starts the
  // next.
  void Wrap(std::size_t cut) {
    const std::size_t line_start = out_.size() - std::min(out_.size() - cut, line_length_);
    const std::size_t space = std::string_view(out_).substr(line_start).rfind(' ');
    if (space != std::string_view::npos) {
      out_[line_start + space] = kLineEnd;
      line_length_ = out_.size() - (line_start + space) - 1;
      return;
    }
    out_.insert(out_.size() - 1, 1, kLineEnd);
    line_length_ = 1;
  }

  std::string& out_;
  std::size_t line_length_ = 0;
};

// The characters the conversion acts on; every other one is text. A line
// end character in the text itself ends a line as well.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (char c : {kCtrlA, kCr, kLf, kSoftCr, kLineEnd}) special[static_cast<unsigned char>(c)] = true;
  return special;
}();

constexpr bool IsSpecial(char c) { return kSpecial[static_cast<unsigned char>(c)]; }

// Feeds one record's characters; returns false when a control line without
// its CR ended the message text.
bool ConvertRecord(std::string_view text, BlockCutter& out) {
  const std::size_t seen_by = text.find(kSeenByMark);
  if (seen_by != std::string_view::npos) text = text.substr(0, seen_by);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == kCtrlA) {
      const std::size_t cr = text.find(kCr, i);
      if (cr != std::string_view::npos) {
        i = cr + 1;  // the control line and its CR are left out
        continue;
      }
      if (i == 0) {
        ++i;  // a record that starts with ^A and has no CR loses only the ^A
        continue;
      }
      return false;
    }
    if (c == kCr || c == kSoftCr || c == kLineEnd) {
      out.AppendLineEnd();
      ++i;
      continue;
    }
    if (c == kLf) {
      ++i;
      continue;
    }
    // A run of plain text up to the next character acted on.
    std::size_t end = i + 1;
    while (end < text.size() && !IsSpecial(text[end])) ++end;
    out.AppendText(text.substr(i, end - i));
    i = end;
  }
  return true;
}

std::vector<QwkBlock> CutIntoBlocks(std::string_view blocks) {
  std::vector<QwkBlock> out(blocks.size() / kQwkBlockSize);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::copy_n(blocks.data() + i * kQwkBlockSize, kQwkBlockSize, out[i].begin());
  }
  return out;
}

}  // namespace

std::vector<QwkBlock> ConvertMessageText(std::span<const std::string> records) {
  std::string blocks;
  BlockCutter out(blocks);
  for (const std::string& record : records) {
    if (!ConvertRecord(record, out)) break;
  }
  out.Finish();
  return CutIntoBlocks(blocks);
}

void AppendMessageText(std::span<const MsgTxtRecord> records, std::string& out) {
  BlockCutter cutter(out);
  for (const MsgTxtRecord& record : records) {
    if (!ConvertRecord(record.TextView(), cutter)) break;
  }
  cutter.Finish();
}

std::vector<QwkBlock> ConvertMessageText(std::span<const MsgTxtRecord> records) {
  std::string blocks;
  AppendMessageText(records, blocks);
  return CutIntoBlocks(blocks);
}

namespace {

// The case a name is compared in: the first letter of each word upper case,
// the others lower case, taken one character at a time.
class ProperCaser {
 public:
  char Next(char c) {
    if (c == ' ') {
      word_start_ = true;
      return c;
    }
    const char shown = word_start_ ? AsciiUpper(c) : AsciiLower(c);
    word_start_ = false;
    return shown;
  }

 private:
  bool word_start_ = true;
};

// Whether `field` padded with blanks to 25 characters and put in proper
// case equals `name`, without building either text.
bool PaddedProperCaseEquals(std::string_view field, std::string_view name) {
  constexpr std::size_t kWidth = 25;
  if (name.size() != std::max(field.size(), kWidth)) return false;
  ProperCaser caser;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (caser.Next(i < field.size() ? field[i] : ' ') != name[i]) return false;
  }
  return true;
}

// Whether `a` and `b` are equal once both are put in proper case. While
// they are equal their blanks fall on the same places, so one caser serves
// both.
bool ProperCaseEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  ProperCaser caser_a;
  ProperCaser caser_b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (caser_a.Next(a[i]) != caser_b.Next(b[i])) return false;
  }
  return true;
}

}  // namespace

bool NamesCaller(std::string_view field, std::string_view caller_name,
                 std::string_view caller_alias) {
  if (!PaddedProperCaseEquals(field, caller_name) &&
      !PaddedProperCaseEquals(field, caller_alias)) {
    return false;
  }
  // A caller without a second name has a blank alias; a blank field does
  // not name anybody.
  return !TrimBlanks(field).empty();
}

bool AddressedToCaller(std::string_view qwk_to, std::string_view caller_name,
                       std::string_view caller_alias) {
  const std::string_view to = TrimBlanks(qwk_to);
  if (to.empty()) return false;
  return ProperCaseEquals(to, TrimBlanks(caller_name)) ||
         ProperCaseEquals(to, TrimBlanks(caller_alias));
}

}  // namespace ostrel
