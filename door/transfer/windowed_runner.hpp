// `WindowedRunner`: runs a child program (an archiver, a protocol program)
// with its screen output confined to a window of the local screen; and the
// archiver runs of the packet download and the reply upload, with their
// command lines and the "Compression Window" / "Uncompress Window".
//
// The door does not swap itself out of memory to run a child: the child is
// a process of its own. PrepareSwap and ReleaseSwap keep their contract
// (one prepared run at a time; RunChild refuses without one) but no swap
// file is written, so "Swapped to EMS" is never shown.
//
// The child's output is drawn through the ANSI parser in the window, in the
// window's attribute, with the child window's character rules: CR to the
// window's left column, LF down (scrolling at the bottom), TAB to the next
// multiple of 8 from the window's left edge, BS one column left blanking
// the cell, BEL dropped, wrapping at the right edge. Linux programs end
// their lines with LF alone, so each LF is shown as CR LF (what a terminal
// does for them). The screen's window,
// colour, rules and cursor are put back afterwards.
//
// A protocol program talks to the caller on its standard input and output:
// either the line's own descriptors are handed to it, or, for a line that
// cannot be handed over (telnet), the runner relays between the child and
// the `Line` through a socket pair while the child runs. Only its standard
// error (its messages to the sysop) is drawn in the window then.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/transfer/child_process.hpp"
#include "formats/door_config.hpp"
#include "platform/line.hpp"
#include "platform/dos_path.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

class WindowedRunner {
 public:
  WindowedRunner(TextScreen& screen, const DosPaths& paths) : screen_(screen), paths_(paths) {}

  // Makes the runner ready for one child. False when a run is prepared
  // already. The swap file name is not used: nothing is swapped.
  bool PrepareSwap(std::string_view swap_name);
  void ReleaseSwap() { prepared_ = false; }

  // The host directory a child runs in when its command line does not name
  // one (empty: the door's own working directory).
  void SetWorkingDirectory(std::string host_dir) { working_dir_ = std::move(host_dir); }

  // The child's standard input and output: these descriptors (the caller's
  // line), instead of /dev/null and the window.
  void SetStandardStreams(int input, int output) { streams_ = ChildStreams{input, output}; }
  // The child's standard input and output are relayed to and from `line`
  // (not owned; it outlives the run). Null: no relay.
  void SetLineRelay(Line* line) { relay_line_ = line; }
  // Variables the child sees with other values than the door's.
  void SetEnvironment(EnvironmentOverrides overrides) { environment_ = std::move(overrides); }
  // Called whenever the child's output has changed the window, so that the
  // local console can show it while the child runs.
  void SetOnOutput(std::function<void()> on_output) { on_output_ = std::move(on_output); }

  // Runs `program` (a host path) with the DOS command line in the window
  // (left, top)-(right, bottom) drawn in `attribute`. Gives 0 when the
  // child ran (its exit code is then ExitCode()), 1 when no run was
  // prepared, otherwise the DOS failure number that kept it from starting.
  std::uint16_t RunChild(const std::string& program, std::string_view command_line, int left,
                         int top, int right, int bottom, std::uint8_t attribute);

  // The exit code of the last child that ran (128 + signal for one that was
  // killed).
  [[nodiscard]] int ExitCode() const { return exit_code_; }

 private:
  TextScreen& screen_;
  const DosPaths& paths_;
  std::string working_dir_;
  ChildStreams streams_;
  Line* relay_line_ = nullptr;
  EnvironmentOverrides environment_;
  std::function<void()> on_output_;
  bool prepared_ = false;
  int exit_code_ = 0;
};

// The command line that packs the packet: `PackOptions` + " " + WorkDir +
// "\" + QwkBbsId + ".QWK " + WorkDir + "\*.*". `work_dir` has no trailing
// backslash.
[[nodiscard]] std::string CompressCommandLine(const PackerDef& packer, std::string_view work_dir,
                                              std::string_view bbs_id);

// The command line that unpacks a reply packet: `UnpackOptions` + " " +
// `reply_dir` + QwkBbsId + ".REP " + WorkDir + "\". `reply_dir` ends in a
// backslash: WorkDir + "\" for a remote reply, `LocalMailPath` for a local
// one.
[[nodiscard]] std::string DecompressCommandLine(const PackerDef& packer,
                                                std::string_view reply_dir,
                                                std::string_view bbs_id,
                                                std::string_view work_dir);

enum class ArchiverUse { kCompress, kDecompress };

// One archiver run as the packet download and the reply upload make it.
struct ArchiverRun {
  ArchiverUse use = ArchiverUse::kCompress;
  std::string program;       // host path from the program search
  std::string command_line;  // from CompressCommandLine / DecompressCommandLine
  std::string work_dir;      // host path of WorkDir: the child's directory
};

// Clears columns 2..79, rows 13..23 to white on blue and frames them with
// " Compression Window " (frame 0x1D) or " Uncompress Window " (frame 0x1E),
// title in 0x70; runs the archiver in columns 3..78, rows 14..22, 0x1F;
// clears the area to 0x0F. After unpacking, every new entry of the work
// directory that is not a regular file (a symbolic link, a directory from
// a stored path) is removed: only plain files come out of a reply packet.
// Gives the `TransferResult`: the archiver's exit
// code when it ran, 1 when it did not (no run prepared, program missing or
// not startable).
std::int32_t RunArchiver(TextScreen& screen, const DosPaths& paths, const ArchiverRun& run);

}  // namespace ostrel
