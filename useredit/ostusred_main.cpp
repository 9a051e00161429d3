// OSTUSRED: the sysop's full-screen editor of the door user file.
//
//   ostusred <configuration file> [<MESSAGES.RA>]
#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/dos_error.hpp"
#include "platform/local_console.hpp"
#include "platform/text_screen.hpp"
#include "platform/ui_context.hpp"
#include "useredit/startup.hpp"
#include "useredit/user_editor.hpp"

namespace {

// What a file operation that fails without a message of its own prints,
// the way the other programs of the product report it.
int ReportRunTimeError(const ostrel::RunTimeError& error) {
  std::cout << fmt::format("\a\nRun-time error {} at {:04X}:{:04X}\n{}\n", error.Number(),
                           error.Segment(), error.Offset(),
                           ostrel::DosErrorText(error.Number()))
            << std::flush;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ostrel::DosPaths paths;
  ostrel::EditorArguments parsed;
  ostrel::DoorConfig config;
  try {
    if (auto code = ostrel::ReadEditorConfig(args, paths, std::cout, parsed, config)) {
      return *code;
    }
  } catch (const ostrel::RunTimeError& error) {
    return ReportRunTimeError(error);
  }

  ostrel::EditorEnd end;
  try {
    ostrel::SystemClock clock;
    ostrel::TextScreen screen;
    // The console is given up before any line is written, so that the
    // line lands on the terminal's normal screen.
    std::unique_ptr<ostrel::LocalConsole> console = ostrel::OpenLocalConsole(screen, clock);
    ostrel::ConsoleKeys keys(*console);
    ostrel::UiContext ui{screen, keys, clock};
    try {
      end = ostrel::RunUserEditor(ui, parsed, config, paths);
    } catch (const ostrel::KeysExhausted&) {
      // No keyboard (input is not a terminal, or it closed) while a notice
      // waited for a key: the notice has been shown, and the program ends
      // as it would after the key. The main screen writes its record back
      // itself before this.
    }
    screen.ResetWindow();
    screen.SetAttribute(ostrel::kDefaultAttribute);
    screen.ClearWindow();
    console->Present();
  } catch (const ostrel::RunTimeError& error) {
    return ReportRunTimeError(error);
  }
  if (!end.line.empty()) std::cout << end.line << '\n' << std::flush;
  return end.exit_code;
}
