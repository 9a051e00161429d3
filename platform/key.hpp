// A key press, and the parser that turns a terminal's bytes into key presses.
//
// The programs read keys the way a DOS program did: a character (a CP437
// code), or an extended key (arrows, function keys, Alt-letters) that DOS
// reported as code 0 and a scan code. `Key` holds either, and gives both
// views: Ascii() and ScanCode().
//
// A terminal sends most keys as escape sequences (ESC [ A for the up arrow),
// Alt-letters as ESC and the letter or as the letter with the top bit set,
// and the Escape key as a lone ESC. Only time tells a lone ESC from the start
// of a sequence, so the parser is told the time with every byte and when
// nothing arrives (Tick); it never reads a clock. A lone ESC becomes the
// Escape key once `escape_delay` has passed with nothing after it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

enum class KeyCode : std::uint8_t {
  kChar,  // a character; Key::value holds its CP437 code
  kEnter,
  kCtrlEnter,
  kEscape,
  kBackspace,
  kTab,
  kShiftTab,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kAlt,  // Alt and a letter; Key::value holds the letter in upper case
};

struct Key {
  KeyCode code = KeyCode::kChar;
  std::uint8_t value = 0;

  // A typed code. The codes that have keys of their own become those keys:
  // 13 Enter, 10 Ctrl-Enter, 27 Escape, 8 and 127 Backspace, 9 Tab.
  static Key Char(std::uint8_t code);
  // Alt and `letter` (either case; kept in upper case).
  static Key Alt(char letter);

  // The character code DOS gave for the key: the CP437 code, 13 for Enter,
  // 10 Ctrl-Enter, 27 Escape, 8 Backspace, 9 Tab, 0 for an extended key.
  [[nodiscard]] std::uint8_t Ascii() const;
  // The scan code DOS gave with code 0 for an extended key (0x48 up arrow,
  // 0x3B F1, 0x2E Alt-C ...); 0 for a character.
  [[nodiscard]] std::uint8_t ScanCode() const;
  [[nodiscard]] bool IsChar() const { return code == KeyCode::kChar; }

  bool operator==(const Key&) const = default;
};

// A readable name for messages and test output: "a", "Enter", "F1", "Alt-C".
[[nodiscard]] std::string KeyName(Key key);

// How bytes of 0x80 and above are read: as UTF-8 (a terminal in a UTF-8
// locale: the character is turned into its CP437 code), as Alt with a letter
// (a terminal that sets the top bit for Alt), or as CP437 codes (a caller's
// line).
enum class HighBytes { kUtf8, kMeta, kCp437 };

using KeyTime = std::chrono::milliseconds;

struct KeyParserOptions {
  HighBytes high_bytes = HighBytes::kUtf8;
  KeyTime escape_delay{50};
};

class KeyParser {
 public:
  explicit KeyParser(KeyParserOptions options = {});

  // One byte from the terminal, arriving at `now`.
  void Push(std::uint8_t byte, KeyTime now);
  void Push(std::string_view bytes, KeyTime now);
  // Nothing arrived until `now`: a lone ESC or an unfinished escape sequence
  // that has waited out the delay is decided.
  void Tick(KeyTime now);
  // The next decoded key, oldest first.
  [[nodiscard]] std::optional<Key> Next();
  // When Tick must be called to decide what is pending; nullopt when nothing
  // is.
  [[nodiscard]] std::optional<KeyTime> Deadline() const;

 private:
  void Take(std::uint8_t byte, KeyTime now);
  void TakeEscape(std::uint8_t byte, KeyTime now);
  void TakeUtf8(std::uint8_t byte, KeyTime now);
  void TakePlain(std::uint8_t byte, KeyTime now);
  void FinishCsi();
  void Emit(Key key) { keys_.push_back(key); }
  [[nodiscard]] bool EscapePending() const;

  KeyParserOptions options_;
  std::string pending_;  // an unfinished escape sequence or UTF-8 character
  bool overlong_ = false;  // the pending sequence grew too long to keep
  KeyTime pending_since_{0};
  std::deque<Key> keys_;
};

}  // namespace ostrel
