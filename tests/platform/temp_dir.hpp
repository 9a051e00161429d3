// Scratch directories and small file helpers shared by the tests of every
// layer.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::test {

using ByteVec = std::vector<std::uint8_t>;

inline void MakeFile(const std::string& path, std::string_view contents = {},
                     mode_t mode = 0644) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) std::abort();
  if (!contents.empty() && ::write(fd, contents.data(), contents.size()) < 0) std::abort();
  ::fchmod(fd, mode);
  ::close(fd);
}

inline void MakeDir(const std::string& path) { std::filesystem::create_directories(path); }

// Writes `data` as the whole file at `path` (created or replaced).
inline void WriteBytes(const std::string& path, const ByteVec& data) {
  MakeFile(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// The whole file at `path`; nullopt when it cannot be opened.
// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::optional<ByteVec> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return ByteVec(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a host directory, sorted.
inline std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  [[nodiscard]] const std::string& Path() const { return path_; }
  [[nodiscard]] std::string operator/(std::string_view name) const {
    return path_ + "/" + std::string(name);
  }

  // Writes `data` to `name` (created or replaced), making the directories
  // on the way; returns the host path.
  std::string Write(std::string_view name, std::string_view data) const {
    std::string path = *this / name;
    MakeDir(std::filesystem::path(path).parent_path().string());
    MakeFile(path, data);
    return path;
  }

  // The names in the directory itself, sorted.
  [[nodiscard]] std::vector<std::string> Names() const { return DirectoryNames(path_); }

 private:
  std::string path_;
};

// Changes the working directory for a test and changes it back afterwards.
class WorkingDirectoryGuard {
 public:
  explicit WorkingDirectoryGuard(const std::string& dir)
      : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
  WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;
  ~WorkingDirectoryGuard() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }

 private:
  std::filesystem::path saved_;
};

}  // namespace ostrel::test
