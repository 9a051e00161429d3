// The board's message-area definitions: MESSAGES.RA and the table the door
// keeps of it.
//
// MESSAGES.RA holds boards 1 to 200 as 128-byte records, board b at record
// b - 1, little-endian:
//
//   OFFSET  SIZE  FIELD
//        0    41  Name, Str[40]; empty = board not defined
//       41     1  Type: 0 local, 1 netmail, 2 echomail
//       42     1  Kind: 1 private messages only, 3 read-only, else no restriction
//       43     1  Attributes: bit 0 origin line with address, bit 3 From name as
//                 the reader wrote it, bit 5 post under the caller's alias
//       44     4  (not interpreted)
//       48     2  ReadSecurity, word
//       50     4  ReadFlags, sets A..D
//       54     2  WriteSecurity, word
//       56     4  WriteFlags, sets A..D
//       60     2  SysopSecurity, word
//       62     4  SysopFlags, sets A..D
//       66    61  OriginLine, Str[60]; empty = the board's default origin
//      127     1  AddressIndex: which network address of CONFIG.RA to use
//
// The door never writes MESSAGES.RA; every byte it does not interpret is
// kept as read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/flag_sets.hpp"
#include "platform/bytes.hpp"

namespace ostrel {

// Boards are numbered 1 to 200 wherever the board and the door store them:
// MESSAGES.RA, the door's configuration and every caller record.
inline constexpr int kMaxBoards = 200;

inline constexpr bool IsBoardNumber(int board) { return board >= 1 && board <= kMaxBoards; }

enum BoardType : std::uint8_t {
  kBoardLocal = 0,
  kBoardNetmail = 1,
  kBoardEchomail = 2,
};

enum BoardKind : std::uint8_t {
  kBoardPrivateOnly = 1,
  kBoardReadOnly = 3,
};

// Bits of the attribute byte.
enum BoardAttribute : std::uint8_t {
  kBoardOriginWithAddress = 1u << 0,
  kBoardFromAsWritten = 1u << 3,
  kBoardUseAlias = 1u << 5,
};

struct BoardRecord : ByteImage<128> {
  static constexpr std::size_t kNameCapacity = 40;
  static constexpr std::size_t kOriginCapacity = 60;

  std::string Name() const { return GetCounted(span(), 0, kNameCapacity); }
  std::string_view NameView() const { return GetCountedView(span(), 0, kNameCapacity); }
  void SetName(std::string_view v) { PutCounted(span(), 0, kNameCapacity, v); }

  std::uint8_t Type() const { return bytes[41]; }
  void SetType(std::uint8_t v) { bytes[41] = v; }
  std::uint8_t Kind() const { return bytes[42]; }
  void SetKind(std::uint8_t v) { bytes[42] = v; }
  std::uint8_t Attributes() const { return bytes[43]; }
  void SetAttributes(std::uint8_t v) { bytes[43] = v; }
  bool HasAttribute(BoardAttribute bit) const { return (bytes[43] & bit) != 0; }

  std::uint16_t ReadSecurity() const { return GetU16(span(), 48); }
  void SetReadSecurity(std::uint16_t v) { PutU16(span(), 48, v); }
  FlagBytes ReadFlags() const { return Flags(50); }
  void SetReadFlags(const FlagBytes& v) { SetFlags(50, v); }

  std::uint16_t WriteSecurity() const { return GetU16(span(), 54); }
  void SetWriteSecurity(std::uint16_t v) { PutU16(span(), 54, v); }
  FlagBytes WriteFlags() const { return Flags(56); }
  void SetWriteFlags(const FlagBytes& v) { SetFlags(56, v); }

  std::uint16_t SysopSecurity() const { return GetU16(span(), 60); }
  void SetSysopSecurity(std::uint16_t v) { PutU16(span(), 60, v); }
  FlagBytes SysopFlags() const { return Flags(62); }
  void SetSysopFlags(const FlagBytes& v) { SetFlags(62, v); }

  std::string OriginLine() const { return GetCounted(span(), 66, kOriginCapacity); }
  void SetOriginLine(std::string_view v) { PutCounted(span(), 66, kOriginCapacity, v); }

  std::uint8_t AddressIndex() const { return bytes[127]; }
  void SetAddressIndex(std::uint8_t v) { bytes[127] = v; }

 private:
  FlagBytes Flags(std::size_t off) const {
    return {bytes[off], bytes[off + 1], bytes[off + 2], bytes[off + 3]};
  }
  void SetFlags(std::size_t off, const FlagBytes& v) {
    for (std::size_t i = 0; i < v.size(); ++i) bytes[off + i] = v[i];
  }
};
static_assert(sizeof(BoardRecord) == 128);

// One board as the door keeps it for the whole call. A defined board's name
// is always exactly 29 characters (cut or padded with blanks); an undefined
// board's name is empty. Attributes, origin line and address index are not
// kept: they are read afresh from MESSAGES.RA when a reply is posted.
struct BoardEntry {
  static constexpr std::size_t kNameWidth = 29;

  std::string name;
  std::uint16_t read_security = 0;
  std::uint16_t write_security = 0;
  std::uint16_t sysop_security = 0;
  FlagBytes read_flags{};
  FlagBytes write_flags{};
  FlagBytes sysop_flags{};
  std::uint8_t type = kBoardLocal;
  std::uint8_t kind = 0;

  [[nodiscard]] bool Defined() const { return !name.empty(); }
  bool operator==(const BoardEntry&) const = default;
};

// The entry of one record, with the name rule applied.
[[nodiscard]] BoardEntry MakeBoardEntry(const BoardRecord& record);

// Boards 1..200. Asking for a board outside that range is a programming
// error and a range-check run-time error (201); callers holding a number
// from a file check it with IsBoardNumber first.
class BoardTable {
 public:
  [[nodiscard]] static bool IsBoardNumber(int board) { return ostrel::IsBoardNumber(board); }

  [[nodiscard]] const BoardEntry& operator[](int board) const;
  [[nodiscard]] BoardEntry& operator[](int board);

 private:
  std::array<BoardEntry, kMaxBoards> entries_{};
};

// Number of defined boards (entries with a name).
[[nodiscard]] int BoardCount(const BoardTable& table);

enum class BoardTableStatus {
  kOk,
  kOpenFailed,  // MESSAGES.RA could not be opened ("MESSAGES.RA not found")
  kTooShort,    // fewer than 200 records could be read ("Could not read MESSAGES.RA")
};

struct BoardTableLoad {
  BoardTableStatus status = BoardTableStatus::kOk;
  std::uint16_t dos_error = 0;  // the DOS number behind a failure
  int records_read = 0;
};

// Reads boards 1..200 from MESSAGES.RA (`host_path`). Records past 200 are
// not read. On a failure `table` is left as it was.
[[nodiscard]] BoardTableLoad LoadBoardTable(const std::string& host_path, BoardTable& table);

// Reads the record of one board (1..200) afresh. Returns the DOS number,
// 0 = done; a board number outside 1..200 gives 201.
[[nodiscard]] std::uint16_t ReadBoardRecord(const std::string& host_path, int board,
                                            BoardRecord& record);

}  // namespace ostrel
