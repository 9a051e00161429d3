// The configuration record of the older 3.0 layout, one 4121-byte record,
// as CFGCONV reads it. Little-endian; texts are counted strings (one length
// byte, then the capacity in character bytes); flags are one byte each;
// per-board arrays hold board b = 1..200 at offset + (b - 1) x element size.
//
//   OFFSET  SIZE  FIELD
//        0     6  version text, capacity 5 (never read)
//        6    26  SysopName, capacity 25
//       32     4  Reserved, carried through untouched
//       36     9  QwkBbsId, capacity 8
//       45    41  RaSystemPath, capacity 40
//       86    41  ExitInfoPath, capacity 40
//      127    41  UserFilePath, capacity 40
//      168    41  LocalMailPath, capacity 40
//      209    41  RequiredConfs, capacity 40
//      250     4  DefaultFileExt, capacity 3
//      254    20  ten int16 message limits: MaxMsgs Local/300/1200/2400/9600,
//                 then MaxConfMsgs Local/300/1200/2400/9600
//      274     6  flags: files, page, list messages, list files,
//                 system information, message counts
//      280   417  three compression methods, 139 bytes each (PackerDef layout)
//      697   624  four external protocols, 156 bytes each (ProtocolDef layout)
//     1321   200  LoBitFilter flag per board
//     1521   200  HiBitFilter flag per board
//     1721   200  StripTaglines flag per board
//     1921  2200  ConfShortName per board, texts of capacity 10
//
// The 3.0 layout has no work drive, tear-line flag, new-user subtraction,
// built-in protocol flags, screens or bulletins.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/door_config.hpp"
#include "platform/bytes.hpp"

namespace ostrel {

inline constexpr std::size_t kConfig30Size = 4121;

struct Config30 : ByteImage<kConfig30Size> {
  static constexpr std::size_t kSysopNameOffset = 6;
  static constexpr std::size_t kReservedOffset = 32;
  static constexpr std::size_t kReservedSize = 4;
  static constexpr std::size_t kQwkBbsIdOffset = 36;
  static constexpr std::size_t kRaSystemPathOffset = 45;
  static constexpr std::size_t kExitInfoPathOffset = 86;
  static constexpr std::size_t kUserFilePathOffset = 127;
  static constexpr std::size_t kLocalMailPathOffset = 168;
  static constexpr std::size_t kRequiredConfsOffset = 209;
  static constexpr std::size_t kDefaultFileExtOffset = 250;
  static constexpr std::size_t kLimitsOffset = 254;
  static constexpr std::size_t kFlagsOffset = 274;
  static constexpr std::size_t kPackersOffset = 280;
  static constexpr std::size_t kPackerSize = 139;
  static constexpr std::size_t kProtocolsOffset = 697;
  static constexpr std::size_t kProtocolSize = 156;
  static constexpr std::size_t kLoBitFilterOffset = 1321;
  static constexpr std::size_t kHiBitFilterOffset = 1521;
  static constexpr std::size_t kStripTaglinesOffset = 1721;
  static constexpr std::size_t kConfShortNameOffset = 1921;
  static constexpr std::size_t kConfShortNameSize = 11;

  std::string SysopName() const { return GetCounted(span(), kSysopNameOffset, 25); }
  std::array<std::uint8_t, kReservedSize> Reserved() const {
    std::array<std::uint8_t, kReservedSize> r{};
    std::copy_n(bytes.begin() + kReservedOffset, kReservedSize, r.begin());
    return r;
  }
  std::string QwkBbsId() const { return GetCounted(span(), kQwkBbsIdOffset, 8); }
  std::string RaSystemPath() const { return GetCounted(span(), kRaSystemPathOffset, 40); }
  std::string ExitInfoPath() const { return GetCounted(span(), kExitInfoPathOffset, 40); }
  std::string UserFilePath() const { return GetCounted(span(), kUserFilePathOffset, 40); }
  std::string LocalMailPath() const { return GetCounted(span(), kLocalMailPathOffset, 40); }
  std::string RequiredConfs() const { return GetCounted(span(), kRequiredConfsOffset, 40); }
  std::string DefaultFileExt() const { return GetCounted(span(), kDefaultFileExtOffset, 3); }

  // Message limits, the ten int16 values at 254 in file order.
  std::int16_t MaxMsgsLocal() const { return GetI16(span(), kLimitsOffset); }
  std::int16_t MaxMsgs300() const { return GetI16(span(), kLimitsOffset + 2); }
  std::int16_t MaxMsgs1200() const { return GetI16(span(), kLimitsOffset + 4); }
  std::int16_t MaxMsgs2400() const { return GetI16(span(), kLimitsOffset + 6); }
  std::int16_t MaxMsgs9600() const { return GetI16(span(), kLimitsOffset + 8); }
  std::int16_t MaxConfMsgsLocal() const { return GetI16(span(), kLimitsOffset + 10); }
  std::int16_t MaxConfMsgs300() const { return GetI16(span(), kLimitsOffset + 12); }
  std::int16_t MaxConfMsgs1200() const { return GetI16(span(), kLimitsOffset + 14); }
  std::int16_t MaxConfMsgs2400() const { return GetI16(span(), kLimitsOffset + 16); }
  std::int16_t MaxConfMsgs9600() const { return GetI16(span(), kLimitsOffset + 18); }

  // The six feature flags at 274 in file order.
  bool EnableFiles() const { return GetFlag(span(), kFlagsOffset); }
  bool EnablePage() const { return GetFlag(span(), kFlagsOffset + 1); }
  bool EnableListMsgs() const { return GetFlag(span(), kFlagsOffset + 2); }
  bool EnableListFiles() const { return GetFlag(span(), kFlagsOffset + 3); }
  bool EnableSysInfo() const { return GetFlag(span(), kFlagsOffset + 4); }
  bool ShowMsgCounts() const { return GetFlag(span(), kFlagsOffset + 5); }

  // Compression method n = 1..3 and external protocol n = 1..4, whose
  // entries have the same layout as in the current record.
  PackerDef Packer(int n) const;
  ProtocolDef ExtProtocol(int n) const;

  // Per-board flags, board 1..200.
  bool LoBitFilter(int board) const { return BoardFlag(kLoBitFilterOffset, board); }
  bool HiBitFilter(int board) const { return BoardFlag(kHiBitFilterOffset, board); }
  bool StripTaglines(int board) const { return BoardFlag(kStripTaglinesOffset, board); }
  std::string ConfShortName(int board) const {
    return GetCounted(span(),
                      kConfShortNameOffset + static_cast<std::size_t>(board - 1) * kConfShortNameSize,
                      10);
  }

 private:
  bool BoardFlag(std::size_t offset, int board) const {
    return GetFlag(span(), offset + static_cast<std::size_t>(board - 1));
  }
};

static_assert(sizeof(Config30) == kConfig30Size);
static_assert(Config30::kConfShortNameOffset + 200 * Config30::kConfShortNameSize ==
              kConfig30Size);
static_assert(Config30::kPackerSize == PackerDef::kSize);
static_assert(Config30::kProtocolSize == ProtocolDef::kSize);
static_assert(Config30::kPackersOffset + 3 * Config30::kPackerSize == Config30::kProtocolsOffset);
static_assert(Config30::kProtocolsOffset + 4 * Config30::kProtocolSize ==
              Config30::kLoBitFilterOffset);

}  // namespace ostrel
