// USRCONV: turns OSUSER.DAT of the current directory from 1240-byte 3.0
// records into 1245-byte current records, keeping the input as OSUSER.OLD.
//
// It asks first, since running it on a file that is already converted
// shifts every record:
//   "WARNING: This program should only be used on 3.0 version of OSUSER.DAT!"
//   ""
//   "Do you wish to continue (y/N)? " and one key, not echoed
// then a line end and
//   any key but Y/y, or no key   "Aborted..."                                    0
//   Y or y                        "Converting old 3.0 OSUSER.DAT to 3.1 format..."
//   OSUSER.DAT cannot be opened   "", "\aOSUSER.DAT not found! Aborting...", 2 s  0
//   success                       "", "Done!"                                      0
// A failure that has no message of its own throws RunTimeError; OSUSER.DAT is
// then still the file it was.
#pragma once

#include <functional>
#include <optional>
#include <ostream>

#include "platform/clock.hpp"

namespace ostrel {

// Reads the answer key; nullopt at end of input.
using KeyReader = std::function<std::optional<char>()>;

[[nodiscard]] int RunUsrConv(std::ostream& out, const KeyReader& read_key, Clock& clock);

}  // namespace ostrel
