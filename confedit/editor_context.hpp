// What every window of the configuration editor works on: the UI context,
// the record in memory, the path resolver, the program search and the
// MESSAGES.RA that start-up located.
#pragma once

#include <string>

#include "confedit/board_names.hpp"
#include "confedit/entry_checks.hpp"
#include "formats/door_config.hpp"
#include "platform/dos_path.hpp"
#include "platform/ui_context.hpp"

namespace ostrel {

struct EditorContext {
  UiContext& ui;
  DoorConfig& config;
  const DosPaths& paths;
  const ProgramSearch& programs;
  LocatedFile messages_ra;
};

}  // namespace ostrel
