// The door program: runs one call for the board. The first parameter is the
// configuration file; see door/session/startup.hpp for what a call does.
#include <cstdio>
#include <string>
#include <vector>

#include "door/session/console.hpp"
#include "door/session/door_program.hpp"
#include "door/session/program_search.hpp"
#include "door/session/session.hpp"
#include "platform/clock.hpp"
#include "platform/door_io.hpp"

int main(int argc, char** argv) {
  ostrel::SystemClock clock;
  ostrel::StreamConsole console(stdout);
  ostrel::DoorIo io(clock);
  // One path resolver for the kit and the door.
  ostrel::Session session(io, clock, console, io.Paths(),
                          std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  session.own_dir = ostrel::OwnProgramDirectory();
  return ostrel::RunDoorProgram(session);
}
