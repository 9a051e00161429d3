// USRCONV's flow: ask, convert OSUSER.DAT record by record, keep OSUSER.OLD.
#include "convert/usrconv.hpp"

#include <string>

#include "convert/replace_file.hpp"
#include "convert/user30.hpp"
#include "convert/user_convert.hpp"
#include "platform/ascii_case.hpp"
#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

namespace {

constexpr std::int64_t kNotFoundPauseMs = 2000;

bool AnsweredYes(const std::optional<char>& key) {
  return key && AsciiUpper(*key) == 'Y';
}

// Converts every whole 3.0 record of `in` into `out`, in order.
void ConvertRecords(RecordFile& in, RecordFile& out) {
  std::int64_t count = in.RecordCount();
  User30 old;
  for (std::int64_t i = 0; i < count; ++i) {
    in.Read(old.span());
    out.Write(ConvertUser(old).span());
  }
}

}  // namespace

int RunUsrConv(std::ostream& out, const KeyReader& read_key, Clock& clock) {
  out << "WARNING: This program should only be used on 3.0 version of OSUSER.DAT!\n"
      << "\n"
      << "Do you wish to continue (y/N)? " << std::flush;
  std::optional<char> key = read_key();
  out << "\n";
  if (!AnsweredYes(key)) {
    out << "Aborted...\n" << std::flush;
    return 0;
  }
  out << "Converting old 3.0 OSUSER.DAT to 3.1 format...\n" << std::flush;

  const std::string dat_name = PathBeside("OSUSER.DAT", "OSUSER.DAT");
  RecordFile in;
  if (in.TryOpen(dat_name, kUser30Size, OpenMode::kRead) != 0) {
    out << "\n\aOSUSER.DAT not found! Aborting...\n" << std::flush;
    clock.Sleep(kNotFoundPauseMs);
    return 0;
  }

  const std::string dat_path = FileBehindLinks(dat_name);
  const std::string new_path = PathBeside(dat_path, "OSUSER.NEW");
  RecordFile converted;
  converted.Open(new_path, DoorUser::kSize, OpenMode::kCreate);
  NewFileGuard guard(new_path);
  ConvertRecords(in, converted);
  in.Close();
  if (std::uint16_t err = TrySyncFile(converted); err != 0) throw RunTimeError(err);
  converted.Close();

  // OSUSER.DAT keeps a name at every moment: the old file gains the name
  // OSUSER.OLD first, then the new file replaces OSUSER.DAT in one step.
  const std::string old_path = PathBeside(dat_path, "OSUSER.OLD");
  if (std::uint16_t err = TryKeepCopy(dat_path, old_path); err != 0) throw RunTimeError(err);
  if (std::uint16_t err = TryRenameOver(new_path, dat_path); err != 0) throw RunTimeError(err);
  guard.Keep();

  out << "\nDone!\n" << std::flush;
  return 0;
}

}  // namespace ostrel
