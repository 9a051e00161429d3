// The board's download areas: FILES.RA and the table the door keeps of it.
//
// FILES.RA holds areas 1 to 200 as 126-byte records, area n at record n - 1,
// little-endian:
//
//   OFFSET  SIZE  FIELD
//        0    31  AreaName, Str[30]; empty = area not in use
//       31     1  (not interpreted)
//       32    41  AreaPath, Str[40]: directory of the files and of FILES.BBS
//       73    41  (not interpreted)
//      114     2  AreaSecurity, word: lowest security level that sees the area
//      116     4  AreaFlags, sets A..D: flags the caller must hold
//      120     6  (not interpreted)
//
// The door never writes FILES.RA.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/flag_sets.hpp"
#include "platform/bytes.hpp"

namespace ostrel {

inline constexpr int kMaxFileAreas = 200;

struct FilesRecord : ByteImage<126> {
  static constexpr std::size_t kNameCapacity = 30;
  static constexpr std::size_t kPathCapacity = 40;

  std::string AreaName() const { return GetCounted(span(), 0, kNameCapacity); }
  void SetAreaName(std::string_view v) { PutCounted(span(), 0, kNameCapacity, v); }
  std::string AreaPath() const { return GetCounted(span(), 32, kPathCapacity); }
  void SetAreaPath(std::string_view v) { PutCounted(span(), 32, kPathCapacity, v); }
  std::uint16_t AreaSecurity() const { return GetU16(span(), 114); }
  void SetAreaSecurity(std::uint16_t v) { PutU16(span(), 114, v); }
  FlagBytes AreaFlags() const { return {bytes[116], bytes[117], bytes[118], bytes[119]}; }
  void SetAreaFlags(const FlagBytes& v) {
    for (std::size_t i = 0; i < v.size(); ++i) bytes[116 + i] = v[i];
  }
};
static_assert(sizeof(FilesRecord) == 126);

// An area directory as the door uses it: "\" appended unless the text
// already ends in a separator ("\" or, for paths a Linux tool wrote, "/").
// The result is not cut to the field's 40 characters, so that a full-width
// path keeps its separator and "FILES.BBS" never runs into the last name.
[[nodiscard]] std::string AreaDirectory(std::string_view area_path);

// One area of the call: its record as read and its directory with the
// trailing "\".
struct FileArea {
  FilesRecord record;
  std::string directory;

  [[nodiscard]] bool InUse() const { return !record.AreaName().empty(); }
};

// Areas 1..200 as loaded at start-up. An area outside 1..200 is a range-check
// run-time error (201); check numbers typed by the caller with IsAreaNumber.
class FileAreaTable {
 public:
  [[nodiscard]] static bool IsAreaNumber(int area) { return area >= 1 && area <= kMaxFileAreas; }

  [[nodiscard]] const FileArea& operator[](int area) const;
  [[nodiscard]] FileArea& operator[](int area);

 private:
  std::array<FileArea, kMaxFileAreas> areas_{};
};

enum class FileAreaLoadStatus {
  kOk,
  kOpenFailed,  // FILES.RA could not be opened
  kReadFailed,  // a record could not be read: file functions go off
};

struct FileAreaLoad {
  FileAreaLoadStatus status = FileAreaLoadStatus::kOk;
  std::uint16_t dos_error = 0;
  int records_read = 0;  // areas 1..records_read hold what the file had
};

// Reads areas 1..200 from FILES.RA into `table`, stopping at the first record
// that cannot be read; the areas read before it stay in the table.
[[nodiscard]] FileAreaLoad LoadFileAreaTable(const std::string& host_path, FileAreaTable& table);

// Reads every whole record of FILES.RA in file order (the new-files scans
// read the file afresh). Returns the DOS number, 0 = done.
[[nodiscard]] std::uint16_t ReadFilesRecords(const std::string& host_path,
                                             std::vector<FilesRecord>& records);

}  // namespace ostrel
