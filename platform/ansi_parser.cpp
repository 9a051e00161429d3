// The escape-code state machine and what each finished sequence does.
#include "platform/ansi_parser.hpp"

#include <algorithm>

#include "platform/ansi_writer.hpp"

namespace ostrel {
namespace {

using State = AnsiParser::State;
using Action = AnsiParser::Action;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kDel = 0x7F;

// One table cell: Feed stores `next` as the new state before it runs `action` on the byte.
struct Transition {
  Action action = Action::kNone;
  State next = State::kGround;
};

// Assumes State::kCount follows every real state, so states convert to table rows 0 to kCount - 1.
constexpr int kStates = static_cast<int>(State::kCount);
using Table = std::array<std::array<Transition, 256>, kStates>;

// Byte classes of a sequence; ':' (0x3A) is in none of them, so Rule sends it to kCsiIgnore.
constexpr bool IsControl(int b) { return b < 0x20; }
constexpr bool IsIntermediate(int b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool IsParamByte(int b) { return (b >= '0' && b <= '9') || b == ';'; }
constexpr bool IsPrivateMarker(int b) { return b >= 0x3C && b <= 0x3F; }
constexpr bool IsFinal(int b) { return b >= 0x40 && b <= 0x7E; }
constexpr bool IsHigh(int b) { return b >= 0x80; }

// What `byte` does in `state`. The rules common to every state come first:
// ESC starts a new sequence, CAN and SUB abandon one, a byte of 0x80 or above
// (CP437 text, never part of a sequence here) abandons it and is shown.
constexpr Transition Rule(State state, int byte) {
  // ESC is checked before anything else, so it restarts parsing from any state, even inside a
  // control string.
  if (byte == kEsc) return {Action::kClear, State::kEscape};
  // In ground every byte but ESC is handed to the screen, controls, CAN and SUB included.
  if (state == State::kGround) return {Action::kPrint, State::kGround};
  if (byte == kCan || byte == kSub) return {Action::kNone, State::kGround};
  if (IsHigh(byte)) return {Action::kPrint, State::kGround};
  // A control string (OSC, DCS and the like) swallows everything up to BEL. The string terminator
  // ESC '\' also ends it: ESC moves to kEscape, and '\' dispatches as an escape final that
  // EscDispatch ignores.
  if (state == State::kControlString) {
    if (byte == kBel) return {Action::kNone, State::kGround};
    return {Action::kNone, State::kControlString};
  }
  // A control byte inside a sequence is executed without leaving the sequence, so "ESC[1\r2A"
  // still moves up 2.
  if (IsControl(byte)) return {Action::kExecute, state};
  if (byte == kDel) return {Action::kNone, state};

  switch (state) {
    case State::kEscape:
      if (byte == '[') return {Action::kClear, State::kCsiEntry};
      if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
        return {Action::kNone, State::kControlString};
      }
      if (IsIntermediate(byte)) return {Action::kCollect, State::kEscapeIntermediate};
      return {Action::kEscDispatch, State::kGround};
    case State::kEscapeIntermediate:
      if (IsIntermediate(byte)) return {Action::kCollect, State::kEscapeIntermediate};
      return {Action::kEscDispatch, State::kGround};
    case State::kCsiEntry:
      if (IsParamByte(byte)) return {Action::kParam, State::kCsiParam};
      if (IsPrivateMarker(byte)) return {Action::kCollect, State::kCsiParam};
      if (IsIntermediate(byte)) return {Action::kCollect, State::kCsiIntermediate};
      if (IsFinal(byte)) return {Action::kCsiDispatch, State::kGround};
      // Every other byte class is handled above, so only ':' reaches this line.
      return {Action::kNone, State::kCsiIgnore};  // ':'
    case State::kCsiParam:
      if (IsParamByte(byte)) return {Action::kParam, State::kCsiParam};
      if (IsIntermediate(byte)) return {Action::kCollect, State::kCsiIntermediate};
      if (IsFinal(byte)) return {Action::kCsiDispatch, State::kGround};
      return {Action::kNone, State::kCsiIgnore};  // ':' or a late private marker
    case State::kCsiIntermediate:
      if (IsIntermediate(byte)) return {Action::kCollect, State::kCsiIntermediate};
      if (IsFinal(byte)) return {Action::kCsiDispatch, State::kGround};
      // Parameter bytes or private markers after an intermediate spoil the sequence.
      return {Action::kNone, State::kCsiIgnore};
    case State::kCsiIgnore:
      if (IsFinal(byte)) return {Action::kNone, State::kGround};
      return {Action::kNone, State::kCsiIgnore};
    default:
      return {Action::kNone, State::kGround};
  }
}

// Evaluated at compile time: Rule runs once per state and byte, so Feed is a single table lookup.
constexpr Table BuildTable() {
  Table table{};
  for (int s = 0; s < kStates; ++s) {
    for (int b = 0; b < 256; ++b) table[s][b] = Rule(static_cast<State>(s), b);
  }
  return table;
}

constexpr Table kTable = BuildTable();

}  // namespace

// Colour state starts from the screen's current attribute, so the first SGR changes what is
// already shown rather than the default.
AnsiParser::AnsiParser(TextScreen& screen, std::uint8_t default_attribute)
    : screen_(screen), default_attribute_(default_attribute) {
  LoadColour(screen.Attribute());
}

void AnsiParser::Feed(std::string_view bytes) {
  for (char c : bytes) Feed(static_cast<std::uint8_t>(c));
}

void AnsiParser::Feed(std::uint8_t byte) {
  const Transition& t = kTable[static_cast<std::size_t>(state_)][byte];
  state_ = t.next;
  Do(t.action, byte);
}

// Parameters and colour are kept; the next ESC clears the parameters anyway.
void AnsiParser::Reset() { state_ = State::kGround; }

void AnsiParser::Do(Action action, std::uint8_t byte) {
  switch (action) {
    case Action::kNone: break;
    case Action::kPrint:
      SyncColour();
      screen_.Put(byte);
      break;
    case Action::kExecute: Execute(byte); break;
    // Runs on ESC and again on '[', so a CSI always starts with no parameters or markers.
    case Action::kClear:
      param_count_ = 0;
      params_full_ = false;
      has_private_marker_ = false;
      has_intermediate_ = false;
      intermediate_ = 0;
      break;
    case Action::kCollect:
      if (IsPrivateMarker(byte)) {
        has_private_marker_ = true;
      } else {
        // Only the last intermediate byte is kept; any intermediate makes both dispatchers ignore
        // the sequence.
        has_intermediate_ = true;
        intermediate_ = byte;
      }
      break;
    case Action::kParam: AddParamByte(byte); break;
    case Action::kEscDispatch: EscDispatch(byte); break;
    case Action::kCsiDispatch: CsiDispatch(byte); break;
  }
}

// Colour is synced first so that a carriage return or tab is put with the current attribute.
void AnsiParser::Execute(std::uint8_t byte) {
  // Inside a sequence only the screen's own controls act; others are dropped.
  switch (byte) {
    case '\r':
    case '\n':
    case '\b':
    case '\t':
    case kBel:
      SyncColour();
      screen_.Put(byte);
      break;
    default: break;
  }
}

// The first byte, digit or ';', opens parameter 0. For "ESC[;5H" the ';' makes the parameters 0
// and 0, then '5' makes the second 5. Once kMaxParams is reached, later parameters and their
// digits are dropped, and each value is clamped at kMaxParamValue.
void AnsiParser::AddParamByte(std::uint8_t byte) {
  if (param_count_ == 0) {
    params_[0] = 0;
    param_count_ = 1;
  }
  if (byte == ';') {
    if (param_count_ < kMaxParams) {
      params_[static_cast<std::size_t>(param_count_++)] = 0;
    } else {
      params_full_ = true;  // further parameters are dropped
    }
    return;
  }
  if (params_full_) return;
  int& value = params_[static_cast<std::size_t>(param_count_ - 1)];
  value = std::min(value * 10 + (byte - '0'), kMaxParamValue);
}

// An explicit 0 also gives the fallback, so "ESC[0A" moves up one row, as "ESC[A" does.
int AnsiParser::Param(int i, int fallback) const {
  if (i >= param_count_) return fallback;
  int value = params_[static_cast<std::size_t>(i)];
  return value == 0 ? fallback : value;
}

void AnsiParser::EscDispatch(std::uint8_t final_byte) {
  if (has_intermediate_) return;
  switch (final_byte) {
    case '7': saved_cursor_ = screen_.Cursor(); break;
    case '8': screen_.MoveCursor(saved_cursor_.column, saved_cursor_.row); break;
    case 'c':
      ResetColour();
      screen_.ClearWindow();
      break;
    default: break;
  }
}

// Sequences with a private marker or an intermediate, such as "ESC[?25h", do nothing. SyncColour
// runs before any action so that colour changes made directly on the screen are respected.
void AnsiParser::CsiDispatch(std::uint8_t final_byte) {
  if (has_private_marker_ || has_intermediate_) return;
  SyncColour();
  switch (final_byte) {
    case 'A': MoveBy(0, -Param(0, 1)); break;
    case 'B': MoveBy(0, Param(0, 1)); break;
    case 'C': MoveBy(Param(0, 1), 0); break;
    case 'D': MoveBy(-Param(0, 1), 0); break;
    case 'H':
    // The parameters are row;column, while the screen call takes the column first; missing or zero
    // values mean 1.
    case 'f': screen_.MoveCursorInWindow(Param(1, 1), Param(0, 1)); break;
    case 'J':
      // A missing parameter selects 0 here; numbers other than 0, 1 and 2 do nothing.
      switch (Param(0, 0)) {
        case 0: screen_.ClearToEndOfWindow(); break;
        case 1: screen_.ClearToStartOfWindow(); break;
        case 2: screen_.ClearWindow(); break;
        default: break;
      }
      break;
    case 'K':
      switch (Param(0, 0)) {
        case 0: screen_.ClearToEndOfLine(); break;
        case 1: screen_.ClearToStartOfLine(); break;
        case 2: screen_.ClearLine(); break;
        default: break;
      }
      break;
    case 'm': SelectGraphicRendition(); break;
    case 's': saved_cursor_ = screen_.Cursor(); break;
    case 'u': screen_.MoveCursor(saved_cursor_.column, saved_cursor_.row); break;
    default: break;
  }
}

void AnsiParser::MoveBy(int columns, int rows) {
  Position p = screen_.Cursor();
  screen_.MoveCursor(p.column + columns, p.row + rows);
}

// "ESC[m" resets. The parameters are applied in order and the attribute is written once at the
// end.
void AnsiParser::SelectGraphicRendition() {
  if (param_count_ == 0) {
    ResetColour();
    return;
  }
  for (int i = 0; i < param_count_; ++i) {
    int p = params_[static_cast<std::size_t>(i)];
    if (p == 0) {
      ResetColour();
    } else if (p == 1) {
      bright_ = true;
    } else if (p == 2 || p == 22) {
      bright_ = false;
    } else if (p == 5 || p == 6) {
      blink_ = true;
    } else if (p == 25) {
      blink_ = false;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 27) {
      reverse_ = false;
    } else if (p >= 30 && p <= 37) {
      foreground_ = AnsiToPcColour(p - 30);
    } else if (p == 39) {
      // Only the colour bits are taken from the default; the bright flag stays as it was.
      foreground_ = ForegroundOf(default_attribute_) & 7;
    } else if (p >= 40 && p <= 47) {
      background_ = AnsiToPcColour(p - 40);
    } else if (p == 49) {
      background_ = BackgroundOf(default_attribute_);
    } else if (p >= 90 && p <= 97) {
      foreground_ = AnsiToPcColour(p - 90);
      bright_ = true;
    } else if (p >= 100 && p <= 107) {
      background_ = AnsiToPcColour(p - 100);  // the PC has no bright backgrounds
    } else if (p == 38 || p == 48) {
      // Extended colours (5;n or 2;r;g;b) have no PC equivalent: skip them.
      int kind = i + 1 < param_count_ ? params_[static_cast<std::size_t>(i + 1)] : 0;
      // Skips the sub-parameters: for "38;5;196;1" the index moves to 196, and the loop's
      // increment then lands on 1, which sets bright.
      i += kind == 5 ? 2 : kind == 2 ? 4 : 1;
    }
  }
  ApplyColour();
}

// When the screen's attribute was changed by other code, the parser takes it over; the reverse
// flag is lost in that case.
void AnsiParser::SyncColour() {
  if (screen_.Attribute() != applied_attribute_) LoadColour(screen_.Attribute());
}

// Bits 0-2 are the colour and bit 3 is bright; reverse cannot be read back from an attribute, so
// it is cleared.
void AnsiParser::LoadColour(std::uint8_t a) {
  foreground_ = ForegroundOf(a) & 7;
  bright_ = (ForegroundOf(a) & 8) != 0;
  background_ = BackgroundOf(a);
  blink_ = BlinkOf(a);
  reverse_ = false;
  applied_attribute_ = a;
}

// Reverse swaps only the colours; bright stays on the foreground. With foreground 7, background 1,
// bright and reverse on, the result is foreground 9 on background 7.
void AnsiParser::ApplyColour() {
  int shown_fg = reverse_ ? background_ : foreground_;
  int shown_bg = reverse_ ? foreground_ : background_;
  applied_attribute_ = MakeAttribute(shown_fg | (bright_ ? 8 : 0), shown_bg, blink_);
  screen_.SetAttribute(applied_attribute_);
}

void AnsiParser::ResetColour() {
  foreground_ = ForegroundOf(default_attribute_) & 7;
  bright_ = (ForegroundOf(default_attribute_) & 8) != 0;
  background_ = BackgroundOf(default_attribute_);
  blink_ = BlinkOf(default_attribute_);
  reverse_ = false;
  ApplyColour();
}

}  // namespace ostrel
