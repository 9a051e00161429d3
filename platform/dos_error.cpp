// The table of DOS failure numbers and their texts, errno mapped to the
// number a DOS program would have seen, and the run-time error's report.
#include "platform/dos_error.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/core.h>

namespace ostrel {

// Several errnos share one number: EEXIST and ENOTEMPTY give access denied (5), not
// kDosFileExists, and EIO and any unlisted errno give hardware failure (162).
std::uint16_t ErrnoToDos(int err) {
  switch (err) {
    case 0: return kDosOk;
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return kDosAccessDenied;
    case EBADF: return kDosBadHandle;
    case ENOMEM: return kDosNotEnoughMemory;
    case EINVAL: return kDosBadAccessCode;
    case ENODEV:
    case ENXIO: return kDosBadDrive;
    case EBUSY: return kDosCantRemoveCurrentDir;
    case EXDEV: return kDosNotSameDevice;
    case EEXIST:
    case ENOTEMPTY: return kDosAccessDenied;
    case EAGAIN: return kDosLockViolation;
    case ENOLCK:
    case ENOSYS:
    case EOPNOTSUPP: return kDosInvalidFunction;
    // Some results fall outside the DOS 1..99 range: a full disk or quota gives the I/O write
    // error 101, and a read-only file system or a bad seek gives critical errors.
    case EROFS: return kCritWriteProtected;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kIoDiskWrite;
    case ESPIPE: return kCritSeekError;
    case EIO: return kCritHardwareFailure;
    default: return kCritHardwareFailure;
  }
}

namespace {

// The labels share one width so that messages line up; 0 and anything from 250 up are reported as
// unknown.
const char* Category(std::uint16_t n) {
  if (n >= 1 && n <= 99) return "DOS ERROR      :";
  if (n >= 100 && n <= 149) return "I/O ERROR      :";
  if (n >= 150 && n <= 199) return "CRITICAL ERROR :";
  if (n >= 200 && n <= 249) return "FATAL ERROR    :";
  return "UNKNOWN ERROR  :";
}

// Numbers from the enum without text here, such as 18, 32, 33 and 80, give nullptr.
const char* Message(std::uint16_t n) {
  switch (n) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Bad file handle";
    case 12: return "Bad file access code";
    case 15: return "Bad drive number";
    case 16: return "Can't remove current dir";
    case 17: return "Can't rename across drives";
    case 100: return "Disk read error, read past eof on Typed File";
    case 101: return "Disk write error";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Bad numeric format";
    case 150: return "Disk is write-protected";
    case 151: return "Unknown diskette unit";
    case 152: return "Drive not ready";
    case 153: return "Unknown command";
    case 154: return "CRC error in data";
    case 155: return "Bad drive request structure length";
    case 156: return "Disk seek error";
    case 157: return "Unknown diskette type";
    case 158: return "Sector not found";
    case 159: return "Printer out of paper";
    case 160: return "Device write fault";
    case 161: return "Device read fault";
    case 162: return "Hardware failure";
    case 200: return "Division by zero";
    case 201: return "Range check";
    case 202: return "Stack overflow";
    case 203: return "Heap overflow (Not enough memory to run)";
    case 204: return "Bad pointer operation";
    case 205: return "Floating point overflow";
    case 206: return "Floating point underflow";
    case 207: return "Bad floating point operation";
    default: return nullptr;
  }
}

}  // namespace

std::string DosErrorText(std::uint16_t number) {
  const char* message = Message(number);
  // For example, 2 gives "DOS ERROR      :File not found", while 33 has no message and gives "DOS
  // ERROR      :33".
  if (message != nullptr) return std::string(Category(number)) + message;
  return std::string(Category(number)) + std::to_string(number);
}

std::uint16_t SourceFileId(const char* file_name) {
  const char* base = file_name;
  for (const char* p = file_name; *p != '\0'; ++p) {
    // Both separator kinds are stripped, so "a/b/x.cpp" and "c\x.cpp" get the same id.
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  // FNV-1a folded to 16 bits: stable across builds and machines.
  std::uint32_t h = 2166136261u;
  // Bytes are hashed as unsigned so that code page 437 letters above 127 hash the same on every
  // platform.
  for (const char* p = base; *p != '\0'; ++p) {
    h ^= static_cast<unsigned char>(*p);
    h *= 16777619u;
  }
  // The high and low halves are XORed together, so all 32 bits of the hash affect the 16-bit id.
  return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFFu));
}

RunTimeError::RunTimeError(std::uint16_t number, std::source_location where)
    : number_(number),
      segment_(SourceFileId(where.file_name())),
      offset_(static_cast<std::uint16_t>(where.line())),
      text_(fmt::format("{} at {}:{}", DosErrorText(number), where.file_name(), where.line())) {}

}  // namespace ostrel
