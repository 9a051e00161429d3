// The text conversion of the message export.
#include "door/export/qwk_text.hpp"

#include <algorithm>

#include "formats/product.hpp"

namespace ostrel {

namespace {

constexpr char kCtrlA = 1;
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kSoftCr = static_cast<char>(0x8D);
constexpr char kLineEnd = static_cast<char>(0xE3);
constexpr std::string_view kSeenByMark = "\x01SE";

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Collects converted characters and cuts them into blocks.
class BlockCutter {
 public:
  void Append(char c) {
    pending_.push_back(c);
    if (c == kLineEnd) {
      line_length_ = 0;
    } else {
      ++line_length_;
    }
    if (line_length_ > kQwkLineWidth) Wrap();
    while (pending_.size() >= kQwkBlockSize) {
      QwkBlock block;
      std::copy_n(pending_.begin(), kQwkBlockSize, block.begin());
      blocks_.push_back(block);
      pending_.erase(0, kQwkBlockSize);
    }
  }

  std::vector<QwkBlock> Finish() {
    if (!pending_.empty()) {
      if (pending_.back() != kLineEnd) pending_.push_back(kLineEnd);
      pending_.resize(kQwkBlockSize, ' ');
      QwkBlock block;
      std::copy_n(pending_.begin(), kQwkBlockSize, block.begin());
      blocks_.push_back(block);
      pending_.clear();
    }
    return std::move(blocks_);
  }

 private:
  // The line has reached 79 characters. Its last space becomes the line
  // end. Only the part of the line still pending is searched: a space
  // before the line's start belongs to an earlier line, and one in a block
  // already cut cannot be changed. With no such space the line is broken
  // hard, so that it keeps 78 characters and the 79th starts the next.
  void Wrap() {
    const std::size_t line_start = pending_.size() - std::min(pending_.size(), line_length_);
    const std::size_t space = pending_.rfind(' ');
    if (space != std::string::npos && space >= line_start) {
      pending_[space] = kLineEnd;
      line_length_ = pending_.size() - space - 1;
      return;
    }
    pending_.insert(pending_.size() - 1, 1, kLineEnd);
    line_length_ = 1;
  }

  std::string pending_;
  std::size_t line_length_ = 0;
  std::vector<QwkBlock> blocks_;
};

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
    if (c == kCr || c == kSoftCr) {
      out.Append(kLineEnd);
    } else if (c != kLf) {
      out.Append(c);
    }
    ++i;
  }
  return true;
}

}  // namespace

std::vector<QwkBlock> ConvertMessageText(std::span<const std::string> records) {
  BlockCutter out;
  for (const std::string& record : records) {
    if (!ConvertRecord(record, out)) break;
  }
  return out.Finish();
}

std::vector<QwkBlock> ConvertMessageText(std::span<const MsgTxtRecord> records) {
  std::vector<std::string> texts;
  texts.reserve(records.size());
  for (const MsgTxtRecord& record : records) texts.push_back(record.Text());
  return ConvertMessageText(std::span<const std::string>(texts));
}

bool NamesCaller(std::string_view field, std::string_view caller_name,
                 std::string_view caller_alias) {
  std::string padded(field);
  if (padded.size() < 25) padded.resize(25, ' ');
  const std::string name = ProperCase(padded);
  // A caller without a second name has a blank alias; a blank field does
  // not name anybody.
  if (TrimBlanks(name).empty()) return false;
  return name == caller_name || name == caller_alias;
}

bool AddressedToCaller(std::string_view qwk_to, std::string_view caller_name,
                       std::string_view caller_alias) {
  const std::string to = ProperCase(TrimBlanks(qwk_to));
  if (to.empty()) return false;
  return to == ProperCase(TrimBlanks(caller_name)) || to == ProperCase(TrimBlanks(caller_alias));
}

}  // namespace ostrel
