// The door user record of the older 3.0 layout, 1240 bytes, as USRCONV reads
// it from OSUSER.DAT. Texts are counted strings; flags are one byte; the
// per-board arrays hold board b = 1..200 at offset + (b - 1).
//
//   OFFSET  SIZE  FIELD
//        0    36  UserName, capacity 35
//       36   200  Selected flag per board
//      236   200  AllMail flag per board
//      436   200  PersonalOnly flag per board
//      636   200  OwnMail flag per board
//      836   400  per-board words that the current layout does not carry over
//     1236     1  IncludeBulletins flag
//     1237     1  IncludeNewFiles flag
//     1238     1  Protocol character
//     1239     1  Packer character
//
// The first 836 bytes and the four settings have the same places and
// meaning as in the current 1245-byte record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bytes.hpp"

namespace ostrel {

inline constexpr std::size_t kUser30Size = 1240;

struct User30 : ByteImage<kUser30Size> {
  static constexpr std::size_t kUserNameOffset = 0;
  // The four per-board flag arrays, Selected to OwnMail, one after another.
  static constexpr std::size_t kBoardFlagsOffset = 36;
  static constexpr std::size_t kBoardFlagsSize = 800;
  static constexpr std::size_t kSettingsOffset = 1236;
  static constexpr std::size_t kSettingsSize = 4;

  std::string UserName() const { return GetCounted(span(), kUserNameOffset, 35); }
  // Selected, AllMail, PersonalOnly and OwnMail as stored, 4 x 200 bytes.
  ConstBytes BoardFlags() const { return span().subspan(kBoardFlagsOffset, kBoardFlagsSize); }
  std::uint8_t IncludeBulletins() const { return bytes[kSettingsOffset]; }
  std::uint8_t IncludeNewFiles() const { return bytes[kSettingsOffset + 1]; }
  char Protocol() const { return static_cast<char>(bytes[kSettingsOffset + 2]); }
  char Packer() const { return static_cast<char>(bytes[kSettingsOffset + 3]); }
};

static_assert(sizeof(User30) == kUser30Size);
static_assert(User30::kSettingsOffset + User30::kSettingsSize == kUser30Size);

}  // namespace ostrel
