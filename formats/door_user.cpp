// Door user records: scan modes, the new-caller record, the start-of-call
// rules and the OSUSER.DAT operations.
#include "formats/door_user.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/day_number.hpp"
#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

bool DoorUser::NameIs(std::string_view name) const {
  // The byte at kUserName holds the stored length, so a name longer than the capacity can never
  // match. For example, "Bob" matches only when that byte is 3 and the next three bytes are 'B',
  // 'o', 'b'.
  if (name.size() > kUserNameCapacity || bytes[kUserName] != name.size()) return false;
  // Each char is cast to unsigned before the comparison, so characters above 0x7F compare equal to
  // their stored byte values whatever the signedness of char.
  return std::equal(name.begin(), name.end(), bytes.begin() + kUserName + 1,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool DoorUser::BoardFlag(std::size_t array, int board) const {
  if (!IsBoardNumber(board)) return false;
  // Each per-board array keeps one flag per board at array + (board - 1); board 3 of AllMail lies
  // at 236 + 2 = 238.
  return GetFlag(span(), array + static_cast<std::size_t>(board - 1));
}

void DoorUser::SetBoardFlag(std::size_t array, int board, bool on) {
  // A board number that IsBoardNumber rejects is ignored, so no byte outside the arrays is
  // touched.
  if (!IsBoardNumber(board)) return;
  PutFlag(span(), array + static_cast<std::size_t>(board - 1), on);
}

void DoorUser::SetAllMail(int board, bool on) {
  // The opposite flag is cleared before this one is set, so AllMail and PersonalOnly are never
  // left on together by these setters.
  if (on) SetBoardFlag(kPersonalOnly, board, false);
  SetBoardFlag(kAllMail, board, on);
}

void DoorUser::SetPersonalOnly(int board, bool on) {
  if (on) SetBoardFlag(kAllMail, board, false);
  SetBoardFlag(kPersonalOnly, board, on);
}

ScanMode DoorUser::ScanModeOf(int board) const {
  if (!Selected(board)) return ScanMode::kNotSelected;
  // PersonalOnly is tested before AllMail, so a record that has both flags on reads as
  // kPersonalOnly.
  if (PersonalOnly(board)) return ScanMode::kPersonalOnly;
  if (AllMail(board)) return ScanMode::kAllMail;
  return ScanMode::kPersonalAndAll;
}

void DoorUser::SetScanMode(int board, ScanMode mode) {
  if (mode == ScanMode::kNotSelected) {
    SetSelected(board, false);
    return;
  }
  SetSelected(board, true);
  // Both flags are written on every call, so the flag of an earlier mode is cleared;
  // kPersonalAndAll turns both off.
  SetBoardFlag(kPersonalOnly, board, mode == ScanMode::kPersonalOnly);
  SetBoardFlag(kAllMail, board, mode == ScanMode::kAllMail);
}

std::uint16_t DoorUser::SavedPointer(int board) const {
  if (!IsBoardNumber(board)) return 0;
  // Each pointer is a two-byte word, so board 3's pointer lies at 836 + 2 * 2 = 840.
  return GetU16(span(), kSavedPointers + 2 * static_cast<std::size_t>(board - 1));
}

void DoorUser::SetSavedPointer(int board, std::uint16_t msg_num) {
  if (!IsBoardNumber(board)) return;
  PutU16(span(), kSavedPointers + 2 * static_cast<std::size_t>(board - 1), msg_num);
}

std::array<std::uint16_t, kMaxBoards> DoorUser::SavedPointers() const {
  std::array<std::uint16_t, kMaxBoards> out{};
  // Board b goes to index b - 1, so out[0] holds board 1 and out[199] holds board 200.
  for (int b = 1; b <= kMaxBoards; ++b) out[static_cast<std::size_t>(b - 1)] = SavedPointer(b);
  return out;
}

void DoorUser::SetSavedPointers(const std::array<std::uint16_t, kMaxBoards>& pointers) {
  for (int b = 1; b <= kMaxBoards; ++b) SetSavedPointer(b, pointers[static_cast<std::size_t>(b - 1)]);
}

DoorUser NewDoorUser(std::string_view caller_name, const DoorConfig& config) {
  DoorUser user;  // all zero: boards off, pointers 0, NetStatus off
  user.SetUserName(caller_name);
  for (int b = 1; b <= kMaxBoards; ++b) {
    // Boards that are not required get Selected and AllMail written off; PersonalOnly and OwnMail
    // stay at their zero start.
    bool required = config.IsRequiredConf(b);
    user.SetSelected(b, required);
    user.SetAllMail(b, required);
  }
  user.SetIncludeBulletins(true);
  user.SetIncludeNewFiles(true);
  user.SetProtocol('1');
  user.SetPacker('1');
  user.SetLastQwkDate(kDay01011980);
  return user;
}

void ApplyStartOfCallRules(DoorUser& user, const DoorConfig& config,
                           const std::function<bool(int board)>& may_read) {
  for (int b = 1; b <= kMaxBoards; ++b) {
    // The kAllMail mode sets Selected and AllMail and clears PersonalOnly. OwnMail and the saved
    // pointer are left as they are.
    if (config.IsRequiredConf(b)) user.SetScanMode(b, ScanMode::kAllMail);
    // The access check runs after the required-conference rule, so a required board the caller may
    // not read still ends up deselected.
    if (!may_read(b)) {
      user.SetSelected(b, false);
      user.SetAllMail(b, false);
      user.SetPersonalOnly(b, false);
      user.SetOwnMail(b, false);
    }
  }
}

namespace {

// An exclusive lock on a whole open file, held while a partial tail is cut
// and the new record appended, so that one process never cuts off a record
// that another has just appended. Door processes are the only ones that
// take it; a file system without locks is used unlocked.
class WholeFileLock {
 public:
  explicit WholeFileLock(int fd) : fd_(fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;  // start 0, length 0: the whole file, however long
    int rc;
    // A wait interrupted by a signal fails with EINTR and is retried, so a signal alone never
    // leaves the append unlocked.
    do {
      rc = ::fcntl(fd_, F_OFD_SETLKW, &fl);
    } while (rc != 0 && errno == EINTR);
    // On any other failure held_ stays false, so the destructor does not unlock a lock that was
    // never taken.
    held_ = rc == 0;
  }
  WholeFileLock(const WholeFileLock&) = delete;
  WholeFileLock& operator=(const WholeFileLock&) = delete;
  ~WholeFileLock() {
    if (!held_) return;
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd_, F_OFD_SETLK, &fl);
  }

 private:
  int fd_;
  bool held_ = false;
};

}  // namespace

std::uint16_t DoorUserFile::TryCreateEmptyIfMissing() const {
  // O_CREAT without O_TRUNC: a file that exists, or that another node
  // creates at this moment, keeps its records.
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  // The errno value is turned into a DOS failure number to match the other Try operations.
  if (fd < 0) return ErrnoToDos(errno);
  ::close(fd);
  return 0;
}

std::uint16_t DoorUserFile::TryCount(std::int64_t& count) const {
  RecordFile file;
  if (std::uint16_t err = file.TryOpen(path_, DoorUser::kSize, OpenMode::kRead)) return err;
  return file.TryRecordCount(count);
}

std::uint16_t DoorUserFile::TryFindByName(std::string_view name,
                                          std::optional<FoundDoorUser>& found) const {
  // The result is reset first, so an error part way through the scan, or no match, leaves found
  // empty.
  found.reset();
  RecordFile file;
  if (std::uint16_t err = file.TryOpen(path_, DoorUser::kSize, OpenMode::kRead)) return err;
  std::int64_t count = 0;
  if (std::uint16_t err = file.TryRecordCount(count)) return err;
  DoorUser user;
  // Records are read one after another from record 0, and only count whole records, so a partial
  // tail is never read.
  for (std::int64_t n = 0; n < count; ++n) {
    if (std::uint16_t err = file.TryRead(user.bytes)) return err;
    if (user.NameIs(name)) {
      // The scan stops at the first match, so a later record with the same name is never returned.
      found = FoundDoorUser{n, user};
      return 0;
    }
  }
  return 0;
}

std::uint16_t DoorUserFile::TryReadAt(std::int64_t record, DoorUser& out) const {
  return TryReadRecordAt(path_, record, out);
}

std::uint16_t DoorUserFile::TryRewrite(std::int64_t record, const DoorUser& user) const {
  RecordFile file;
  if (std::uint16_t err = file.TryOpen(path_, DoorUser::kSize, OpenMode::kReadWrite)) return err;
  if (std::uint16_t err = file.TrySeek(record)) return err;
  return file.TryWrite(user.bytes);
}

std::uint16_t DoorUserFile::TryAppend(const DoorUser& user, std::int64_t& record) const {
  RecordFile file;
  if (std::uint16_t err = file.TryOpen(path_, DoorUser::kSize, OpenMode::kReadWrite)) return err;
  // The lock is declared after file, so it is released before the file closes. The size check, the
  // cut and the append all happen while it is held.
  WholeFileLock lock(file.Fd());
  struct stat st {};
  if (::fstat(file.Fd(), &st) != 0) return ErrnoToDos(errno);
  // A file of 2500 bytes holds 2 whole records plus 10 bytes. It is cut back to 2490 bytes, so the
  // new record lands at number 2.
  if (st.st_size % static_cast<off_t>(DoorUser::kSize) != 0) {
    // The partial tail was never a record: cut it so that the new record
    // lands on a record boundary.
    std::int64_t whole = 0;
    if (std::uint16_t err = file.TryRecordCount(whole)) return err;
    if (std::uint16_t err = file.TrySeek(whole)) return err;
    if (std::uint16_t err = file.TryTruncate()) return err;
  }
  return file.TryAppend(user.bytes, record);
}

// Each plain form passes its Try result to ThrowIfFailed. Because where defaults to the caller's
// source location, the error names the calling line.
void DoorUserFile::CreateEmptyIfMissing(std::source_location where) const {
  ThrowIfFailed(TryCreateEmptyIfMissing(), where);
}

std::int64_t DoorUserFile::Count(std::source_location where) const {
  std::int64_t count = 0;
  ThrowIfFailed(TryCount(count), where);
  return count;
}

DoorUser DoorUserFile::ReadAt(std::int64_t record, std::source_location where) const {
  DoorUser user;
  ThrowIfFailed(TryReadAt(record, user), where);
  return user;
}

void DoorUserFile::Rewrite(std::int64_t record, const DoorUser& user,
                           std::source_location where) const {
  ThrowIfFailed(TryRewrite(record, user), where);
}

std::int64_t DoorUserFile::Append(const DoorUser& user, std::source_location where) const {
  std::int64_t record = 0;
  ThrowIfFailed(TryAppend(user, record), where);
  return record;
}

}  // namespace ostrel
