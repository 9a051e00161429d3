// The door user file OSUSER.DAT: a flat file of 1245-byte `DoorUser`
// records (the "3.1" layout), one per caller who has used the door, found by
// the caller's name. A record's number is its position from 0. No header.
//
//   OFFSET  SIZE  FIELD
//        0    36  UserName          text, capacity 35; the caller's name as
//                                   the door builds it (proper case, padded
//                                   with blanks to 25); "DELETED" marks a
//                                   record the user editor is removing
//       36   200  Selected          flag per board
//      236   200  AllMail           flag per board
//      436   200  PersonalOnly      flag per board
//      636   200  OwnMail           flag per board
//      836   400  SavedPointers     200 x word, message numbers
//     1236     1  IncludeBulletins  flag
//     1237     1  IncludeNewFiles   flag
//     1238     1  Protocol          character "0".."9", a position in the
//                                   list of offered protocol codes
//     1239     1  Packer            character "1".."3"
//     1240     1  NetStatus         flag
//     1241     4  LastQwkDate       int32 day number (0 = 01-01-1600)
//
// Integers are little-endian. Board b of a per-board array lies at the
// array's offset + (b - 1) x element size; a board number outside 1..200
// reads as off / 0 and is never written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "formats/door_config.hpp"
#include "platform/bytes.hpp"

namespace ostrel {

// What the door takes from a conference, from Selected, PersonalOnly and
// AllMail together. PersonalOnly wins when both it and AllMail are on.
enum class ScanMode {
  kNotSelected,     // not in packets
  kPersonalOnly,    // only mail addressed to the caller
  kAllMail,         // every new message
  kPersonalAndAll,  // mail addressed to the caller or to "ALL"
};

struct DoorUser : ByteImage<1245> {
  static constexpr std::size_t kUserName = 0, kSelected = 36, kAllMail = 236,
                               kPersonalOnly = 436, kOwnMail = 636, kSavedPointers = 836,
                               kIncludeBulletins = 1236, kIncludeNewFiles = 1237,
                               kProtocol = 1238, kPacker = 1239, kNetStatus = 1240,
                               kLastQwkDate = 1241;
  static constexpr std::size_t kUserNameCapacity = 35;
  // The name the user editor writes into a record it is removing.
  static constexpr std::string_view kDeletedName = "DELETED";

  std::string UserName() const { return GetCounted(span(), kUserName, kUserNameCapacity); }
  void SetUserName(std::string_view name) { PutCounted(span(), kUserName, kUserNameCapacity, name); }
  // True when the stored name is exactly `name`: same length byte, same
  // characters, case and trailing blanks included.
  bool NameIs(std::string_view name) const;

  bool Selected(int board) const { return BoardFlag(kSelected, board); }
  bool AllMail(int board) const { return BoardFlag(kAllMail, board); }
  bool PersonalOnly(int board) const { return BoardFlag(kPersonalOnly, board); }
  bool OwnMail(int board) const { return BoardFlag(kOwnMail, board); }
  void SetSelected(int board, bool on) { SetBoardFlag(kSelected, board, on); }
  // Turning AllMail or PersonalOnly on turns the other off; the two are
  // never written on together.
  void SetAllMail(int board, bool on);
  void SetPersonalOnly(int board, bool on);
  void SetOwnMail(int board, bool on) { SetBoardFlag(kOwnMail, board, on); }

  ScanMode ScanModeOf(int board) const;
  // kNotSelected clears Selected only and leaves the other two flags as they
  // are (they mean nothing while the conference is not selected); the other
  // modes set Selected and exactly the flags of the mode.
  void SetScanMode(int board, ScanMode mode);

  std::uint16_t SavedPointer(int board) const;
  void SetSavedPointer(int board, std::uint16_t msg_num);
  std::array<std::uint16_t, kMaxBoards> SavedPointers() const;
  void SetSavedPointers(const std::array<std::uint16_t, kMaxBoards>& pointers);

  bool IncludeBulletins() const { return GetFlag(span(), kIncludeBulletins); }
  bool IncludeNewFiles() const { return GetFlag(span(), kIncludeNewFiles); }
  char Protocol() const { return static_cast<char>(bytes[kProtocol]); }
  char Packer() const { return static_cast<char>(bytes[kPacker]); }
  bool NetStatus() const { return GetFlag(span(), kNetStatus); }
  std::int32_t LastQwkDate() const { return GetI32(span(), kLastQwkDate); }
  void SetIncludeBulletins(bool on) { PutFlag(span(), kIncludeBulletins, on); }
  void SetIncludeNewFiles(bool on) { PutFlag(span(), kIncludeNewFiles, on); }
  void SetProtocol(char digit) { bytes[kProtocol] = static_cast<std::uint8_t>(digit); }
  void SetPacker(char digit) { bytes[kPacker] = static_cast<std::uint8_t>(digit); }
  void SetNetStatus(bool on) { PutFlag(span(), kNetStatus, on); }
  void SetLastQwkDate(std::int32_t day) { PutI32(span(), kLastQwkDate, day); }

 private:
  bool BoardFlag(std::size_t array, int board) const;
  void SetBoardFlag(std::size_t array, int board, bool on);
};
static_assert(DoorUser::kSize == 1245);
static_assert(DoorUser::kLastQwkDate + 4 == DoorUser::kSize);

// The record of a caller new to the door: the name; Selected and AllMail on
// for the required conferences of `config`, everything else of the four
// board arrays off; IncludeBulletins and IncludeNewFiles on; Protocol "1";
// Packer "1"; NetStatus off; LastQwkDate 01-01-1980; SavedPointers 0 (the
// caller copies the current last-read pointers in after appending).
[[nodiscard]] DoorUser NewDoorUser(std::string_view caller_name, const DoorConfig& config);

// The start-of-call clean-up of a found record, for each board 1..200: a
// required conference is selected with all mail; then a board the caller may
// not read loses Selected, AllMail, PersonalOnly and OwnMail (the access
// check comes last, so it wins over the required-conference rule).
void ApplyStartOfCallRules(DoorUser& user, const DoorConfig& config,
                           const std::function<bool(int board)>& may_read);

// A record found in the file and its number.
struct FoundDoorUser {
  std::int64_t record = 0;
  DoorUser user;
};

// OSUSER.DAT operations on a host path. Every operation opens the file,
// does its work and closes it again; nothing is kept open between calls.
// Try* return a DOS failure number (0 = done); the plain forms throw
// RunTimeError at the caller's line.
class DoorUserFile {
 public:
  explicit DoorUserFile(std::string host_path) : path_(std::move(host_path)) {}

  [[nodiscard]] const std::string& Path() const { return path_; }

  // Creates an empty file when none exists; an existing file is never
  // truncated, even when another process creates it at the same moment.
  [[nodiscard]] std::uint16_t TryCreateEmptyIfMissing() const;

  // Number of whole records; a partial record at the end does not count.
  [[nodiscard]] std::uint16_t TryCount(std::int64_t& count) const;

  // The first record, from record 0 on, whose name is exactly `name`;
  // `found` is empty when there is none. A partial record at the end of the
  // file is never found.
  [[nodiscard]] std::uint16_t TryFindByName(std::string_view name,
                                            std::optional<FoundDoorUser>& found) const;

  [[nodiscard]] std::uint16_t TryReadAt(std::int64_t record, DoorUser& out) const;

  // Writes the record back at its number.
  [[nodiscard]] std::uint16_t TryRewrite(std::int64_t record, const DoorUser& user) const;

  // Adds the record at the end and gives back the number where it landed.
  // A partial record at the end of the file is cut off first so that the new
  // record lies on a record boundary. Processes appending at the same moment
  // each get a record of their own.
  [[nodiscard]] std::uint16_t TryAppend(const DoorUser& user, std::int64_t& record) const;

  void CreateEmptyIfMissing(std::source_location where = std::source_location::current()) const;
  std::int64_t Count(std::source_location where = std::source_location::current()) const;
  DoorUser ReadAt(std::int64_t record,
                  std::source_location where = std::source_location::current()) const;
  void Rewrite(std::int64_t record, const DoorUser& user,
               std::source_location where = std::source_location::current()) const;
  std::int64_t Append(const DoorUser& user,
                      std::source_location where = std::source_location::current()) const;

 private:
  std::string path_;
};

}  // namespace ostrel
