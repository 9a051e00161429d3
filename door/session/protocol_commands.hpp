// The external protocols of the call and the substitution of "#P", "#B" and
// "#F" in their command strings.
//
// The four definitions are copied from the configuration once at start-up;
// the commands are widened from 50 to 70 characters to make room for the
// port, the speed and the packet path. Each token is replaced at its first
// occurrence only, found without regard to case, and every result is cut
// to 70 characters: "dsz port #p speed #b sz #f #f" on COM2 at 2400 baud
// becomes "dsz port 2 speed 2400 sz C:\00012345.678\DEMO.QWK #f".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/door_config.hpp"

namespace ostrel {

inline constexpr std::size_t kExtNameCapacity = 40;
inline constexpr std::size_t kExtProgramCapacity = 12;
inline constexpr std::size_t kExtCommandCapacity = 70;

struct ExtProtocolEntry {
  std::string name;         // empty: no such protocol
  std::string program;      // empty: nothing to search for
  std::string send_cmd;     // at most 70 characters
  std::string receive_cmd;  // at most 70 characters
  bool operator==(const ExtProtocolEntry&) const = default;
};

using ExtProtocolTable = std::array<ExtProtocolEntry, kExtProtocolCount>;

// Entries 1..4 (index 0..3) from `ExtProtocols` of the configuration.
[[nodiscard]] ExtProtocolTable BuildExtProtocolTable(const DoorConfig& config);

// Inserts `value` where the first `token` (compared without regard to case)
// starts and deletes the token's characters; the result is cut to 70. Text
// without the token comes back unchanged.
[[nodiscard]] std::string ReplaceFirstToken(std::string_view text, std::string_view token,
                                            std::string_view value);

// What the tokens stand for in one call.
struct CommandValues {
  int port = 1;                 // COM port counted from 1
  std::uint32_t baud = 0;       // the caller's speed from the drop file
  std::string packet_path;      // WorkDir + "\" + QwkBbsId + ".QWK"
  std::string reply_path;       // WorkDir + "\" + QwkBbsId + ".REP"
};

// For each entry: #P in SendCmd then ReceiveCmd, then #B in both, then #F
// in SendCmd (the packet) and in ReceiveCmd (the reply packet).
void SubstituteCommandTokens(ExtProtocolTable& table, const CommandValues& values);

}  // namespace ostrel
