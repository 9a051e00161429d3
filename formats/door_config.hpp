// The door's configuration file (OSTREL.CFG): one 5486-byte record,
// `DoorConfig`, in the "3.1" layout, with its entry types `PackerDef` (an
// external archiver) and `ProtocolDef` (an external transfer protocol).
//
// Integers are little-endian; texts are counted strings (one length byte,
// then `capacity` character bytes); a flag is one byte, 0 = off. Per-board
// arrays hold boards 1..200, element b at the array's offset + (b - 1) x
// element size.
//
//   OFFSET  SIZE  FIELD
//        0     6  Version           text, capacity 5 ("3.1")
//        6    26  SysopName         text, capacity 25
//       32     4  Reserved          kept as read; 0 in a new record
//       36     9  QwkBbsId          text, capacity 8, upper case
//       45    41  RaSystemPath      text, capacity 40
//       86    41  ExitInfoPath      text, capacity 40
//      127    41  UserFilePath      text, capacity 40
//      168    41  LocalMailPath     text, capacity 40
//      209     3  WorkDrive         text, capacity 2 ("C:")
//      212    41  RequiredConfs     text, capacity 40, board numbers
//      253     4  DefaultFileExt    text, capacity 3
//      257    10  MaxMsgs{Local,300,1200,2400,9600}         int16 each
//      267    10  MaxConfMsgs{Local,300,1200,2400,9600}     int16 each
//      277     7  EnableFiles, EnablePage, EnableListMsgs, EnableListFiles,
//                 EnableSysInfo, ShowMsgCounts, TearLineName  flags
//      284     2  NewUserSubtract   int16
//      286   417  Packers           3 x PackerDef (286, 425, 564)
//      703     6  EnableXmodem, EnableYmodem, EnableZmodem, EnableXmodem1K,
//                 EnableYmodemG, EnableXmodem1KG               flags
//      709   624  ExtProtocols      4 x ProtocolDef (709, 865, 1021, 1177)
//     1333   200  LoBitFilter       flag per board
//     1533   200  HiBitFilter       flag per board
//     1733   200  StripTaglines     flag per board
//     1933  2200  ConfShortName     200 x text, capacity 10
//     4133    41  WelcomeScreen     text, capacity 40
//     4174    41  NewsScreen        text, capacity 40
//     4215    41  GoodbyeScreen     text, capacity 40
//     4256  1230  Bulletins         30 x text, capacity 40
//
// A board number outside 1..200 or a bulletin number outside 1..30 reads as
// off / empty and is never written: such numbers reach these accessors from
// outside data (reply packets, editors), and a record must not be damaged by
// them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/board.hpp"
#include "platform/bytes.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

inline constexpr int kBulletinCount = 30;
inline constexpr int kPackerCount = 3;
inline constexpr int kExtProtocolCount = 4;

// One compression method (an external archiver), 139 bytes.
//
//   OFFSET  SIZE  FIELD
//        0    31  Name           text, capacity 30; method 2/3 offered only when not empty
//       31    13  PackProgram    text, capacity 12 ("PKZIP.EXE")
//       44    13  UnpackProgram  text, capacity 12
//       57    41  PackOptions    text, capacity 40
//       98    41  UnpackOptions  text, capacity 40
struct PackerDef : ByteImage<139> {
  static constexpr std::size_t kName = 0, kPackProgram = 31, kUnpackProgram = 44,
                               kPackOptions = 57, kUnpackOptions = 98;

  std::string Name() const { return GetCounted(span(), kName, 30); }
  std::string PackProgram() const { return GetCounted(span(), kPackProgram, 12); }
  std::string UnpackProgram() const { return GetCounted(span(), kUnpackProgram, 12); }
  std::string PackOptions() const { return GetCounted(span(), kPackOptions, 40); }
  std::string UnpackOptions() const { return GetCounted(span(), kUnpackOptions, 40); }

  void SetName(std::string_view v) { PutCounted(span(), kName, 30, v); }
  void SetPackProgram(std::string_view v) { PutCounted(span(), kPackProgram, 12, v); }
  void SetUnpackProgram(std::string_view v) { PutCounted(span(), kUnpackProgram, 12, v); }
  void SetPackOptions(std::string_view v) { PutCounted(span(), kPackOptions, 40, v); }
  void SetUnpackOptions(std::string_view v) { PutCounted(span(), kUnpackOptions, 40, v); }
};
static_assert(PackerDef::kSize == 139);

// One external file transfer protocol, 156 bytes. "#P", "#B" and "#F" in the
// command strings stand for the port, the speed and the file.
//
//   OFFSET  SIZE  FIELD
//        0    41  Name        text, capacity 40; the protocol exists when not empty
//       41    13  Program     text, capacity 12 ("DSZ.COM")
//       54    51  SendCmd     text, capacity 50
//      105    51  ReceiveCmd  text, capacity 50
struct ProtocolDef : ByteImage<156> {
  static constexpr std::size_t kName = 0, kProgram = 41, kSendCmd = 54, kReceiveCmd = 105;

  std::string Name() const { return GetCounted(span(), kName, 40); }
  std::string Program() const { return GetCounted(span(), kProgram, 12); }
  std::string SendCmd() const { return GetCounted(span(), kSendCmd, 50); }
  std::string ReceiveCmd() const { return GetCounted(span(), kReceiveCmd, 50); }

  void SetName(std::string_view v) { PutCounted(span(), kName, 40, v); }
  void SetProgram(std::string_view v) { PutCounted(span(), kProgram, 12, v); }
  void SetSendCmd(std::string_view v) { PutCounted(span(), kSendCmd, 50, v); }
  void SetReceiveCmd(std::string_view v) { PutCounted(span(), kReceiveCmd, 50, v); }
};
static_assert(ProtocolDef::kSize == 156);

// The two message limits that apply to one call.
struct MessageLimits {
  std::int16_t total = 0;     // messages in the whole packet
  std::int16_t per_conf = 0;  // messages per conference
  bool operator==(const MessageLimits&) const = default;
};

struct DoorConfig : ByteImage<5486> {
  static constexpr std::size_t kVersion = 0, kSysopName = 6, kReserved = 32, kQwkBbsId = 36,
                               kRaSystemPath = 45, kExitInfoPath = 86, kUserFilePath = 127,
                               kLocalMailPath = 168, kWorkDrive = 209, kRequiredConfs = 212,
                               kDefaultFileExt = 253, kMaxMsgsLocal = 257, kMaxMsgs300 = 259,
                               kMaxMsgs1200 = 261, kMaxMsgs2400 = 263, kMaxMsgs9600 = 265,
                               kMaxConfMsgsLocal = 267, kMaxConfMsgs300 = 269,
                               kMaxConfMsgs1200 = 271, kMaxConfMsgs2400 = 273,
                               kMaxConfMsgs9600 = 275, kEnableFiles = 277, kEnablePage = 278,
                               kEnableListMsgs = 279, kEnableListFiles = 280,
                               kEnableSysInfo = 281, kShowMsgCounts = 282, kTearLineName = 283,
                               kNewUserSubtract = 284, kPackers = 286, kEnableXmodem = 703,
                               kEnableYmodem = 704, kEnableZmodem = 705, kEnableXmodem1K = 706,
                               kEnableYmodemG = 707, kEnableXmodem1KG = 708,
                               kExtProtocols = 709, kLoBitFilter = 1333, kHiBitFilter = 1533,
                               kStripTaglines = 1733, kConfShortName = 1933,
                               kWelcomeScreen = 4133, kNewsScreen = 4174,
                               kGoodbyeScreen = 4215, kBulletins = 4256;
  static constexpr std::size_t kPathCapacity = 40;
  static constexpr std::size_t kConfShortNameCapacity = 10;

  // The configuration a new file starts with: zero bytes, then Version
  // "3.1", the three default archivers, the four DSZ protocols, each board's
  // short name from the first 10 characters of its MESSAGES.RA name
  // (`board_names[b - 1]` as MESSAGES.RA holds it, not the blank-padded
  // table form; missing or empty names give empty short names)
  // and the three per-board filter flags on.
  static DoorConfig Defaults(std::span<const std::string> board_names = {});
  // The default compression methods 1..3 and external protocols 1..4 (also
  // what the editor's "Use Defaults" loads).
  static PackerDef DefaultPacker(int method);
  static ProtocolDef DefaultProtocol(int number);

  std::string Version() const { return GetCounted(span(), kVersion, 5); }
  std::string SysopName() const { return GetCounted(span(), kSysopName, 25); }
  std::array<std::uint8_t, 4> Reserved() const;
  std::string QwkBbsId() const { return GetCounted(span(), kQwkBbsId, 8); }
  std::string RaSystemPath() const { return GetCounted(span(), kRaSystemPath, kPathCapacity); }
  std::string ExitInfoPath() const { return GetCounted(span(), kExitInfoPath, kPathCapacity); }
  std::string UserFilePath() const { return GetCounted(span(), kUserFilePath, kPathCapacity); }
  std::string LocalMailPath() const { return GetCounted(span(), kLocalMailPath, kPathCapacity); }
  std::string WorkDrive() const { return GetCounted(span(), kWorkDrive, 2); }
  std::string RequiredConfs() const { return GetCounted(span(), kRequiredConfs, 40); }
  std::string DefaultFileExt() const { return GetCounted(span(), kDefaultFileExt, 3); }

  void SetVersion(std::string_view v) { PutCounted(span(), kVersion, 5, v); }
  void SetSysopName(std::string_view v) { PutCounted(span(), kSysopName, 25, v); }
  void SetReserved(const std::array<std::uint8_t, 4>& v);
  void SetQwkBbsId(std::string_view v) { PutCounted(span(), kQwkBbsId, 8, v); }
  void SetRaSystemPath(std::string_view v) { PutCounted(span(), kRaSystemPath, kPathCapacity, v); }
  void SetExitInfoPath(std::string_view v) { PutCounted(span(), kExitInfoPath, kPathCapacity, v); }
  void SetUserFilePath(std::string_view v) { PutCounted(span(), kUserFilePath, kPathCapacity, v); }
  void SetLocalMailPath(std::string_view v) {
    PutCounted(span(), kLocalMailPath, kPathCapacity, v);
  }
  void SetWorkDrive(std::string_view v) { PutCounted(span(), kWorkDrive, 2, v); }
  void SetRequiredConfs(std::string_view v) { PutCounted(span(), kRequiredConfs, 40, v); }
  void SetDefaultFileExt(std::string_view v) { PutCounted(span(), kDefaultFileExt, 3, v); }

  // Message limits, 0..32000 each.
  std::int16_t MaxMsgsLocal() const { return GetI16(span(), kMaxMsgsLocal); }
  std::int16_t MaxMsgs300() const { return GetI16(span(), kMaxMsgs300); }
  std::int16_t MaxMsgs1200() const { return GetI16(span(), kMaxMsgs1200); }
  std::int16_t MaxMsgs2400() const { return GetI16(span(), kMaxMsgs2400); }
  std::int16_t MaxMsgs9600() const { return GetI16(span(), kMaxMsgs9600); }
  std::int16_t MaxConfMsgsLocal() const { return GetI16(span(), kMaxConfMsgsLocal); }
  std::int16_t MaxConfMsgs300() const { return GetI16(span(), kMaxConfMsgs300); }
  std::int16_t MaxConfMsgs1200() const { return GetI16(span(), kMaxConfMsgs1200); }
  std::int16_t MaxConfMsgs2400() const { return GetI16(span(), kMaxConfMsgs2400); }
  std::int16_t MaxConfMsgs9600() const { return GetI16(span(), kMaxConfMsgs9600); }
  void SetMaxMsgsLocal(std::int16_t v) { PutI16(span(), kMaxMsgsLocal, v); }
  void SetMaxMsgs300(std::int16_t v) { PutI16(span(), kMaxMsgs300, v); }
  void SetMaxMsgs1200(std::int16_t v) { PutI16(span(), kMaxMsgs1200, v); }
  void SetMaxMsgs2400(std::int16_t v) { PutI16(span(), kMaxMsgs2400, v); }
  void SetMaxMsgs9600(std::int16_t v) { PutI16(span(), kMaxMsgs9600, v); }
  void SetMaxConfMsgsLocal(std::int16_t v) { PutI16(span(), kMaxConfMsgsLocal, v); }
  void SetMaxConfMsgs300(std::int16_t v) { PutI16(span(), kMaxConfMsgs300, v); }
  void SetMaxConfMsgs1200(std::int16_t v) { PutI16(span(), kMaxConfMsgs1200, v); }
  void SetMaxConfMsgs2400(std::int16_t v) { PutI16(span(), kMaxConfMsgs2400, v); }
  void SetMaxConfMsgs9600(std::int16_t v) { PutI16(span(), kMaxConfMsgs9600, v); }

  // The limits for a caller's speed from the drop file: 0 (local), 300,
  // 1200 and 2400 have fields of their own; any other speed, faster or
  // slower, takes the 9600 fields.
  MessageLimits LimitsForSpeed(std::uint32_t speed) const;

  bool EnableFiles() const { return GetFlag(span(), kEnableFiles); }
  bool EnablePage() const { return GetFlag(span(), kEnablePage); }
  bool EnableListMsgs() const { return GetFlag(span(), kEnableListMsgs); }
  bool EnableListFiles() const { return GetFlag(span(), kEnableListFiles); }
  bool EnableSysInfo() const { return GetFlag(span(), kEnableSysInfo); }
  bool ShowMsgCounts() const { return GetFlag(span(), kShowMsgCounts); }
  bool TearLineName() const { return GetFlag(span(), kTearLineName); }
  void SetEnableFiles(bool on) { PutFlag(span(), kEnableFiles, on); }
  void SetEnablePage(bool on) { PutFlag(span(), kEnablePage, on); }
  void SetEnableListMsgs(bool on) { PutFlag(span(), kEnableListMsgs, on); }
  void SetEnableListFiles(bool on) { PutFlag(span(), kEnableListFiles, on); }
  void SetEnableSysInfo(bool on) { PutFlag(span(), kEnableSysInfo, on); }
  void SetShowMsgCounts(bool on) { PutFlag(span(), kShowMsgCounts, on); }
  void SetTearLineName(bool on) { PutFlag(span(), kTearLineName, on); }

  std::int16_t NewUserSubtract() const { return GetI16(span(), kNewUserSubtract); }
  void SetNewUserSubtract(std::int16_t v) { PutI16(span(), kNewUserSubtract, v); }

  // Compression methods 1..3; another number gives an empty entry / is ignored.
  PackerDef Packer(int method) const;
  void SetPacker(int method, const PackerDef& def);

  bool EnableXmodem() const { return GetFlag(span(), kEnableXmodem); }
  bool EnableYmodem() const { return GetFlag(span(), kEnableYmodem); }
  bool EnableZmodem() const { return GetFlag(span(), kEnableZmodem); }
  bool EnableXmodem1K() const { return GetFlag(span(), kEnableXmodem1K); }
  bool EnableYmodemG() const { return GetFlag(span(), kEnableYmodemG); }
  bool EnableXmodem1KG() const { return GetFlag(span(), kEnableXmodem1KG); }
  void SetEnableXmodem(bool on) { PutFlag(span(), kEnableXmodem, on); }
  void SetEnableYmodem(bool on) { PutFlag(span(), kEnableYmodem, on); }
  void SetEnableZmodem(bool on) { PutFlag(span(), kEnableZmodem, on); }
  void SetEnableXmodem1K(bool on) { PutFlag(span(), kEnableXmodem1K, on); }
  void SetEnableYmodemG(bool on) { PutFlag(span(), kEnableYmodemG, on); }
  void SetEnableXmodem1KG(bool on) { PutFlag(span(), kEnableXmodem1KG, on); }

  // External protocols 1..4; another number gives an empty entry / is ignored.
  ProtocolDef ExtProtocol(int number) const;
  void SetExtProtocol(int number, const ProtocolDef& def);

  // The protocol codes the door offers, in offer order: "IX", "IXK", "IXG",
  // "IY", "IYG", "IZ" for the enabled built-in protocols, then "E1".."E4"
  // for each external protocol whose Name is not empty. The caller's
  // `Protocol` digit is a position in this list.
  std::vector<std::string> OfferedProtocols() const;

  bool LoBitFilter(int board) const { return BoardFlag(kLoBitFilter, board); }
  bool HiBitFilter(int board) const { return BoardFlag(kHiBitFilter, board); }
  bool StripTaglines(int board) const { return BoardFlag(kStripTaglines, board); }
  void SetLoBitFilter(int board, bool on) { SetBoardFlag(kLoBitFilter, board, on); }
  void SetHiBitFilter(int board, bool on) { SetBoardFlag(kHiBitFilter, board, on); }
  void SetStripTaglines(int board, bool on) { SetBoardFlag(kStripTaglines, board, on); }

  std::string ConfShortName(int board) const;
  void SetConfShortName(int board, std::string_view name);

  std::string WelcomeScreen() const { return GetCounted(span(), kWelcomeScreen, kPathCapacity); }
  std::string NewsScreen() const { return GetCounted(span(), kNewsScreen, kPathCapacity); }
  std::string GoodbyeScreen() const { return GetCounted(span(), kGoodbyeScreen, kPathCapacity); }
  void SetWelcomeScreen(std::string_view v) { PutCounted(span(), kWelcomeScreen, kPathCapacity, v); }
  void SetNewsScreen(std::string_view v) { PutCounted(span(), kNewsScreen, kPathCapacity, v); }
  void SetGoodbyeScreen(std::string_view v) { PutCounted(span(), kGoodbyeScreen, kPathCapacity, v); }

  // Bulletins 1..30, path and name without extension; empty = no bulletin.
  std::string Bulletin(int n) const;
  void SetBulletin(int n, std::string_view path);

  // Board b is required when " b " occurs in " " + trimmed RequiredConfs + " ".
  bool IsRequiredConf(int board) const;

 private:
  bool BoardFlag(std::size_t array, int board) const;
  void SetBoardFlag(std::size_t array, int board, bool on);
};
static_assert(DoorConfig::kSize == 5486);
static_assert(DoorConfig::kPackers + kPackerCount * PackerDef::kSize == DoorConfig::kEnableXmodem);
static_assert(DoorConfig::kExtProtocols + kExtProtocolCount * ProtocolDef::kSize ==
              DoorConfig::kLoBitFilter);
static_assert(DoorConfig::kBulletins + kBulletinCount * 41 == DoorConfig::kSize);

// The user editor reads only the first 5474 bytes of the file as its record
// and uses nothing past `UserFilePath`.
inline constexpr std::size_t kUserEditorConfigSize = 5474;

// Reads the configuration record from the host file `path`. Returns 0, or a
// DOS failure number: the open's failure, or 100 when the file holds fewer
// than 5486 bytes. On failure `out` is left as it was, never half filled.
[[nodiscard]] std::uint16_t ReadDoorConfig(const std::string& path, DoorConfig& out);

// The user editor's read: the first 5474 bytes of the file (100 when it is
// shorter); the last 12 bytes of the record (the end of bulletin 30) stay
// zero. Everything up to `Bulletins` is in place.
[[nodiscard]] std::uint16_t ReadDoorConfigForUserEditor(const std::string& path, DoorConfig& out);

// Writes the record at offset 0 of an open file after setting its Version
// to "3.1" (the editor keeps its file open). Returns a DOS failure number.
[[nodiscard]] std::uint16_t WriteDoorConfig(RecordFile& file, DoorConfig& config);

// Creates (or truncates) the host file `path` and writes one record with
// Version "3.1" (the converter, and the editor's first save).
[[nodiscard]] std::uint16_t CreateDoorConfigFile(const std::string& path, DoorConfig& config);

}  // namespace ostrel
