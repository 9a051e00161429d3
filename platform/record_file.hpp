// A file of fixed-size records with DOS semantics.
//
// Opening is a plain open(2) (DOS deny-none sharing); a record's number is
// its position from 0; a short read is failure 100, a failed write 101, and
// every errno becomes the DOS number a DOS program would have seen. Each
// operation comes twice: Try* returns the DOS number (0 = done) for callers
// that have a message of their own for the failure, the plain form throws
// RunTimeError located at the caller's line.
#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <string>

namespace ostrel {

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, read and write (the normal DOS reset)
  kCreate,     // create or truncate, read and write (DOS rewrite)
};

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile();

  // `path` is a host path (resolve DOS paths with DosPaths first).
  [[nodiscard]] std::uint16_t TryOpen(const std::string& path, std::size_t record_size,
                                      OpenMode mode);
  void Open(const std::string& path, std::size_t record_size, OpenMode mode,
            std::source_location where = std::source_location::current());

  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  [[nodiscard]] std::size_t RecordSize() const { return record_size_; }
  [[nodiscard]] const std::string& Path() const { return path_; }

  // Number of whole records in the file.
  [[nodiscard]] std::uint16_t TryRecordCount(std::int64_t& count) const;
  std::int64_t RecordCount(std::source_location where = std::source_location::current()) const;

  // Positions at record `n`. Like DOS, positioning past the end is allowed
  // for writing; a negative record number is failure 131 (seek before start)
  // reported as 100 for reading.
  [[nodiscard]] std::uint16_t TrySeek(std::int64_t record);
  void Seek(std::int64_t record, std::source_location where = std::source_location::current());

  // Reads exactly one record (or `buf.size()` bytes, at most a record) at
  // the current position; a short read is failure 100.
  [[nodiscard]] std::uint16_t TryRead(std::span<std::uint8_t> buf);
  void Read(std::span<std::uint8_t> buf,
            std::source_location where = std::source_location::current());

  [[nodiscard]] std::uint16_t TryWrite(std::span<const std::uint8_t> buf);
  void Write(std::span<const std::uint8_t> buf,
             std::source_location where = std::source_location::current());

  // Appends one record at the end of the file in one write(2) with O_APPEND
  // semantics, so that two processes appending at once never land on the
  // same record; returns the record number where it landed. A file that
  // ends in a partial record (damaged) gets the new record at the
  // whole-record count, over the partial tail. Afterwards the file stands
  // behind the new record.
  [[nodiscard]] std::uint16_t TryAppend(std::span<const std::uint8_t> buf, std::int64_t& record);
  std::int64_t Append(std::span<const std::uint8_t> buf,
                      std::source_location where = std::source_location::current());

  // Cuts the file at the current position (DOS Truncate).
  [[nodiscard]] std::uint16_t TryTruncate();
  void Truncate(std::source_location where = std::source_location::current());

  // The current record number.
  [[nodiscard]] std::int64_t Position() const;

  void Close();

  // The raw descriptor, for locks on the same open file description.
  [[nodiscard]] int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::size_t record_size_ = 1;
  std::string path_;
};

// Reads record `record` (from 0) of the file at `path`, opened read only
// with the record's size, into `out`; `out` keeps its bytes on failure.
// Returns 0 or the DOS failure number.
template <typename Record>
[[nodiscard]] std::uint16_t TryReadRecordAt(const std::string& path, std::int64_t record,
                                            Record& out) {
  RecordFile file;
  if (std::uint16_t err = file.TryOpen(path, Record::kSize, OpenMode::kRead)) return err;
  if (std::uint16_t err = file.TrySeek(record)) return err;
  Record fresh;
  if (std::uint16_t err = file.TryRead(fresh.span())) return err;
  out = fresh;
  return 0;
}

// Whole-file helpers for small files read or written at once.
[[nodiscard]] std::uint16_t ReadWholeFile(const std::string& path, std::string& out);
[[nodiscard]] std::uint16_t WriteWholeFile(const std::string& path, std::string_view data);

// Writes `data` to a new file beside `path` and renames it over `path`, so
// that a crash leaves either the old or the new file, never neither.
[[nodiscard]] std::uint16_t ReplaceFileAtomically(const std::string& path, std::string_view data);

}  // namespace ostrel
