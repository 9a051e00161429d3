// The door kit's text screens: the sysop's .ANS and .ASC files shown to the
// caller and on the local screen, with the pauses after each screenful.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ansi_parser.hpp"
#include "platform/ascii_case.hpp"
#include "platform/door_io.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

namespace {

constexpr char kEndOfText = 0x1A;  // Ctrl-Z ends a DOS text file
constexpr std::string_view kMorePrompt = "More? (Y,n) ";
constexpr std::string_view kEnterPrompt = "<Press Enter>";

// A dot counts as an extension only when it follows the last "\", "/" or ":", so "C:\NEWS.D\BULL"
// gets .ANS/.ASC tried while "BULL.TXT" is used exactly as named.
bool HasExtension(std::string_view name) {
  const std::size_t last_separator = name.find_last_of("\\/:");
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos &&
         (last_separator == std::string_view::npos || dot > last_separator);
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - static_cast<long>(tail.size()),
                    [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

// Blanks over a prompt, leaving the cursor at the start of its line.
std::string EraseText(std::string_view prompt) {
  // For "More? (Y,n) " (12 characters) this builds 14: a carriage return, 12 spaces that cover the
  // prompt, and a final carriage return back to column 0.
  std::string erase(prompt.size() + 2, ' ');
  erase.front() = '\r';
  erase.back() = '\r';
  return erase;
}

}  // namespace

bool DoorIo::ShowTextFile(std::uint8_t colour, int pause_mode, std::uint8_t prompt_colour,
                          std::string_view name, std::string_view dos_path) {
  const std::string base = std::string(dos_path) + std::string(name);
  std::vector<std::string> candidates;
  if (HasExtension(name)) {
    candidates.push_back(base);
  } else {
    // The .ANS file is tried first, and only for an ANSI caller; .ASC is always the fallback.
    if (Ansi()) candidates.push_back(base + ".ANS");
    candidates.push_back(base + ".ASC");
  }

  std::string chosen;
  std::string text;
  for (const std::string& candidate : candidates) {
    std::string host;
    // A candidate that fails to resolve, is not a regular file or cannot be read is skipped, and
    // the next one is tried.
    if (paths_.TryResolve(candidate, host) != 0 || !FileExists(host)) continue;
    if (ReadWholeFile(host, text) != 0) continue;
    chosen = candidate;
    break;
  }
  if (chosen.empty()) {
    WriteLine(BackgroundOf(colour), ForegroundOf(colour), false,
              "ShowFile Error: missing file: " + std::string(name));
    return false;
  }
  // Everything from the first Ctrl-Z on is dropped, including any bytes after it.
  if (const std::size_t end = text.find(kEndOfText); end != std::string::npos) text.resize(end);

  // The chosen name's suffix, not the caller's ANSI setting, decides raw output, so an explicitly
  // named "X.ANS" is sent raw even to a non-ANSI caller.
  const bool ansi_screen = EndsWithNoCase(chosen, ".ANS");
  AnsiParser local_parser(screen_);
  int lines = 0;
  std::size_t at = 0;
  // Each slice keeps its '\n'; the loop ends early once output_stopped_ is set.
  while (at < text.size() && !output_stopped_) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t next = newline == std::string::npos ? text.size() : newline + 1;
    const std::string_view line(text.data() + at, next - at);
    at = next;
    if (ansi_screen) {
      // The caller's terminal gets the file's own codes; the local screen
      // draws them through the parser.
      if (!WatchOutput()) break;
      SendRaw(line);
      local_parser.Feed(line);
      PresentOutput();
    } else {
      Emit(colour, line);
    }
    // Only lines ending in '\n' count toward a page, and a pause_mode of 0 or below never pauses.
    if (newline == std::string::npos || pause_mode <= 0) continue;
    // With page_lines 24, the prompt follows the 24th line, unless that line ends the text, so a
    // file never finishes on a prompt.
    if (++lines < options_.page_lines || at >= text.size()) continue;
    lines = 0;
    if (!PageBreak(pause_mode, prompt_colour)) break;
  }
  // The file's own codes may have changed the local screen's colour, so the door's attribute_ is
  // put back.
  if (ansi_screen) screen_.SetAttribute(attribute_);
  SendOrHold();
  return true;
}

// Mode 1 waits for Enter alone and always goes on; any other mode asks More, and every answer
// except N or n (Enter included) goes on.
bool DoorIo::PageBreak(int pause_mode, std::uint8_t prompt_colour) {
  if (output_stopped_) return false;
  if (pause_mode == 1) {
    const std::uint8_t grey = MakeAttribute(kLightGrey);
    Emit(grey, kEnterPrompt);
    while (ReadKey().key.code != KeyCode::kEnter) {
    }
    Emit(grey, EraseText(kEnterPrompt));
    return true;
  }
  Emit(prompt_colour, kMorePrompt);
  const char answer = ReadKey().Upper();
  Emit(prompt_colour, EraseText(kMorePrompt));
  return answer != 'N';
}

}  // namespace ostrel
