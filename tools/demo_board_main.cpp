// ostrel-demo-board: writes the demo board into a directory and prints the
// shell lines that map its drive, for `source`:
//   ostrel-demo-board DIR [--messages N] [--boards B] [--remote BAUD]
//                         [--no-ansi] [--known-caller] [--users N]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fmt/core.h>
#include <string>
#include <string_view>

#include "platform/dos_error.hpp"
#include "tools/demo_board.hpp"

namespace {

// Prints to stderr so that stdout carries only the export lines.
int Usage() {
  std::fputs(
      "usage: ostrel-demo-board DIR [--messages N] [--boards B] [--remote BAUD]\n"
      "                             [--no-ansi] [--known-caller] [--users N]\n",
      stderr);
  return 1;
}

bool ParseInt(const char* text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // The whole argument must be a decimal number from 0 to 1000000; "12x", an empty string and "-3"
  // are rejected.
  if (end == text || *end != '\0' || v < 0 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

// Wraps the value in single quotes; an embedded quote closes, escapes and reopens, so a'b becomes
// 'a'\''b'.
std::string ShellQuote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string dir;
  ostrel::DemoBoardOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Takes the next argument as the option's value; when none is left, i is not advanced and the
    // option fails.
    auto number = [&](int& out) { return i + 1 < argc && ParseInt(argv[++i], out); };
    if (a == "--messages") {
      if (!number(options.messages)) return Usage();
    } else if (a == "--boards") {
      if (!number(options.message_boards)) return Usage();
    } else if (a == "--users") {
      if (!number(options.users)) return Usage();
    } else if (a == "--remote") {
      int baud = 0;
      // The upper bound keeps the value within the 16-bit baud field.
      if (!number(baud) || baud > 65535) return Usage();
      options.local = false;
      options.baud = static_cast<std::uint16_t>(baud);
    } else if (a == "--no-ansi") {
      options.ansi = false;
    } else if (a == "--known-caller") {
      options.known_caller = true;
    } else if (!a.empty() && a[0] != '-' && dir.empty()) {
      dir = a;
    } else {
      return Usage();
    }
  }
  if (dir.empty()) return Usage();
  // A relative directory is made absolute from PWD; if PWD is unset, it stays relative.
  if (dir[0] != '/') {
    char* cwd = ::getenv("PWD");
    if (cwd != nullptr) dir = std::string(cwd) + "/" + dir;
  }
  try {
    ostrel::DemoBoard board = ostrel::BuildDemoBoard(dir, options);
    for (const auto& [name, value] : board.env) {
      // Only these lines go to stdout, so sourcing the output sets the variables.
      fmt::print("export {}={}\n", name, ShellQuote(value));
    }
    // The total is active plus deleted messages.
    fmt::print(stderr, "Demo board in {}: {} messages ({} deleted) in {} named boards\n",
               board.root, board.messages + board.deleted, board.deleted,
               board.named_boards.size());
    return 0;
  } catch (const ostrel::RunTimeError& e) {
    fmt::print(stderr, "ostrel-demo-board: {}\n", e.what());
    return 1;
  }
}
