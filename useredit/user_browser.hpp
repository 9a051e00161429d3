// OSUSER.DAT as the user editor holds it: the file open from start-up to
// exit, one `DoorUser` record in memory and the number of the record shown.
//
// What always holds while a record is shown: `Shown()` is a whole record of
// the file (0 <= Shown() < Count()), and the record in memory is what the
// sysop sees; it reaches the file whenever the sysop leaves it (`WriteBack`,
// the paging moves, deletion). Failures of file operations are run-time
// errors (RunTimeError) at the line that met them.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "formats/door_user.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

// What the editor shows after a deletion.
enum class AfterDelete {
  kRecordShown,  // another record is shown (the one behind the deleted one,
                 // or the one before it when the last was deleted)
  kFileEmpty,    // no record is left to show; the file is empty
};

class UserBrowser {
 public:
  // `user_file` and `temp_file` are host paths of OSUSER.DAT and OSU.TMP.
  UserBrowser(std::string user_file, std::string temp_file)
      : user_path_(std::move(user_file)), temp_path_(std::move(temp_file)) {}

  // Opens OSUSER.DAT for reading and writing; the DOS number of a failure,
  // 0 when open. Nothing is read yet.
  [[nodiscard]] std::uint16_t TryOpen();
  void Close() { file_.Close(); }

  // Whole records in the file; a partial record at the end does not count.
  [[nodiscard]] std::int64_t Count() const;

  // Reads record `n` and makes it the shown one.
  void Show(std::int64_t n, std::source_location where = std::source_location::current());
  [[nodiscard]] std::int64_t Shown() const { return shown_; }
  // False before the first Show and after the last record was deleted.
  [[nodiscard]] bool HasRecord() const { return has_record_; }
  [[nodiscard]] DoorUser& Record() { return record_; }
  [[nodiscard]] const DoorUser& Record() const { return record_; }

  // Writes the record in memory at the shown number.
  void WriteBack(std::source_location where = std::source_location::current());

  // PgDn and PgUp: write the shown record back, then show the next /
  // previous one; from the last the next is the first, from the first the
  // previous is the last.
  void ShowNext();
  void ShowPrevious();

  // Alt-D: the shown record is written back named "DELETED", then every
  // record named exactly "DELETED" is left out of a compacted copy,
  // OSU.TMP, which is renamed over OSUSER.DAT. OSUSER.DAT stays whole until
  // the rename: a failure before it leaves the old file (with the marked
  // record) and no OSU.TMP. Afterwards the record that stood behind the
  // deleted one is shown, or the one before it when the last was deleted.
  AfterDelete DeleteShown();

 private:
  void Compact(std::source_location where);

  std::string user_path_;
  std::string temp_path_;
  RecordFile file_;
  DoorUser record_;  // zero bytes until the first read
  std::int64_t shown_ = 0;
  bool has_record_ = false;
};

}  // namespace ostrel
