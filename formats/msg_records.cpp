// Text and pointer helpers over the Hudson message base records.
#include "formats/msg_records.hpp"

#include <algorithm>

namespace ostrel {

bool IsNewMessage(const MsgIdxRecord& entry, const LastReadRecord& last_read) {
  if (!IsHudsonBoard(entry.Board())) return false;
  // Both sides widened: a signed message number against an unsigned pointer.
  return static_cast<std::int32_t>(entry.MsgNum()) >
         static_cast<std::int32_t>(last_read.LastRead(entry.Board()));
}

std::vector<MsgTxtRecord> SplitText(std::string_view text) {
  std::vector<MsgTxtRecord> records;
  do {
    std::size_t take = std::min(text.size(), MsgTxtRecord::kCapacity);
    MsgTxtRecord record;
    record.SetText(text.substr(0, take));
    records.push_back(record);
    text.remove_prefix(take);
  } while (!text.empty());
  return records;
}

std::string JoinText(std::span<const MsgTxtRecord> records) {
  std::string text;
  for (const MsgTxtRecord& record : records) text += record.Text();
  return text;
}

}  // namespace ostrel
