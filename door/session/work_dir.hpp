// The per-call work directory: "C:\000nnnnn.nnn" on the configured work
// drive, created at start-up and removed at every end of the call.
//
// The name is the work drive, "\", a random number 0..31999 left-padded with
// "0" to eight digits, ".", and a random number 0..998 padded to three
// digits, cut to 15 characters. The first three of the eight digits are
// therefore always 000. When the drawn directory exists already (two nodes
// started in the same second draw the same numbers) another pair is drawn,
// so that the call never shares a directory with another one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/session/console.hpp"
#include "platform/clock.hpp"
#include "platform/dos_path.hpp"

namespace ostrel {

inline constexpr std::size_t kWorkDirCapacity = 15;

// A random number 0 .. bound - 1.
using RandomDraw = std::function<int(int bound)>;

// A draw seeded from the clock and the system's entropy source.
[[nodiscard]] RandomDraw ClockSeededDraw(Clock& clock);

// The work directory text for two drawn numbers.
[[nodiscard]] std::string WorkDirName(std::string_view work_drive, int number, int extension);

// Draws a name and creates the directory; returns its DOS text. A name that
// exists already is drawn again (up to a thousand times); any other failure
// is a run-time error.
[[nodiscard]] std::string CreateWorkDir(const DosPaths& paths, std::string_view work_drive,
                                        const RandomDraw& draw);

// Deletes the files in the work directory and, with the announcement,
// writes "Removing work directory " + the name without its drive on the
// console and removes the directory itself. A work directory that does not
// exist (never created, or removed already) is left alone. A file that
// cannot be deleted is a run-time error; a directory that cannot be removed
// afterwards (something else still in it) is left, so that the call still
// ends.
void RemoveWorkDir(const DosPaths& paths, const std::string& work_dir, bool announce,
                   Console& console, Clock& clock);

}  // namespace ostrel
