// Caller output: ANSI codes for an ANSI caller, plain text otherwise.
#include "platform/ansi_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text_screen.hpp"

namespace ostrel {
namespace {

// PC colour order (blue, green, cyan, red, ...) against ANSI order (red,
// green, yellow, blue, ...); the map is its own inverse.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Bit 0x08 of an attribute is the foreground's bright bit.
constexpr bool Bright(std::uint8_t attribute) { return (attribute & 0x08) != 0; }

}  // namespace

// The table is its own inverse, so both directions share it; `& 7` keeps the index in 0..7 and
// drops any bright bit, e.g. PC 1 (blue) gives ANSI 4 and ANSI 4 gives PC 1.
int PcToAnsiColour(int pc_colour) { return kPcToAnsi[static_cast<std::size_t>(pc_colour & 7)]; }
int AnsiToPcColour(int ansi_colour) { return kPcToAnsi[static_cast<std::size_t>(ansi_colour & 7)]; }

void AnsiWriter::SetAttribute(std::uint8_t attribute) {
  if (!ansi_) return;
  if (shown_ && *shown_ == attribute) return;
  const int foreground = PcToAnsiColour(ForegroundOf(attribute));
  const int background = PcToAnsiColour(BackgroundOf(attribute));
  // Every code is one or two digits; they go straight into the output.
  out_ += "\x1b[";
  bool first = true;
  auto add = [this, &first](int code) {
    if (!first) out_ += ';';
    first = false;
    if (code >= 10) out_ += static_cast<char>('0' + code / 10);
    out_ += static_cast<char>('0' + code % 10);
  };
  // SGR codes here can only turn brightness and blink on, so turning either off, or not knowing
  // the shown colour, needs a reset and the whole colour: 0x1F to 0x07 sends "ESC[0;37;40m".
  const bool reset = !shown_ || (Bright(*shown_) && !Bright(attribute)) ||
                     (BlinkOf(*shown_) && !BlinkOf(attribute));
  if (reset) {
    add(0);
    if (Bright(attribute)) add(1);
    if (BlinkOf(attribute)) add(5);
    add(30 + foreground);
    add(40 + background);
  } else {
    // Otherwise only what differs is sent: 0x07 to 0x0F sends "ESC[1m", since the masked
    // foregrounds match.
    if (Bright(attribute) && !Bright(*shown_)) add(1);
    if (BlinkOf(attribute) && !BlinkOf(*shown_)) add(5);
    if (PcToAnsiColour(ForegroundOf(*shown_)) != foreground) add(30 + foreground);
    if (BackgroundOf(*shown_) != BackgroundOf(attribute)) add(40 + background);
  }
  out_ += 'm';
  // Recorded so that the same attribute next time sends nothing.
  shown_ = attribute;
}

void AnsiWriter::SetColour(int foreground, int background, bool blink) {
  SetAttribute(MakeAttribute(foreground, background, blink));
}

void AnsiWriter::Text(std::string_view text) { out_.append(text); }

void AnsiWriter::MoveCursor(int column, int row) {
  if (!ansi_) return;
  // ANSI puts the row first, the reverse of this method's parameters.
  out_ += fmt::format("\x1b[{};{}H", std::clamp(row, 1, 255), std::clamp(column, 1, 255));
}

void AnsiWriter::ClearScreen() { out_ += ansi_ ? "\x1b[2J" : "\f"; }

void AnsiWriter::ClearToEndOfLine() {
  if (ansi_) out_ += "\x1b[K";
}

void AnsiWriter::Raw(std::string_view bytes) {
  out_.append(bytes);
  // The raw bytes may have changed the colour, so the next SetAttribute sends it whole.
  shown_.reset();
}

// The buffer is handed over and the writer is left with an empty one.
std::string AnsiWriter::TakeOutput() { return std::exchange(out_, std::string()); }

void AnsiWriter::MoveOutputTo(std::string& to) {
  to += out_;
  out_.clear();
}

}  // namespace ostrel
