// The terminal on the other end: ANSI escape codes applied to a TextScreen.
//
// The door shows .ANS screens and child programs' output in a window of the
// local screen, and the tests use it as the caller's terminal. The parser is
// a state machine driven by a table (state x byte -> action, next state) in
// the manner of a VT terminal's: a byte is printed, executed as a control,
// collected as a parameter or intermediate, or ends a sequence. Outside a
// sequence every byte but ESC goes to the screen's Write, so CR, LF, BS, BEL
// and TAB follow the screen's rules and other codes (CP437 art uses 0x01 and
// the like) are shown. It drives the screen's operations, never its cells.
//
// Understood: SGR colours (m), cursor position (H, f), cursor up, down,
// forward, back (A, B, C, D), erase in display (J; 2 clears the window and
// puts the cursor at its top left, as PC ANSI drivers do) and in line (K),
// save and restore the cursor (s, u, ESC 7, ESC 8) and reset (ESC c).
// Positions are counted inside the screen's window. Anything else, and
// control strings (ESC ] ... BEL), is read and dropped. Parameters are kept
// to 16 of at most 9999 each, so no input can overflow or grow anything.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text_screen.hpp"

namespace ostrel {

class AnsiParser {
 public:
  // `default_attribute` is the colour that SGR 0 (and 39, 49) return to.
  explicit AnsiParser(TextScreen& screen, std::uint8_t default_attribute = kDefaultAttribute);

  void Feed(std::string_view bytes);
  void Feed(std::uint8_t byte);
  // Drops a sequence in progress.
  void Reset();
  [[nodiscard]] bool InSequence() const { return state_ != State::kGround; }

  enum class State : std::uint8_t {
    kGround,
    kEscape,
    kEscapeIntermediate,
    kCsiEntry,
    kCsiParam,
    kCsiIntermediate,
    kCsiIgnore,
    kControlString,
    kCount,
  };
  enum class Action : std::uint8_t {
    kNone,
    kPrint,
    kExecute,
    kClear,
    kCollect,
    kParam,
    kEscDispatch,
    kCsiDispatch,
  };

 private:
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;

  void Do(Action action, std::uint8_t byte);
  void Execute(std::uint8_t byte);
  void AddParamByte(std::uint8_t byte);
  void EscDispatch(std::uint8_t final_byte);
  void CsiDispatch(std::uint8_t final_byte);
  // Parameter i, or `fallback` when it is missing or 0.
  [[nodiscard]] int Param(int i, int fallback) const;
  void SelectGraphicRendition();
  void MoveBy(int columns, int rows);
  // Takes the colour from the screen when someone else has changed it.
  void SyncColour();
  void LoadColour(std::uint8_t attribute);
  void ApplyColour();
  void ResetColour();

  TextScreen& screen_;
  std::uint8_t default_attribute_;
  State state_ = State::kGround;

  std::array<int, kMaxParams> params_{};
  int param_count_ = 0;
  bool params_full_ = false;
  bool has_private_marker_ = false;
  bool has_intermediate_ = false;
  std::uint8_t intermediate_ = 0;

  // The terminal's colour as SGR sees it; reverse video swaps the two
  // colours when they are put on the screen.
  int foreground_ = 7;  // PC colour 0..7
  int background_ = 0;  // PC colour 0..7
  bool bright_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  std::uint8_t applied_attribute_ = kDefaultAttribute;

  Position saved_cursor_;
};

}  // namespace ostrel
