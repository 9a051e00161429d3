// Key values and the terminal byte parser.
#include "platform/key.hpp"

#include <fmt/format.h>

#include <array>
#include <vector>

#include "platform/ascii_case.hpp"
#include "platform/cp437.hpp"

namespace ostrel {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kMaxSequence = 32;  // longer "sequences" are noise

// DOS scan codes of Alt-A .. Alt-Z.
constexpr std::array<std::uint8_t, 26> kAltScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

bool IsLetter(std::uint8_t b) { return IsAsciiLetter(static_cast<char>(b)); }

Key Of(KeyCode code) { return Key{code, 0}; }

KeyCode FunctionKey(int n) {  // n = 1..10
  return static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + n - 1);
}

// The parameters of a CSI sequence, "1;5" -> {1, 5}; empty ones are 0.
std::vector<int> SplitParams(std::string_view text) {
  std::vector<int> params(1, 0);
  for (char c : text) {
    if (c == ';') {
      params.push_back(0);
    } else if (c >= '0' && c <= '9') {
      int& v = params.back();
      if (v < 100000) v = v * 10 + (c - '0');
    }
  }
  return params;
}

// Decodes a terminal's modifier parameter (1 + shift 1, alt 2, ctrl 4).
bool HasCtrl(int modifier) { return modifier > 1 && ((modifier - 1) & 4) != 0; }
bool HasAlt(int modifier) { return modifier > 1 && ((modifier - 1) & 2) != 0; }
bool HasShift(int modifier) { return modifier > 1 && ((modifier - 1) & 1) != 0; }

// A key sent by its code and modifiers (ESC [ 27;mod;code ~ or ESC [ code;mod u).
std::optional<Key> KeyByCode(int code, int modifier) {
  if (code == 13) return Of(HasCtrl(modifier) ? KeyCode::kCtrlEnter : KeyCode::kEnter);
  if (code == 9) return Of(HasShift(modifier) ? KeyCode::kShiftTab : KeyCode::kTab);
  if (code == 27) return Of(KeyCode::kEscape);
  if (code == 127 || code == 8) return Of(KeyCode::kBackspace);
  if (code > 0 && code < 128 && IsLetter(static_cast<std::uint8_t>(code)) && HasAlt(modifier)) {
    return Key::Alt(static_cast<char>(code));
  }
  if (code >= 32 && code < 127 && !HasCtrl(modifier)) {
    return Key::Char(static_cast<std::uint8_t>(code));
  }
  return std::nullopt;
}

std::optional<Key> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7: return Of(KeyCode::kHome);
    case 2: return Of(KeyCode::kInsert);
    case 3: return Of(KeyCode::kDelete);
    case 4:
    case 8: return Of(KeyCode::kEnd);
    case 5: return Of(KeyCode::kPageUp);
    case 6: return Of(KeyCode::kPageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return Of(FunctionKey(number - 10));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return Of(FunctionKey(number - 11));
    default: return std::nullopt;
  }
}

// The keys that end in one letter after ESC [ or ESC O.
std::optional<Key> LetterKey(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return Of(KeyCode::kUp);
    case 'B': return Of(KeyCode::kDown);
    case 'C': return Of(KeyCode::kRight);
    case 'D': return Of(KeyCode::kLeft);
    case 'H': return Of(KeyCode::kHome);
    case 'F': return Of(KeyCode::kEnd);
    case 'P': return Of(KeyCode::kF1);
    case 'Q': return Of(KeyCode::kF2);
    case 'R': return Of(KeyCode::kF3);
    case 'S': return Of(KeyCode::kF4);
    case 'Z': return Of(KeyCode::kShiftTab);
    case 'M': return Of(KeyCode::kEnter);  // keypad Enter in application mode
    default: return std::nullopt;
  }
}

int Utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

Key Key::Char(std::uint8_t code) {
  switch (code) {
    case 13: return Of(KeyCode::kEnter);
    case 10: return Of(KeyCode::kCtrlEnter);
    case 27: return Of(KeyCode::kEscape);
    case 8:
    case 127: return Of(KeyCode::kBackspace);
    case 9: return Of(KeyCode::kTab);
    default: return Key{KeyCode::kChar, code};
  }
}

Key Key::Alt(char letter) {
  return Key{KeyCode::kAlt, static_cast<std::uint8_t>(AsciiUpper(letter))};
}

std::uint8_t Key::Ascii() const {
  switch (code) {
    case KeyCode::kChar: return value;
    case KeyCode::kEnter: return 13;
    case KeyCode::kCtrlEnter: return 10;
    case KeyCode::kEscape: return 27;
    case KeyCode::kBackspace: return 8;
    case KeyCode::kTab: return 9;
    default: return 0;
  }
}

std::uint8_t Key::ScanCode() const {
  switch (code) {
    case KeyCode::kShiftTab: return 0x0F;
    case KeyCode::kUp: return 0x48;
    case KeyCode::kDown: return 0x50;
    case KeyCode::kLeft: return 0x4B;
    case KeyCode::kRight: return 0x4D;
    case KeyCode::kHome: return 0x47;
    case KeyCode::kEnd: return 0x4F;
    case KeyCode::kPageUp: return 0x49;
    case KeyCode::kPageDown: return 0x51;
    case KeyCode::kInsert: return 0x52;
    case KeyCode::kDelete: return 0x53;
    case KeyCode::kAlt:
      return value >= 'A' && value <= 'Z' ? kAltScan[static_cast<std::size_t>(value - 'A')] : 0;
    default:
      if (code >= KeyCode::kF1 && code <= KeyCode::kF10) {
        return static_cast<std::uint8_t>(0x3B + static_cast<int>(code) -
                                         static_cast<int>(KeyCode::kF1));
      }
      return 0;
  }
}

std::string KeyName(Key key) {
  static constexpr std::array<const char*, 28> kNames = {
      "",     "Enter", "Ctrl-Enter", "Esc",  "Backspace", "Tab", "Shift-Tab",
      "Up",   "Down",  "Left",       "Right", "Home",     "End", "PgUp",
      "PgDn", "Ins",   "Del",        "F1",   "F2",        "F3",  "F4",
      "F5",   "F6",    "F7",         "F8",   "F9",        "F10", "Alt-"};
  switch (key.code) {
    case KeyCode::kChar:
      if (key.value < 0x20 || key.value == 0x7F) return fmt::format("^{:02X}", key.value);
      return Cp437ToUtf8(std::string(1, static_cast<char>(key.value)));
    case KeyCode::kAlt: return fmt::format("Alt-{}", static_cast<char>(key.value));
    default: return kNames[static_cast<std::size_t>(key.code)];
  }
}

KeyParser::KeyParser(KeyParserOptions options) : options_(options) {}

void KeyParser::Push(std::string_view bytes, KeyTime now) {
  for (char c : bytes) Push(static_cast<std::uint8_t>(c), now);
}

void KeyParser::Push(std::uint8_t byte, KeyTime now) {
  Tick(now);  // what waited too long is decided before the new byte
  Take(byte, now);
}

void KeyParser::Tick(KeyTime now) {
  // Only an escape sequence is decided by time; a UTF-8 character waits for
  // its next byte, which either finishes it or shows it was cut short.
  if (!EscapePending() || now - pending_since_ < options_.escape_delay) return;
  std::string held = std::move(pending_);
  pending_.clear();
  overlong_ = false;
  if (held == "\x1bO") {
    Emit(Key::Alt('O'));  // Alt-O, not the start of ESC O P
    return;
  }
  Emit(Of(KeyCode::kEscape));
  for (std::size_t i = 1; i < held.size(); ++i) Take(static_cast<std::uint8_t>(held[i]), now);
}

std::optional<Key> KeyParser::Next() {
  if (keys_.empty()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool KeyParser::EscapePending() const {
  return !pending_.empty() && static_cast<std::uint8_t>(pending_[0]) == kEsc;
}

std::optional<KeyTime> KeyParser::Deadline() const {
  if (!EscapePending()) return std::nullopt;
  return pending_since_ + options_.escape_delay;
}

void KeyParser::Take(std::uint8_t byte, KeyTime now) {
  if (pending_.empty()) {
    TakePlain(byte, now);
  } else if (EscapePending()) {
    TakeEscape(byte, now);
  } else {
    TakeUtf8(byte, now);
  }
}

void KeyParser::TakePlain(std::uint8_t byte, KeyTime now) {
  if (byte == kEsc) {
    pending_.assign(1, static_cast<char>(byte));
    pending_since_ = now;
    return;
  }
  if (byte == 0) return;  // Ctrl-@ has no key of its own
  if (byte < 0x80) {
    Emit(Key::Char(byte));
    return;
  }
  switch (options_.high_bytes) {
    case HighBytes::kCp437: Emit(Key::Char(byte)); return;
    case HighBytes::kMeta: {
      std::uint8_t low = byte & 0x7F;
      Emit(IsLetter(low) ? Key::Alt(static_cast<char>(low)) : Key::Char(byte));
      return;
    }
    case HighBytes::kUtf8:
      if (Utf8Length(byte) > 0) {
        pending_.assign(1, static_cast<char>(byte));
        pending_since_ = now;
      }
      return;  // a stray continuation byte or an invalid lead is dropped
  }
}

void KeyParser::TakeUtf8(std::uint8_t byte, KeyTime now) {
  if ((byte & 0xC0) != 0x80) {
    pending_.clear();  // the character was cut short; the new byte starts afresh
    TakePlain(byte, now);
    return;
  }
  pending_ += static_cast<char>(byte);
  auto lead = static_cast<std::uint8_t>(pending_[0]);
  int length = Utf8Length(lead);
  if (static_cast<int>(pending_.size()) < length) return;
  char32_t ch = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (int i = 1; i < length; ++i) ch = (ch << 6) | (static_cast<std::uint8_t>(pending_[i]) & 0x3F);
  pending_.clear();
  if (std::optional<std::uint8_t> code = UnicodeToCp437(ch)) Emit(Key::Char(*code));
}

void KeyParser::TakeEscape(std::uint8_t byte, KeyTime now) {
  if (pending_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      pending_ += static_cast<char>(byte);
      return;
    }
    pending_.clear();
    if (IsLetter(byte)) {
      Emit(Key::Alt(static_cast<char>(byte)));
      return;
    }
    // ESC and anything else: the Escape key, then that byte on its own.
    Emit(Of(KeyCode::kEscape));
    Take(byte, now);
    return;
  }

  if (pending_[1] == 'O') {  // ESC O x: one letter ends it
    pending_.clear();
    if (std::optional<Key> key = LetterKey(byte)) Emit(*key);
    return;
  }

  // ESC [ ...: the Linux console's ESC [ [ A..E are F1..F5.
  if (pending_.size() == 3 && pending_[2] == '[') {
    pending_.clear();
    if (byte >= 'A' && byte <= 'E') Emit(Of(FunctionKey(byte - 'A' + 1)));
    return;
  }
  if (byte == '[' && pending_.size() == 2) {
    pending_ += static_cast<char>(byte);
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {  // parameters and intermediates
    // An overlong sequence is read to its end but not kept.
    if (pending_.size() < kMaxSequence) {
      pending_ += static_cast<char>(byte);
    } else {
      overlong_ = true;
    }
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    pending_ += static_cast<char>(byte);
    if (overlong_) {
      pending_.clear();
      overlong_ = false;
      return;
    }
    FinishCsi();
    return;
  }
  // A control or high byte cannot be part of the sequence: drop the sequence
  // and read the byte on its own.
  pending_.clear();
  overlong_ = false;
  Take(byte, now);
}

void KeyParser::FinishCsi() {
  std::string sequence = std::move(pending_);
  pending_.clear();
  auto final_byte = static_cast<std::uint8_t>(sequence.back());
  std::string_view body(sequence);
  body = body.substr(2, body.size() - 3);  // between "ESC [" and the final byte
  std::vector<int> params = SplitParams(body);
  int modifier = params.size() > 1 ? params[1] : 1;

  std::optional<Key> key;
  if (final_byte == '~') {
    if (params[0] == 27 && params.size() > 2) {
      key = KeyByCode(params[2], modifier);
    } else {
      key = TildeKey(params[0]);
    }
  } else if (final_byte == 'u') {
    key = KeyByCode(params[0], modifier);
  } else if (final_byte != 'M') {  // CSI M is a mouse report, not keypad Enter
    key = LetterKey(final_byte);
  }
  if (key) Emit(*key);
}

}  // namespace ostrel
