// Test support for the user editor: scratch directories, door user records
// that are easy to tell apart, and whole-file reads and writes.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/door_user.hpp"

namespace ostrel::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostusred-XXXXXX").string();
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
  [[nodiscard]] std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

using ByteVec = std::vector<std::uint8_t>;

inline ByteVec ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVec(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const ByteVec& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A record named `name` whose other bytes follow from `seed`, so that two
// records never look alike and every byte of a copy can be checked.
inline DoorUser SampleUser(const std::string& name, int seed) {
  DoorUser user;
  for (std::size_t i = 0; i < DoorUser::kSize; ++i) {
    user.bytes[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 31) & 0xFF);
  }
  user.SetUserName(name);
  return user;
}

inline ByteVec Concat(const std::vector<DoorUser>& users) {
  ByteVec out;
  for (const DoorUser& u : users) out.insert(out.end(), u.bytes.begin(), u.bytes.end());
  return out;
}

// Records "User 1" .. "User n", seeds 1 .. n.
inline std::vector<DoorUser> SampleUsers(int n) {
  std::vector<DoorUser> users;
  for (int i = 1; i <= n; ++i) users.push_back(SampleUser("User " + std::to_string(i), i));
  return users;
}

}  // namespace ostrel::test
