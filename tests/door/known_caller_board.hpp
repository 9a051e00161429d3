// A demo board with a remote 2400-baud caller who already has a door user
// record, a scratch working directory for the program, and the options
// that run the real door on it.
#pragma once

#include "tests/door/door_run.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tools/demo_board.hpp"

namespace ostrel::test {

struct KnownCallerBoard {
  KnownCallerBoard() {
    DemoBoardOptions options;
    options.local = false;
    options.baud = 2400;
    options.known_caller = true;
    demo = BuildDemoBoard(drive.Path(), options);
  }

  [[nodiscard]] DoorRunOptions Run() const {
    DoorRunOptions run;
    run.args = {demo.config_path};
    run.cwd = cwd.Path();
    run.env = {demo.env.begin(), demo.env.end()};
    return run;
  }

  TempDir drive;
  TempDir cwd;
  DemoBoard demo;
};

}  // namespace ostrel::test
