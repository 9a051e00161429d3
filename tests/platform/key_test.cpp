// Key values and the terminal byte parser: sequences, Alt keys, the lone ESC
// decided by time, UTF-8 and broken input.
#include "platform/key.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

using namespace std::chrono_literals;

Key K(KeyCode code) { return Key{code, 0}; }

std::vector<Key> Drain(KeyParser& parser) {
  std::vector<Key> keys;
  while (std::optional<Key> key = parser.Next()) keys.push_back(*key);
  return keys;
}

// All bytes arrive at once at time 0; then time runs out for anything pending.
std::vector<Key> Parse(std::string_view bytes, KeyParserOptions options = {}) {
  KeyParser parser(options);
  parser.Push(bytes, 0ms);
  parser.Tick(1s);
  return Drain(parser);
}

std::string Names(const std::vector<Key>& keys) {
  std::string out;
  for (Key k : keys) out += (out.empty() ? "" : " ") + KeyName(k);
  return out;
}

TEST(KeyParserTest, TerminalSequences) {
  struct Case {
    const char* bytes;
    const char* keys;
  };
  const Case cases[] = {
      {"a", "a"},
      {"\r", "Enter"},
      {"\n", "Ctrl-Enter"},
      {"\x7f", "Backspace"},
      {"\b", "Backspace"},
      {"\t", "Tab"},
      {"\x03", "^03"},
      {"\x1b[Z", "Shift-Tab"},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "Up Down Right Left"},
      {"\x1bOA\x1bOD", "Up Left"},                     // application cursor keys
      {"\x1b[1;5A", "Up"},                             // modifiers are dropped
      {"\x1b[H\x1b[F\x1bOH\x1bOF", "Home End Home End"},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "Home End Home End"},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "Ins Del PgUp PgDn"},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", "F1 F2 F3 F4"},
      {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~", "F1 F5 F6 F10"},
      {"\x1b[[A\x1b[[E", "F1 F5"},                     // the Linux console
      {"\x1b[1;2P", "F1"},
      {"\x1b[13;5u\x1b[27;5;13~", "Ctrl-Enter Ctrl-Enter"},
      {"\x1b[99;3u", "Alt-C"},
      {"\x1b" "c\x1b" "H\x1bj", "Alt-C Alt-H Alt-J"},
      {"\x1b\x1b[A", "Esc Up"},
      {"\x1b" "1", "Esc 1"},
      {"\x1b", "Esc"},
      {"\x1bO", "Alt-O"},
      {"\x1b[", "Esc ["},
      {"\x1b[24~\x1b[200~x", "x"},                     // unknown keys are dropped
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20~y", "y"},  // too long
      {"\x1b[1\rz", "Enter z"},                        // a control ends a sequence
  };
  for (const Case& c : cases) EXPECT_EQ(Names(Parse(c.bytes)), c.keys) << c.bytes;
  EXPECT_EQ(Names(Parse(std::string("\0a", 2))), "a");  // NUL has no key
}

TEST(KeyParserTest, LoneEscapeWaitsForTheDelay) {
  KeyParser parser(KeyParserOptions{HighBytes::kUtf8, 50ms});
  parser.Push(0x1B, 1000ms);
  EXPECT_EQ(parser.Deadline(), 1050ms);
  parser.Tick(1049ms);
  EXPECT_EQ(parser.Next(), std::nullopt);  // still maybe a sequence
  parser.Tick(1050ms);
  EXPECT_EQ(parser.Next(), K(KeyCode::kEscape));
  EXPECT_EQ(parser.Deadline(), std::nullopt);

  // A sequence whose bytes come in quick succession is one key.
  parser.Push(0x1B, 2000ms);
  parser.Push('[', 2010ms);
  parser.Push('A', 2020ms);
  EXPECT_EQ(Drain(parser), std::vector<Key>{K(KeyCode::kUp)});

  // Escape, then a letter typed later: two keys, not Alt. Pushing the letter
  // decides the ESC first, without a Tick.
  parser.Push(0x1B, 3000ms);
  parser.Push('c', 3500ms);
  EXPECT_EQ(Drain(parser), (std::vector<Key>{K(KeyCode::kEscape), Key::Char('c')}));
}

TEST(KeyParserTest, HighBytesAsUtf8MetaOrCp437) {
  EXPECT_EQ(Parse("\xC3\xA9"), std::vector<Key>{Key::Char(0x82)});          // é
  EXPECT_EQ(Parse("\xE2\x96\x88"), std::vector<Key>{Key::Char(0xDB)});      // █
  EXPECT_EQ(Parse("\xE2\x82\xAC" "a"), std::vector<Key>{Key::Char('a')});   // € has no code
  EXPECT_EQ(Parse("\xC3" "a"), std::vector<Key>{Key::Char('a')});           // cut short
  EXPECT_EQ(Parse("\xA9\xFF" "b"), std::vector<Key>{Key::Char('b')});       // not UTF-8
  EXPECT_EQ(Parse("\xE2\x96"), std::vector<Key>{});                          // never finished
  KeyParser slow;  // a character's bytes may come apart in time
  slow.Push("\xC3", 0ms);
  EXPECT_EQ(slow.Deadline(), std::nullopt);
  slow.Push("\xA9", 5s);
  EXPECT_EQ(slow.Next(), Key::Char(0x82));

  KeyParserOptions meta{HighBytes::kMeta, 50ms};
  EXPECT_EQ(Parse("\xE3\xC8", meta), (std::vector<Key>{Key::Alt('c'), Key::Alt('H')}));
  EXPECT_EQ(Parse("\xB1", meta), std::vector<Key>{Key::Char(0xB1)});

  KeyParserOptions cp437{HighBytes::kCp437, 50ms};
  EXPECT_EQ(Parse("\x82\xDB", cp437), (std::vector<Key>{Key::Char(0x82), Key::Char(0xDB)}));
}

TEST(KeyTest, DosCodes) {
  struct Case {
    Key key;
    std::uint8_t ascii;
    std::uint8_t scan;
  };
  const Case cases[] = {
      {Key::Char('a'), 'a', 0},           {Key::Char(13), 13, 0},
      {K(KeyCode::kEnter), 13, 0},        {K(KeyCode::kCtrlEnter), 10, 0},
      {K(KeyCode::kEscape), 27, 0},       {K(KeyCode::kBackspace), 8, 0},
      {K(KeyCode::kTab), 9, 0},           {K(KeyCode::kShiftTab), 0, 0x0F},
      {K(KeyCode::kUp), 0, 0x48},         {K(KeyCode::kDown), 0, 0x50},
      {K(KeyCode::kLeft), 0, 0x4B},       {K(KeyCode::kRight), 0, 0x4D},
      {K(KeyCode::kHome), 0, 0x47},       {K(KeyCode::kEnd), 0, 0x4F},
      {K(KeyCode::kPageUp), 0, 0x49},     {K(KeyCode::kPageDown), 0, 0x51},
      {K(KeyCode::kInsert), 0, 0x52},     {K(KeyCode::kDelete), 0, 0x53},
      {K(KeyCode::kF1), 0, 0x3B},         {K(KeyCode::kF10), 0, 0x44},
      {Key::Alt('c'), 0, 0x2E},           {Key::Alt('H'), 0, 0x23},
      {Key::Alt('J'), 0, 0x24},           {Key::Alt('q'), 0, 0x10},
      {Key::Alt('z'), 0, 0x2C},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key.Ascii(), c.ascii) << KeyName(c.key);
    EXPECT_EQ(c.key.ScanCode(), c.scan) << KeyName(c.key);
  }
  EXPECT_EQ(Key::Char(13), K(KeyCode::kEnter));
  EXPECT_EQ(Key::Char(127), K(KeyCode::kBackspace));
}

}  // namespace
}  // namespace ostrel
