// DOS failure numbers and the run-time error that carries one.
//
// The programs report unexpected file failures the way their DOS ancestors
// did: a failure number from the run-time error table (DOS errors 1..99,
// file I/O errors 100..106, critical errors 150..162, fatal errors 200..207)
// and a 16-bit segment:offset pair that locates the failing line. On Linux the
// segment is a stable id of the source file and the offset is the line.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>

namespace ostrel {

// The numbers the programs produce themselves; any other number may still
// arrive through ErrnoToDos.
enum DosError : std::uint16_t {
  kDosOk = 0,
  kDosInvalidFunction = 1,   // region locking not supported
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosBadHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosBadAccessCode = 12,
  kDosBadDrive = 15,
  kDosCantRemoveCurrentDir = 16,
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
  kDosSharingViolation = 32,
  kDosLockViolation = 33,
  kDosFileExists = 80,
  kIoReadPastEof = 100,
  kIoDiskWrite = 101,
  kIoFileNotAssigned = 102,
  kIoFileNotOpen = 103,
  kIoNotOpenForInput = 104,
  kIoNotOpenForOutput = 105,
  kIoBadNumericFormat = 106,
  kCritWriteProtected = 150,
  kCritDriveNotReady = 152,
  kCritSeekError = 156,
  kCritWriteFault = 160,
  kCritReadFault = 161,
  kCritHardwareFailure = 162,
  kFatalRangeCheck = 201,
  kFatalHeapOverflow = 203,
};

// Maps a POSIX errno to the DOS number a DOS program would have seen.
[[nodiscard]] std::uint16_t ErrnoToDos(int err);

// The category and message of a failure number, as the error report shows
// them: "DOS ERROR      :File not found".
[[nodiscard]] std::string DosErrorText(std::uint16_t number);

// Stable 16-bit id of a source file name (its base name only, so that the
// id does not depend on where the tree was checked out).
[[nodiscard]] std::uint16_t SourceFileId(const char* file_name);

// The one exception type for a failure no message is named for. main()
// catches it and writes the run-time error report.
class RunTimeError : public std::exception {
 public:
  RunTimeError(std::uint16_t number,
               std::source_location where = std::source_location::current());

  [[nodiscard]] std::uint16_t Number() const { return number_; }
  [[nodiscard]] std::uint16_t Segment() const { return segment_; }
  [[nodiscard]] std::uint16_t Offset() const { return offset_; }
  [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::uint16_t number_;
  std::uint16_t segment_;
  std::uint16_t offset_;
  std::string text_;
};

// Throws RunTimeError, located at `where`, for a nonzero failure number:
// how each throwing call passes on the result of its Try twin.
inline void ThrowIfFailed(std::uint16_t number,
                          std::source_location where = std::source_location::current()) {
  if (number != 0) throw RunTimeError(number, where);
}

}  // namespace ostrel
