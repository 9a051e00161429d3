// The bytes that go to the caller for text, colours, cursor moves and clears.
//
// An ANSI caller gets ANSI colour and cursor codes; any other caller gets the
// text alone and a form feed for a clear. Text is sent as the CP437 bytes it
// is, controls included. The writer remembers the colour the caller's
// terminal is showing and sends only what changed: "ESC[1m" to turn on
// brightness, "ESC[31;44m" for a new foreground and background. Since a
// terminal cannot turn brightness or blinking off on its own without a reset,
// either of those, and the first colour of all, sends the whole colour after
// a reset: ESC[0;1;5;3f;4bm with 1 and 5 only when on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// ANSI colour numbers (30 + n, 40 + n) in PC colour order: PC blue (1) is
// ANSI 4, PC red (4) is ANSI 1, and so on.
[[nodiscard]] int PcToAnsiColour(int pc_colour);
[[nodiscard]] int AnsiToPcColour(int ansi_colour);

class AnsiWriter {
 public:
  explicit AnsiWriter(bool ansi) : ansi_(ansi) {}

  [[nodiscard]] bool Ansi() const { return ansi_; }

  // Makes `attribute` (background * 16 + foreground, 0x80 blink) the colour
  // of what follows. Nothing is sent when the caller already has it.
  void SetAttribute(std::uint8_t attribute);
  void SetColour(int foreground, int background, bool blink);
  // CP437 text as it is.
  void Text(std::string_view text);
  // CR LF.
  void NewLine() { Text("\r\n"); }
  // ESC[row;colH; column and row from 1, kept to 1..255.
  void MoveCursor(int column, int row);
  // ESC[2J; a form feed for a caller without ANSI.
  void ClearScreen();
  // ESC[K; nothing for a caller without ANSI.
  void ClearToEndOfLine();
  // Bytes that may change the terminal's colour in ways the writer cannot
  // follow (an .ANS screen): sent as they are, and the next colour is sent
  // whole.
  void Raw(std::string_view bytes);
  // Forgets what colour the caller has, so that the next one is sent whole.
  void ForgetColour() { shown_.reset(); }

  // The bytes produced since the last call.
  [[nodiscard]] std::string TakeOutput();
  // The same, appended to `to`; the writer keeps its buffer for what comes
  // next.
  void MoveOutputTo(std::string& to);
  [[nodiscard]] const std::string& PendingOutput() const { return out_; }

 private:
  bool ansi_;
  std::optional<std::uint8_t> shown_;  // the caller terminal's colour, when known
  std::string out_;
};

}  // namespace ostrel
