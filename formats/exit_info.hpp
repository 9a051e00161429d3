// The board's drop file EXITINFO.BBS: one 1493-byte `ExitInfo` record that
// describes the caller and the call. The door reads it at start-up and
// writes the whole record back at record 0 after changing a counter, so that
// the board resumes the call with those counters. Only the fields below are
// interpreted; every other byte is carried through untouched.
//
// Integers are little-endian (word = unsigned 16 bits); Str[n] is a counted
// string of capacity n; dates are text "MM-DD-YY", times "hh:mm".
//
//   OFFSET  SIZE  FIELD
//        0     2  baud rate of the call, word; 0 = local
//        2     4  total calls to the system, int32 (start of a copy of the
//                 168-byte SYSINFO.BBS record)
//      241    36  caller's name, Str[35] (start of a copy of the caller's
//                 USERS.BBS record)
//      319    13  data phone, Str[12]
//      332    13  home phone, Str[12]
//      345     6  time of the previous call, Str[5]
//      351     9  date of the previous call, Str[8]
//      361     4  flag sets A, B, C, D; bit k - 1 of a byte is flag k
//      369     2  messages posted, word
//      371     2  highest message number read, word
//      375     2  calls by the caller, word
//      377     2  uploads, word
//      379     2  downloads, word
//      381     2  kilobytes uploaded, word
//      383     2  kilobytes downloaded, word
//      385     2  kilobytes downloaded today, word
//      389     2  screen length in lines, word
//      418     1  netmail entered in this call (0 or 1)
//      419     1  echomail entered in this call (0 or 1)
//      420     6  time of logon, Str[5]
//      426     9  date of logon, Str[8]
//      435     2  time limit for the day in minutes, word
//      445     2  caller's record number in USERS.BBS, int16 (signed)
//      447     2  message number read through, word
//      929    36  caller's alias, Str[35]
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/bytes.hpp"

namespace ostrel {

struct ExitInfo : ByteImage<1493> {
  static constexpr std::size_t kBaudRate = 0, kSystemCalls = 2, kCallerName = 241,
                               kDataPhone = 319, kHomePhone = 332, kLastCallTime = 345,
                               kLastCallDate = 351, kFlags = 361, kMsgsPosted = 369,
                               kHighMsgRead = 371, kCalls = 375, kUploads = 377,
                               kDownloads = 379, kUploadKb = 381, kDownloadKb = 383,
                               kTodayDownloadKb = 385, kScreenLength = 389,
                               kNetmailEntered = 418, kEchomailEntered = 419, kLogonTime = 420,
                               kLogonDate = 426, kTimeLimit = 435, kUserRecord = 445,
                               kReadThroughMsg = 447, kCallerAlias = 929;
  static constexpr int kFlagSets = 4;  // A, B, C, D

  std::uint16_t BaudRate() const { return GetU16(span(), kBaudRate); }
  std::int32_t SystemCalls() const { return GetI32(span(), kSystemCalls); }
  std::string CallerName() const { return GetCounted(span(), kCallerName, 35); }
  std::string DataPhone() const { return GetCounted(span(), kDataPhone, 12); }
  std::string HomePhone() const { return GetCounted(span(), kHomePhone, 12); }
  std::string LastCallTime() const { return GetCounted(span(), kLastCallTime, 5); }
  std::string LastCallDate() const { return GetCounted(span(), kLastCallDate, 8); }
  void SetBaudRate(std::uint16_t v) { PutU16(span(), kBaudRate, v); }
  void SetSystemCalls(std::int32_t v) { PutI32(span(), kSystemCalls, v); }
  void SetCallerName(std::string_view v) { PutCounted(span(), kCallerName, 35, v); }
  void SetDataPhone(std::string_view v) { PutCounted(span(), kDataPhone, 12, v); }
  void SetHomePhone(std::string_view v) { PutCounted(span(), kHomePhone, 12, v); }
  void SetLastCallTime(std::string_view v) { PutCounted(span(), kLastCallTime, 5, v); }
  void SetLastCallDate(std::string_view v) { PutCounted(span(), kLastCallDate, 8, v); }

  // Flag set 0..3 (A..D) as its byte; another set number reads 0 and is
  // never written.
  std::uint8_t Flags(int set) const;
  void SetFlags(int set, std::uint8_t bits);
  // Flag set 0..3 as eight characters, flag 1 first: "X" for a flag that is
  // on, "-" for one that is off ("X-------" = only flag 1).
  std::string FlagSetText(int set) const;

  std::uint16_t MsgsPosted() const { return GetU16(span(), kMsgsPosted); }
  std::uint16_t HighMsgRead() const { return GetU16(span(), kHighMsgRead); }
  std::uint16_t Calls() const { return GetU16(span(), kCalls); }
  std::uint16_t Uploads() const { return GetU16(span(), kUploads); }
  std::uint16_t Downloads() const { return GetU16(span(), kDownloads); }
  std::uint16_t UploadKb() const { return GetU16(span(), kUploadKb); }
  std::uint16_t DownloadKb() const { return GetU16(span(), kDownloadKb); }
  std::uint16_t TodayDownloadKb() const { return GetU16(span(), kTodayDownloadKb); }
  std::uint16_t ScreenLength() const { return GetU16(span(), kScreenLength); }
  void SetMsgsPosted(std::uint16_t v) { PutU16(span(), kMsgsPosted, v); }
  void SetHighMsgRead(std::uint16_t v) { PutU16(span(), kHighMsgRead, v); }
  void SetCalls(std::uint16_t v) { PutU16(span(), kCalls, v); }
  void SetUploads(std::uint16_t v) { PutU16(span(), kUploads, v); }
  void SetDownloads(std::uint16_t v) { PutU16(span(), kDownloads, v); }
  void SetUploadKb(std::uint16_t v) { PutU16(span(), kUploadKb, v); }
  void SetDownloadKb(std::uint16_t v) { PutU16(span(), kDownloadKb, v); }
  void SetTodayDownloadKb(std::uint16_t v) { PutU16(span(), kTodayDownloadKb, v); }
  void SetScreenLength(std::uint16_t v) { PutU16(span(), kScreenLength, v); }

  bool NetmailEntered() const { return GetFlag(span(), kNetmailEntered); }
  bool EchomailEntered() const { return GetFlag(span(), kEchomailEntered); }
  void SetNetmailEntered(bool on) { PutFlag(span(), kNetmailEntered, on); }
  void SetEchomailEntered(bool on) { PutFlag(span(), kEchomailEntered, on); }

  std::string LogonTime() const { return GetCounted(span(), kLogonTime, 5); }
  std::string LogonDate() const { return GetCounted(span(), kLogonDate, 8); }
  std::uint16_t TimeLimit() const { return GetU16(span(), kTimeLimit); }
  // Signed: a negative number is widened with its sign before it is used as
  // a record number.
  std::int16_t UserRecord() const { return GetI16(span(), kUserRecord); }
  std::uint16_t ReadThroughMsg() const { return GetU16(span(), kReadThroughMsg); }
  std::string CallerAlias() const { return GetCounted(span(), kCallerAlias, 35); }
  void SetLogonTime(std::string_view v) { PutCounted(span(), kLogonTime, 5, v); }
  void SetLogonDate(std::string_view v) { PutCounted(span(), kLogonDate, 8, v); }
  void SetTimeLimit(std::uint16_t v) { PutU16(span(), kTimeLimit, v); }
  void SetUserRecord(std::int16_t v) { PutI16(span(), kUserRecord, v); }
  void SetReadThroughMsg(std::uint16_t v) { PutU16(span(), kReadThroughMsg, v); }
  void SetCallerAlias(std::string_view v) { PutCounted(span(), kCallerAlias, 35, v); }
};
static_assert(ExitInfo::kSize == 1493);

// Reads record 0 of the host file `path`. Returns 0, or a DOS failure
// number (100 when the file is shorter than one record); on failure `out` is
// left as it was.
[[nodiscard]] std::uint16_t ReadExitInfo(const std::string& path, ExitInfo& out);

// Writes the whole record back at record 0 of the existing host file `path`
// (a missing file is failure 2, never created). WriteExitInfo throws
// RunTimeError at the caller's line: every failure here is a run-time error.
[[nodiscard]] std::uint16_t TryWriteExitInfo(const std::string& path, const ExitInfo& info);
void WriteExitInfo(const std::string& path, const ExitInfo& info,
                   std::source_location where = std::source_location::current());

}  // namespace ostrel
