// Creating and removing the per-call work directory.
#include "door/session/work_dir.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>
#include <vector>

#include <fmt/core.h>

#include "platform/dos_error.hpp"

namespace ostrel {

namespace {

// Bounds passed to the draw; a number below 32000 has at most five digits, so the eight-digit
// padding in WorkDirName always leads with at least three zeros.
constexpr int kNumberBound = 32000;    // 0..31999
constexpr int kExtensionBound = 999;   // 0..998
constexpr int kCreateAttempts = 1000;

// Deleter for the unique_ptr in RemoveWorkDir, so the directory stream is closed on every way out
// of that function.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Takes the text by value and shortens it in place; text at or under the capacity comes back
// unchanged.
std::string CutTo(std::string text, std::size_t capacity) {
  if (text.size() > capacity) text.resize(capacity);
  return text;
}

}  // namespace

// The clock part of the seed is hundredths of a second since the hour began, e.g. minute 2, second
// 3, hundredths 4 gives 4 + 100 * (3 + 60 * 2) = 12304, XORed with one word from the entropy
// source. The engine is shared by the returned lambda, so each draw advances the same generator; a
// bound of 0 or 1 returns 0 without touching it.
RandomDraw ClockSeededDraw(Clock& clock) {
  const DateTime now = clock.Now();
  std::random_device entropy;
  const std::uint32_t seed =
      entropy() ^ static_cast<std::uint32_t>(now.hundredths + 100 * (now.second + 60 * now.minute));
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine](int bound) {
    if (bound <= 1) return 0;
    return std::uniform_int_distribution<int>(0, bound - 1)(*engine);
  };
}

// With drive "C:", number 12345 and extension 678, the first step gives "C:\00012345" (11
// characters) and the second "C:\00012345.678", exactly 15; a longer drive text loses characters
// from the end.
std::string WorkDirName(std::string_view work_drive, int number, int extension) {
  std::string name = CutTo(fmt::format("{}\\{:08d}", work_drive, number), kWorkDirCapacity);
  return CutTo(fmt::format("{}.{:03d}", name, extension), kWorkDirCapacity);
}

std::string CreateWorkDir(const DosPaths& paths, std::string_view work_drive,
                          const RandomDraw& draw) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const int number = draw(kNumberBound);
    const int extension = draw(kExtensionBound);
    const std::string name = WorkDirName(work_drive, number, extension);
    const std::string host = paths.Resolve(name);
    // Only EEXIST leads to another draw; after a thousand such clashes the loop ends in an
    // access-denied error.
    if (::mkdir(host.c_str(), 0777) == 0) return name;
    if (errno != EEXIST) throw RunTimeError(ErrnoToDos(errno));
  }
  throw RunTimeError(kDosAccessDenied);
}

void RemoveWorkDir(const DosPaths& paths, const std::string& work_dir, bool announce,
                   Console& console, Clock& clock) {
  if (work_dir.empty()) return;
  std::string host;
  // Trailing slashes are stripped so the entry paths below are joined with exactly one "/".
  if (paths.TryResolve(work_dir, host) != 0 || !DirectoryExists(host)) return;
  while (host.size() > 1 && host.back() == '/') host.pop_back();

  std::unique_ptr<DIR, DirCloser> dir(::opendir(host.c_str()));
  if (!dir) {
    console.WriteLine("\aCould not change to work drive/directory!");
    clock.Sleep(2000);
    return;
  }
  // Collect first, delete after: a directory must not change under readdir.
  std::vector<std::string> files;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = host + "/" + name;
    struct stat st {};
    // lstat, not stat, so a symbolic link is itself collected and unlinked while its target stays;
    // subdirectories and other types are skipped.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) files.push_back(path);
  }
  // Closes the stream before any entry is unlinked.
  dir.reset();
  for (const std::string& path : files) {
    // ENOENT is tolerated: a file gone between listing and unlinking is no error.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw RunTimeError(ErrnoToDos(errno));
  }
  if (!announce) return;
  // substr(3) drops the drive letter, colon and backslash; a name of three characters or fewer
  // prints as empty.
  console.WriteLine("Removing work directory " + (work_dir.size() > 3 ? work_dir.substr(3) : ""));
  // A directory that still holds something (a subdirectory a child program
  // made) stays; the call ends all the same.
  (void)::rmdir(host.c_str());
}

}  // namespace ostrel
