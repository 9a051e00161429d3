// ostconf: the sysop's configuration editor. Usage: ostconf CFGFILE [MESSAGES.RA]
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "confedit/ostconf_app.hpp"
#include "platform/clock.hpp"
#include "platform/dos_error.hpp"
#include "platform/local_console.hpp"
#include "platform/text_screen.hpp"
#include "platform/ui_context.hpp"

namespace {

// The status printed when the screens cannot be built: the program has no
// terminal to show them on.
constexpr int kNoTerminalStatus = 1;

std::string EditorDirectory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ostrel;
  OstconfOptions options{std::vector<std::string>(argv + 1, argv + argc), EditorDirectory()};
  if (options.args.empty()) return ReportMissingArgument(std::cout, ::isatty(STDOUT_FILENO) != 0);

  TextScreen screen;
  SystemClock clock;
  std::unique_ptr<LocalConsole> console = OpenLocalConsole(screen, clock);
  if (!console->HasTerminal()) {
    std::cout << "Error initializing entry screen: " << kNoTerminalStatus << std::endl;
    return 1;
  }
  ConsoleKeys keys(*console);
  UiContext ui{screen, keys, clock};
  const DosPaths paths;
  int code = 0;
  std::string failure;
  try {
    code = RunOstconf(ui, paths, options);
  } catch (const KeysExhausted&) {
    // The terminal went away: nothing is saved.
    failure = "OSTCONF: the terminal closed; nothing was saved";
    code = 1;
  } catch (const RunTimeError& error) {
    failure = std::string("OSTCONF: ") + error.what();
    code = 1;
  }
  console.reset();  // gives the terminal back before anything is printed
  if (!failure.empty()) std::cout << failure << std::endl;
  return code;
}
