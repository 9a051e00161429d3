// Test support for the user editor: door user records that are easy to
// tell apart. Scratch directories and whole-file reads and writes come from
// the shared temp_dir.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/door_user.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel::test {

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
