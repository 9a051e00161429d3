// Building a file beside its target and putting it in place in one step.
#include "convert/replace_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/dos_error.hpp"
#include "platform/dos_path.hpp"

namespace ostrel {

namespace {

// For example, "data/OSUSER.DAT" gives "data", "OSUSER.DAT" gives "." and "/OSUSER.DAT" gives "/".
// The root case keeps "/" instead of an empty string.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Copies the file at `from` into a new file `to` and flushes it to disk.
std::uint16_t CopyFile(const std::string& from, const std::string& to) {
  std::string data;
  if (std::uint16_t err = ReadWholeFile(from, data); err != 0) return err;
  RecordFile out;
  if (std::uint16_t err = out.TryOpen(to, 1, OpenMode::kCreate); err != 0) return err;
  // The whole file is held in memory and written in one call. A failed write or sync removes the
  // partial copy after the file is closed.
  std::uint16_t err = out.TryWrite(
      {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
  if (err == 0) err = TrySyncFile(out);
  out.Close();
  if (err != 0) ::unlink(to.c_str());
  return err;
}

}  // namespace

// For a bare target, the result stays a bare name, so it is relative to the current directory just
// as the target was.
std::string PathBeside(const std::string& target, std::string_view name) {
  std::string dir = DirectoryOf(target);
  std::string entry(name);
  if (auto found = FindEntryNoCase(dir, name)) entry = *found;
  if (dir == ".") return entry;
  if (dir == "/") return "/" + entry;
  return dir + "/" + entry;
}

std::string FileBehindLinks(const std::string& path) {
  // Passing a null buffer makes realpath allocate the result, which is then released with
  // std::free.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::uint16_t TrySyncFile(const RecordFile& file) {
  if (!file.IsOpen()) return kIoFileNotOpen;
  if (::fsync(file.Fd()) != 0) return kCritWriteFault;
  return 0;
}

std::uint16_t TryKeepCopy(const std::string& path, const std::string& copy_path) {
  // The copy name is removed first because link fails on an existing name. ENOENT only means there
  // was nothing to remove.
  if (::unlink(copy_path.c_str()) != 0 && errno != ENOENT) return ErrnoToDos(errno);
  // Any failure of link, not only a missing link feature, falls back to the byte copy.
  if (::link(path.c_str(), copy_path.c_str()) == 0) return 0;
  return CopyFile(path, copy_path);
}

std::uint16_t TryRenameOver(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return ErrnoToDos(errno);
  return 0;
}

// An empty path means Keep() was called, so the file now in place is left alone.
NewFileGuard::~NewFileGuard() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace ostrel
