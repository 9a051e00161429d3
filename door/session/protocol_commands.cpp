// The external protocol table and its token substitution.
#include "door/session/protocol_commands.hpp"

#include <algorithm>

#include "platform/ascii_case.hpp"

namespace ostrel {

namespace {

// Only shortens: shorter text comes back as it is, with no padding.
std::string CutTo(std::string text, std::size_t capacity) {
  if (text.size() > capacity) text.resize(capacity);
  return text;
}

bool SameIgnoringCase(char a, char b) { return AsciiUpper(a) == AsciiUpper(b); }

}  // namespace

// All kExtProtocolCount slots are filled, unused ones too, so an empty name in the configuration
// gives an empty entry rather than a missing one.
ExtProtocolTable BuildExtProtocolTable(const DoorConfig& config) {
  ExtProtocolTable table;
  for (int k = 1; k <= kExtProtocolCount; ++k) {
    const ProtocolDef def = config.ExtProtocol(k);
    ExtProtocolEntry& entry = table[static_cast<std::size_t>(k - 1)];
    entry.name = CutTo(def.Name(), kExtNameCapacity);
    entry.program = CutTo(def.Program(), kExtProgramCapacity);
    entry.send_cmd = CutTo(def.SendCmd(), kExtCommandCapacity);
    entry.receive_cmd = CutTo(def.ReceiveCmd(), kExtCommandCapacity);
  }
  return table;
}

std::string ReplaceFirstToken(std::string_view text, std::string_view token,
                              std::string_view value) {
  // The predicate compares both sides uppercased, so "#p" matches "#P".
  const auto at = std::search(text.begin(), text.end(), token.begin(), token.end(),
                              SameIgnoringCase);
  // std::search finds an empty token at the very start, so without the empty check the value would
  // be put in front of the text.
  if (token.empty() || at == text.end()) return CutTo(std::string(text), kExtCommandCapacity);
  const std::size_t pos = static_cast<std::size_t>(at - text.begin());
  std::string out(text.substr(0, pos));
  out.append(value);
  // A match was found, so pos plus the token's length stays within the text.
  out.append(text.substr(pos + token.size()));
  return CutTo(std::move(out), kExtCommandCapacity);
}

void SubstituteCommandTokens(ExtProtocolTable& table, const CommandValues& values) {
  // Both numbers are turned into text once and used for every entry: port 2 gives "2".
  const std::string port = std::to_string(values.port);
  const std::string baud = std::to_string(values.baud);
  for (ExtProtocolEntry& e : table) {
    e.send_cmd = ReplaceFirstToken(e.send_cmd, "#P", port);
    e.receive_cmd = ReplaceFirstToken(e.receive_cmd, "#P", port);
    e.send_cmd = ReplaceFirstToken(e.send_cmd, "#B", baud);
    e.receive_cmd = ReplaceFirstToken(e.receive_cmd, "#B", baud);
    // #F comes last, so a path that holds "#P" or "#B" is not substituted again; SendCmd takes the
    // packet and ReceiveCmd the reply.
    e.send_cmd = ReplaceFirstToken(e.send_cmd, "#F", values.packet_path);
    e.receive_cmd = ReplaceFirstToken(e.receive_cmd, "#F", values.reply_path);
  }
}

}  // namespace ostrel
