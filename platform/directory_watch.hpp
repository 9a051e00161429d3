// A watch on the names of one directory: whether any entry was removed or
// renamed (away, or over another) since the last look. A program that keeps
// files of the directory open learns with one call that every name still
// leads to the file it opened, instead of looking each name up. (A new name
// changes nothing for a file already open, so creating one is no change.)
//
// The watch rests on inotify, which sees every change made through this
// machine's kernel. On a file system that other machines change as well (a
// network share) it would miss their changes, so it is only set up on the
// local file systems listed in the source; elsewhere Start reports it
// unavailable and the caller looks at the names itself.
#pragma once

#include <string>

#include "platform/unique_fd.hpp"

namespace ostrel {

class DirectoryWatch {
 public:
  // Starts watching `host_dir`; returns whether the watch could be had.
  bool Start(const std::string& host_dir);

  // Whether the watch is on: started and not lost since.
  [[nodiscard]] bool Watching() const { return fd_.Valid(); }

  // True when a name in the directory may lead elsewhere now than at Start
  // or the last call. A watch that loses track (its queue overflowed, the
  // directory itself went) reports a change once and is off from then on;
  // without a watch every call answers true.
  [[nodiscard]] bool Changed();

 private:
  UniqueFd fd_;
};

}  // namespace ostrel
