// Paging through OSUSER.DAT, writing records back and compacting the file
// after a deletion.
#include "useredit/user_browser.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/dos_error.hpp"

namespace ostrel {

namespace {

void ThrowIf(std::uint16_t err, std::source_location where) {
  if (err != 0) throw RunTimeError(err, where);
}

// Removes a half-built OSU.TMP when compaction stops before the rename.
class TempFileGuard {
 public:
  explicit TempFileGuard(const std::string& path) : path_(path) {}
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  ~TempFileGuard() {
    if (armed_) ::unlink(path_.c_str());
  }
  void Disarm() { armed_ = false; }

 private:
  const std::string& path_;
  bool armed_ = true;
};

}  // namespace

std::uint16_t UserBrowser::TryOpen() {
  return file_.TryOpen(user_path_, DoorUser::kSize, OpenMode::kReadWrite);
}

std::int64_t UserBrowser::Count() const { return file_.RecordCount(); }

void UserBrowser::Show(std::int64_t n, std::source_location where) {
  file_.Seek(n, where);
  DoorUser user;
  file_.Read(user.bytes, where);
  record_ = user;
  shown_ = n;
  has_record_ = true;
}

void UserBrowser::WriteBack(std::source_location where) {
  file_.Seek(shown_, where);
  file_.Write(record_.bytes, where);
}

void UserBrowser::ShowNext() {
  WriteBack();
  std::int64_t count = Count();
  Show(shown_ + 1 >= count ? 0 : shown_ + 1);
}

void UserBrowser::ShowPrevious() {
  WriteBack();
  std::int64_t count = Count();
  Show(shown_ == 0 ? count - 1 : shown_ - 1);
}

AfterDelete UserBrowser::DeleteShown() {
  std::int64_t count = Count();
  record_.SetUserName(DoorUser::kDeletedName);
  WriteBack();
  std::int64_t next = shown_ > count - 2 ? shown_ - 1 : shown_;

  Compact(std::source_location::current());

  count = Count();
  if (count == 0) {
    record_ = DoorUser{};
    shown_ = 0;
    has_record_ = false;
    return AfterDelete::kFileEmpty;
  }
  // Other records named "DELETED" went too, so the file may now be shorter
  // than the chosen number; show the last record then.
  Show(std::clamp<std::int64_t>(next, 0, count - 1));
  return AfterDelete::kRecordShown;
}

void UserBrowser::Compact(std::source_location where) {
  TempFileGuard guard(temp_path_);
  RecordFile temp;
  temp.Open(temp_path_, DoorUser::kSize, OpenMode::kCreate, where);

  std::int64_t count = file_.RecordCount(where);
  file_.Seek(0, where);
  DoorUser user;
  for (std::int64_t n = 0; n < count; ++n) {
    file_.Read(user.bytes, where);
    if (!user.NameIs(DoorUser::kDeletedName)) temp.Write(user.bytes, where);
  }
  // A partial record at the end (a damaged file) is no record, but its
  // bytes are carried over as they were rather than dropped.
  struct stat st {};
  if (::fstat(file_.Fd(), &st) != 0) throw RunTimeError(ErrnoToDos(errno), where);
  std::size_t tail_size = static_cast<std::size_t>(st.st_size) % DoorUser::kSize;
  std::array<std::uint8_t, DoorUser::kSize> tail{};
  file_.Read(std::span(tail).first(tail_size), where);
  if (tail_size > 0) temp.Write(std::span(tail).first(tail_size), where);

  // The compacted copy is on disk before it takes the old file's name, so
  // that no moment leaves the sysop without a whole OSUSER.DAT.
  if (::fsync(temp.Fd()) != 0) throw RunTimeError(kCritWriteFault, where);
  temp.Close();
  file_.Close();
  // When OSUSER.DAT is a symbolic link, the file behind it is replaced, so
  // that the door, which opens the link, reads the compacted file.
  std::string target = user_path_;
  if (char* resolved = ::realpath(user_path_.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  if (std::rename(temp_path_.c_str(), target.c_str()) != 0) {
    std::uint16_t err = ErrnoToDos(errno);
    ThrowIf(TryOpen(), where);  // keep the editor's file open as before
    throw RunTimeError(err, where);
  }
  guard.Disarm();
  ThrowIf(TryOpen(), where);
}

}  // namespace ostrel
