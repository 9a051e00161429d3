// EXITINFO.BBS: flag texts and whole-record file access.
#include "formats/exit_info.hpp"

#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

// A set number outside 0..3 reads as 0 instead of indexing past the four flag bytes, so a set
// number that was never checked is harmless here.
std::uint8_t ExitInfo::Flags(int set) const {
  if (set < 0 || set >= kFlagSets) return 0;
  return bytes[kFlags + static_cast<std::size_t>(set)];
}

void ExitInfo::SetFlags(int set, std::uint8_t bits) {
  if (set < 0 || set >= kFlagSets) return;
  bytes[kFlags + static_cast<std::size_t>(set)] = bits;
}

std::string ExitInfo::FlagSetText(int set) const {
  std::uint8_t bits = Flags(set);
  // Bit k becomes character k, so byte 0x05 gives "X-X-----"; a set number that is out of range
  // reads 0 and gives "--------".
  std::string text(8, '-');
  for (int k = 0; k < 8; ++k) {
    if (bits & (1u << k)) text[static_cast<std::size_t>(k)] = 'X';
  }
  return text;
}

std::uint16_t ReadExitInfo(const std::string& path, ExitInfo& out) {
  return TryReadRecordAt(path, 0, out);
}

std::uint16_t TryWriteExitInfo(const std::string& path, const ExitInfo& info) {
  RecordFile file;
  if (std::uint16_t err = file.TryOpen(path, ExitInfo::kSize, OpenMode::kReadWrite)) return err;
  // The seek puts the write at record 0 whatever position the open leaves, so the record replaces
  // the start of the file.
  if (std::uint16_t err = file.TrySeek(0)) return err;
  return file.TryWrite(info.bytes);
}

void WriteExitInfo(const std::string& path, const ExitInfo& info, std::source_location where) {
  // `where` defaults to the caller's own location, so the thrown error names the line that called
  // WriteExitInfo.
  ThrowIfFailed(TryWriteExitInfo(path, info), where);
}

}  // namespace ostrel
