// The configuration record's defaults, derived values and file access.
#include "formats/door_config.hpp"

#include <algorithm>
#include <string>

#include "formats/product.hpp"
#include "platform/dos_error.hpp"

namespace ostrel {

namespace {

// A counted text takes one length byte plus its capacity, so each short name occupies 11 bytes and
// each bulletin 41.
constexpr std::size_t kConfShortNameSize = DoorConfig::kConfShortNameCapacity + 1;
constexpr std::size_t kBulletinSize = DoorConfig::kPathCapacity + 1;

struct PackerText {
  const char* name;
  const char* pack_program;
  const char* unpack_program;
  const char* pack_options;
  const char* unpack_options;
};

// Entry m - 1 holds the defaults of compression method m.
constexpr PackerText kDefaultPackers[kPackerCount] = {
    {"PKZIP", "PKZIP.EXE", "PKUNZIP.EXE", "-esm", "-o"},
    {"LHA", "LHA.EXE", "LHA.EXE", "a -m", "e -m"},
    {"ARJ", "ARJ.EXE", "ARJ.EXE", "a", "e -y"},
};

struct ProtocolText {
  const char* name;
  const char* program;
  const char* send_cmd;
  const char* receive_cmd;
};

// Entry p - 1 holds external protocol p, whose position also fixes its offered code "E" + p.
constexpr ProtocolText kDefaultProtocols[kExtProtocolCount] = {
    {"Zmodem (featuring MobyTurbo!)", "DSZ.COM", "port #P handshake both sz -m #F",
     "port #P handshake both rz -m #F"},
    {"Ymodem (Xmodem-1K)", "DSZ.COM", "port #P handshake both sx -k #F",
     "port #P handshake both rx -c -k #F"},
    {"Xmodem/CRC (Slow!)", "DSZ.COM", "port #P handshake both sx #F",
     "port #P handshake both rx -c #F"},
    {"Ymodem-G (Error Correcting Modem Req'd)", "DSZ.COM", "port #P handshake both sb -k -g #F",
     "port #P handshake both rb -k -g #F"},
};

// Blanks and control characters count as white space at either end.
std::string_view Trim(std::string_view text) {
  // Comparing as unsigned char keeps bytes 128..255 from counting as blank; as a signed char they
  // would be negative and pass the test.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

PackerDef DoorConfig::DefaultPacker(int method) {
  PackerDef def;
  // A method outside 1..3 returns the all-zero entry, whose Name reads empty.
  if (method < 1 || method > kPackerCount) return def;
  const PackerText& t = kDefaultPackers[method - 1];
  def.SetName(t.name);
  def.SetPackProgram(t.pack_program);
  def.SetUnpackProgram(t.unpack_program);
  def.SetPackOptions(t.pack_options);
  def.SetUnpackOptions(t.unpack_options);
  return def;
}

ProtocolDef DoorConfig::DefaultProtocol(int number) {
  ProtocolDef def;
  if (number < 1 || number > kExtProtocolCount) return def;
  const ProtocolText& t = kDefaultProtocols[number - 1];
  def.SetName(t.name);
  def.SetProgram(t.program);
  def.SetSendCmd(t.send_cmd);
  def.SetReceiveCmd(t.receive_cmd);
  return def;
}

DoorConfig DoorConfig::Defaults(std::span<const std::string> board_names) {
  DoorConfig config;  // all zero bytes
  config.SetVersion(kConfigLayoutVersion);
  for (int m = 1; m <= kPackerCount; ++m) config.SetPacker(m, DefaultPacker(m));
  for (int p = 1; p <= kExtProtocolCount; ++p) config.SetExtProtocol(p, DefaultProtocol(p));
  for (int b = 1; b <= kMaxBoards; ++b) {
    // Board b takes board_names[b - 1]; boards past the end of the span keep the zero (empty)
    // short name, while the three filter flags are set for all 200 boards.
    std::size_t i = static_cast<std::size_t>(b - 1);
    if (i < board_names.size()) config.SetConfShortName(b, board_names[i]);  // cut to 10
    config.SetLoBitFilter(b, true);
    config.SetHiBitFilter(b, true);
    config.SetStripTaglines(b, true);
  }
  return config;
}

std::array<std::uint8_t, 4> DoorConfig::Reserved() const {
  std::array<std::uint8_t, 4> out{};
  // The four bytes are copied raw, so a record read and written back keeps them unchanged.
  std::copy_n(bytes.begin() + kReserved, 4, out.begin());
  return out;
}

void DoorConfig::SetReserved(const std::array<std::uint8_t, 4>& v) {
  std::copy(v.begin(), v.end(), bytes.begin() + kReserved);
}

MessageLimits DoorConfig::LimitsForSpeed(std::uint32_t speed) const {
  std::size_t total = kMaxMsgs9600;
  // Only exact matches pick a field of their own: 4800 or 19200 keeps the 9600 offsets, 265 for
  // the total and 275 per conference.
  switch (speed) {
    case 0: total = kMaxMsgsLocal; break;
    case 300: total = kMaxMsgs300; break;
    case 1200: total = kMaxMsgs1200; break;
    case 2400: total = kMaxMsgs2400; break;
    default: break;
  }
  // The per-conference limit of a speed lies 10 bytes after its total limit.
  return {GetI16(span(), total), GetI16(span(), total + 10)};
}

PackerDef DoorConfig::Packer(int method) const {
  PackerDef def;
  if (method < 1 || method > kPackerCount) return def;
  // Method 2 starts at 286 + 139 = 425, method 3 at 564.
  std::size_t off = kPackers + static_cast<std::size_t>(method - 1) * PackerDef::kSize;
  std::copy_n(bytes.begin() + off, PackerDef::kSize, def.bytes.begin());
  return def;
}

void DoorConfig::SetPacker(int method, const PackerDef& def) {
  if (method < 1 || method > kPackerCount) return;
  std::size_t off = kPackers + static_cast<std::size_t>(method - 1) * PackerDef::kSize;
  std::copy(def.bytes.begin(), def.bytes.end(), bytes.begin() + off);
}

ProtocolDef DoorConfig::ExtProtocol(int number) const {
  ProtocolDef def;
  if (number < 1 || number > kExtProtocolCount) return def;
  // Protocol 3 starts at 709 + 2 x 156 = 1021.
  std::size_t off = kExtProtocols + static_cast<std::size_t>(number - 1) * ProtocolDef::kSize;
  std::copy_n(bytes.begin() + off, ProtocolDef::kSize, def.bytes.begin());
  return def;
}

void DoorConfig::SetExtProtocol(int number, const ProtocolDef& def) {
  if (number < 1 || number > kExtProtocolCount) return;
  std::size_t off = kExtProtocols + static_cast<std::size_t>(number - 1) * ProtocolDef::kSize;
  std::copy(def.bytes.begin(), def.bytes.end(), bytes.begin() + off);
}

std::vector<std::string> DoorConfig::OfferedProtocols() const {
  std::vector<std::string> codes;
  if (EnableXmodem()) codes.emplace_back("IX");
  if (EnableXmodem1K()) codes.emplace_back("IXK");
  if (EnableXmodem1KG()) codes.emplace_back("IXG");
  if (EnableYmodem()) codes.emplace_back("IY");
  if (EnableYmodemG()) codes.emplace_back("IYG");
  if (EnableZmodem()) codes.emplace_back("IZ");
  // An external protocol with an empty Name is skipped, so later codes move up: with only Zmodem
  // enabled and protocols 1 and 3 named, the list is "IZ", "E1", "E3", and digit 2 means "E1".
  for (int p = 1; p <= kExtProtocolCount; ++p) {
    if (!ExtProtocol(p).Name().empty()) codes.push_back("E" + std::to_string(p));
  }
  return codes;
}

bool DoorConfig::BoardFlag(std::size_t array, int board) const {
  if (!IsBoardNumber(board)) return false;
  // `array` is the offset of one of the three per-board flag arrays: HiBitFilter of board 200 is
  // byte 1533 + 199 = 1732.
  return GetFlag(span(), array + static_cast<std::size_t>(board - 1));
}

void DoorConfig::SetBoardFlag(std::size_t array, int board, bool on) {
  if (!IsBoardNumber(board)) return;
  PutFlag(span(), array + static_cast<std::size_t>(board - 1), on);
}

std::string DoorConfig::ConfShortName(int board) const {
  if (!IsBoardNumber(board)) return {};
  // Board 3's short name starts at 1933 + 2 x 11 = 1955.
  std::size_t off = kConfShortName + static_cast<std::size_t>(board - 1) * kConfShortNameSize;
  return GetCounted(span(), off, kConfShortNameCapacity);
}

void DoorConfig::SetConfShortName(int board, std::string_view name) {
  if (!IsBoardNumber(board)) return;
  std::size_t off = kConfShortName + static_cast<std::size_t>(board - 1) * kConfShortNameSize;
  PutCounted(span(), off, kConfShortNameCapacity, name);
}

std::string DoorConfig::Bulletin(int n) const {
  if (n < 1 || n > kBulletinCount) return {};
  // Bulletin 30 starts at 4256 + 29 x 41 = 5445 and ends at the record's last byte, 5485.
  std::size_t off = kBulletins + static_cast<std::size_t>(n - 1) * kBulletinSize;
  return GetCounted(span(), off, kPathCapacity);
}

void DoorConfig::SetBulletin(int n, std::string_view path) {
  if (n < 1 || n > kBulletinCount) return;
  std::size_t off = kBulletins + static_cast<std::size_t>(n - 1) * kBulletinSize;
  PutCounted(span(), off, kPathCapacity, path);
}

bool DoorConfig::IsRequiredConf(int board) const {
  // The padding lets the first and last numbers match and keeps "1" from matching inside "12": "1
  // 12" becomes " 1 12 ", which holds " 1 " and " 12 " but not " 2 ". Only single blanks separate
  // numbers; with "1,2" neither board is found.
  std::string padded = " " + std::string(Trim(RequiredConfs())) + " ";
  std::string needle = " " + std::to_string(board) + " ";
  return padded.find(needle) != std::string::npos;
}

namespace {

// Reads the first `size` bytes of the file into a zeroed record; the file
// must hold at least that many.
std::uint16_t ReadConfigBytes(const std::string& path, std::size_t size, DoorConfig& out) {
  RecordFile file;
  // The file is opened with the full record size even when fewer bytes are read.
  if (std::uint16_t err = file.TryOpen(path, DoorConfig::kSize, OpenMode::kRead)) return err;
  DoorConfig record;
  // The read fills only the first `size` bytes of a fresh zero record, and `out` is assigned only
  // after it succeeds, so a failed or short read leaves `out` untouched.
  if (std::uint16_t err = file.TryRead(std::span(record.bytes).first(size))) return err;
  out = record;
  return 0;
}

}  // namespace

std::uint16_t ReadDoorConfig(const std::string& path, DoorConfig& out) {
  return ReadConfigBytes(path, DoorConfig::kSize, out);
}

std::uint16_t ReadDoorConfigForUserEditor(const std::string& path, DoorConfig& out) {
  return ReadConfigBytes(path, kUserEditorConfigSize, out);
}

std::uint16_t WriteDoorConfig(RecordFile& file, DoorConfig& config) {
  // Version is overwritten before every write, so each record written carries the current layout
  // tag whatever it held.
  config.SetVersion(kConfigLayoutVersion);
  // The file stays open between saves, so each write seeks back to offset 0 and replaces the
  // single record.
  if (std::uint16_t err = file.TrySeek(0)) return err;
  return file.TryWrite(config.bytes);
}

std::uint16_t CreateDoorConfigFile(const std::string& path, DoorConfig& config) {
  RecordFile file;
  // An open failure is returned before anything is written.
  if (std::uint16_t err = file.TryOpen(path, DoorConfig::kSize, OpenMode::kCreate)) return err;
  return WriteDoorConfig(file, config);
}

}  // namespace ostrel
