// FILES.RA read into the door's table of download areas, and read afresh
// whole for the new-files scans. Every area directory ends in a backslash.
#include "formats/files_ra.hpp"

#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

std::string AreaDirectory(std::string_view area_path) {
  std::string dir(area_path);
  // An empty path also gets its "\", as the board's own rule has it.
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  return dir;
}

const FileArea& FileAreaTable::operator[](int area) const {
  if (!IsAreaNumber(area)) throw RunTimeError(kFatalRangeCheck);
  return areas_[static_cast<std::size_t>(area - 1)];
}

FileArea& FileAreaTable::operator[](int area) {
  if (!IsAreaNumber(area)) throw RunTimeError(kFatalRangeCheck);
  return areas_[static_cast<std::size_t>(area - 1)];
}

FileAreaLoad LoadFileAreaTable(const std::string& host_path, FileAreaTable& table) {
  FileAreaLoad load;
  RecordFile file;
  load.dos_error = file.TryOpen(host_path, FilesRecord::kSize, OpenMode::kRead);
  if (load.dos_error != 0) {
    load.status = FileAreaLoadStatus::kOpenFailed;
    return load;
  }
  for (int area = 1; area <= kMaxFileAreas; ++area) {
    FilesRecord record;
    load.dos_error = file.TryRead(record.span());
    if (load.dos_error != 0) {
      load.status = FileAreaLoadStatus::kReadFailed;
      return load;
    }
    table[area] = FileArea{record, AreaDirectory(record.AreaPath())};
    ++load.records_read;
  }
  return load;
}

std::uint16_t ReadFilesRecords(const std::string& host_path, std::vector<FilesRecord>& records) {
  records.clear();
  RecordFile file;
  if (std::uint16_t err = file.TryOpen(host_path, FilesRecord::kSize, OpenMode::kRead)) {
    return err;
  }
  std::int64_t count = 0;
  if (std::uint16_t err = file.TryRecordCount(count)) return err;
  records.reserve(static_cast<std::size_t>(count));
  for (std::int64_t n = 0; n < count; ++n) {
    FilesRecord record;
    if (std::uint16_t err = file.TryRead(record.span())) return err;
    records.push_back(record);
  }
  return 0;
}

}  // namespace ostrel
