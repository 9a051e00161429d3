// Entry screens on the screen model with scripted keys: each field kind, the
// ranges and their errors, the hooks and their field numbers, go-to-field and
// the commands that end processing.
#include "platform/ui_entry_screen.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/ui_fixture.hpp"

namespace ostrel {
namespace {

using testing::Ch;
using testing::K;

// A window whose inside starts at screen column 2, row 2: window (row r,
// column c) is screen (c + 1, r + 1).
WindowOptions Inside() { return WindowOptions{.inside = Rect{2, 2, 79, 24}, .header = " Test "}; }

// errors keeps every EntryError the screen hands to on_error, so tests can tell range and date
// refusals apart from plain beeps.
class EntryScreenTest : public ::testing::Test {
 protected:
  testing::UiFixture f;
  std::vector<EntryError> errors;

  EntryScreenOptions Options() {
    EntryScreenOptions options{.window = Inside()};
    options.on_error = [this](EntryScreen&, const EntryError& e) { errors.push_back(e); };
    return options;
  }
};

// By Inside(), the label at row 5, column 3 is screen (4, 6) and the name field at column 14
// starts on screen column 15. Picture 'x' leaves the first 'j' alone because it follows neither a
// blank nor a hyphen, '!' raises every letter, and '9' takes digits only.
TEST_F(EntryScreenTest, TextFieldsApplyTheirPictureAndWidth) {
  std::string name = "old";
  std::string code;
  std::string path;
  EntryScreen screen(f.ui, Options());
  screen.AddField(TextField{.row = 5, .column = 14, .picture = std::string(25, 'x'),
                            .value = BindTo(name), .label = {"Sysop Name", 5, 3}});
  screen.AddField(TextField{.row = 7, .column = 12, .picture = "!!!!!!!!", .value = BindTo(code)});
  screen.AddField(TextField{.row = 9, .column = 24, .picture = "999", .value = BindTo(path)});
  // The first character replaces the old value; "x" raises a letter after a
  // blank or a hyphen only.
  f.keys.Type("john mary-ann o'neil\t");
  f.keys.Type("ostrel bbs!\t");  // eleven characters for an eight-character field
  f.keys.Type("1a2-3\x1b");        // "9" refuses the letter and the hyphen
  EXPECT_EQ(screen.Process(), EntryCommand::kEscape);
  EXPECT_EQ(name, "john Mary-Ann O'neil");
  EXPECT_EQ(code, "OSTREL B");
  EXPECT_EQ(path, "123");
  EXPECT_EQ(f.Bells(), 5);  // "bs!" past the end, "a" and "-" in the digit field
  EXPECT_EQ(f.Text(4, 6, 10), "Sysop Name");
  // The 20-character name is padded with blanks to the picture's 25 columns.
  EXPECT_EQ(f.Text(15, 6, 25), "john Mary-Ann O'neil     ");
  EXPECT_EQ(f.Text(13, 8, 8), "OSTREL B");
}

// Trace: End, Backspace gives ABCDE; Home, Del gives BCDE; Right then x inserts, BxCDE; Ins then y
// overwrites C, BxyDE; three Lefts reach the start and z overwrites B. An editing key comes first,
// so the typing edits the old value instead of replacing it.
TEST_F(EntryScreenTest, EditingKeysMoveInsertAndDelete) {
  std::string value = "ABCDEF";
  EntryScreen screen(f.ui, Options());
  screen.AddField(TextField{.row = 1, .column = 1, .picture = std::string(8, 'X'),
                            .value = BindTo(value)});
  // End, then Backspace removes F; Home, Del removes A; Right, type inserts;
  // Ins switches to overwrite.
  for (Key k : {K(KeyCode::kEnd), K(KeyCode::kBackspace), K(KeyCode::kHome), K(KeyCode::kDelete),
                K(KeyCode::kRight), Ch('x'), K(KeyCode::kInsert), Ch('y'), K(KeyCode::kLeft),
                K(KeyCode::kLeft), K(KeyCode::kLeft), Ch('z'), K(KeyCode::kEnter)}) {
    f.keys.Add(k);
  }
  f.keys.Add(K(KeyCode::kEscape));
  EXPECT_EQ(screen.Process(), EntryCommand::kEscape);
  EXPECT_EQ(value, "zxyDE");
}

// The setter counts its calls: passing through with Tab and no typing must not call it, so the
// stored value longer than the 30-column picture is not cut.
TEST_F(EntryScreenTest, PassingThroughAFieldKeepsALongerStoredValue) {
  std::string value(40, 'L');
  int set_calls = 0;
  EntryScreen screen(f.ui, Options());
  screen.AddField(TextField{.row = 1, .column = 1, .picture = std::string(30, 'X'),
                            .value = {[&] { return value; },
                                      [&](const std::string& v) { value = v, ++set_calls; }}});
  f.keys.Add(K(KeyCode::kTab));
  f.keys.Add(K(KeyCode::kEscape));
  screen.Process();
  EXPECT_EQ(value, std::string(40, 'L'));
  EXPECT_EQ(set_calls, 0);
  // Only the first 30 characters are drawn, and screen column 32, just past the field, stays
  // blank.
  EXPECT_EQ(f.Text(2, 2, 31), std::string(30, 'L') + " ");
}

// Trace: 32001 is refused on Tab with one on_error call and the cursor stays. Backspace leaves
// 3200, and 0 makes 32000, which Tab accepts. In the second field 'x' only beeps, so errors still
// holds one entry, and the Escape keeps 12.
TEST_F(EntryScreenTest, IntegerRangeRefusedUntilCorrected) {
  int limit = 100;
  int other = 7;
  EntryScreen screen(f.ui, Options());
  screen.AddField(IntegerField{.row = 19, .column = 23, .min = 0, .max = 32000, .value = BindTo(limit)});
  screen.AddField(IntegerField{.row = 19, .column = 29, .min = 0, .max = 32000, .value = BindTo(other)});
  f.keys.Type("32001\t");  // refused: the cursor stays in the field
  f.keys.Add(K(KeyCode::kBackspace));
  f.keys.Type("0\t");      // 32000 is the top of the range
  f.keys.Type("x12\x1b");  // a letter is refused with a beep
  EXPECT_EQ(screen.Process(), EntryCommand::kEscape);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].module, kEntryModule);
  EXPECT_EQ(errors[0].number, kEntryOutOfRange);
  EXPECT_EQ(errors[0].message, "Entry must be from 0 to 32000");
  EXPECT_EQ(limit, 32000);
  EXPECT_EQ(other, 12);
  // The field at window row 19, column 23 is screen column 24, row 20.
  EXPECT_EQ(f.Text(24, 20, 5), "32000");
}

// An out-of-range value left by Escape is neither stored nor reported. The field is drawn again
// with the old value, padded to five columns.
TEST_F(EntryScreenTest, EscapeDropsAValueOutsideTheRange) {
  int limit = 5;
  EntryScreen screen(f.ui, Options());
  screen.AddField(IntegerField{.row = 1, .column = 1, .min = 0, .max = 32000, .value = BindTo(limit)});
  f.keys.Type("99999\x1b");
  EXPECT_EQ(screen.Process(), EntryCommand::kEscape);
  EXPECT_EQ(limit, 5);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(f.Text(2, 2, 5), "5    ");
}

// The refused 'q' only beeps. The single error comes from the packer field, whose message shows
// its bounds as characters. The toggle starts false, so after an odd number of flips it ends true.
TEST_F(EntryScreenTest, YesNoCharAndToggleFields) {
  bool bulletins = false;
  std::uint8_t protocol = '5';
  std::uint8_t packer = '1';
  bool mark = false;
  EntryScreen screen(f.ui, Options());
  screen.AddField(YesNoField{.row = 6, .column = 33, .value = BindTo(bulletins)});
  screen.AddField(CharField{.row = 8, .column = 33, .picture = '!', .min = '0', .max = '9',
                            .value = BindTo(protocol)});
  screen.AddField(CharField{.row = 9, .column = 33, .picture = '!', .min = '1', .max = '3',
                            .value = BindTo(packer)});
  screen.AddField(ToggleField{.row = 1, .column = 19, .value = BindTo(mark)});
  f.keys.Type("qy\t");   // q refused
  f.keys.Type("0\t");    // protocol 0 accepted
  f.keys.Type("4\t");    // packer 4 refused by the range
  f.keys.Type("2\t");
  f.keys.Type("+ -\x1b");  // three flips
  EXPECT_EQ(screen.Process(), EntryCommand::kEscape);
  EXPECT_TRUE(bulletins);
  EXPECT_EQ(protocol, '0');
  EXPECT_EQ(packer, '2');
  EXPECT_TRUE(mark);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "Entry must be from 1 to 3");
  // The yes/no field at window (6, 33) is screen (34, 7). The set toggle at window (1, 19) is
  // drawn at screen (20, 2) with code 254.
  EXPECT_EQ(f.screen.At(34, 7).code, 'Y');
  EXPECT_EQ(f.screen.At(20, 2).code, 254);
}

// Dates are typed as eight digits, month, day and year, and are shown as MM-DD-YYYY. 02301999 is
// refused with kEntryBadDate and stays in the field, so Home and four digits overwrite 02-30 and
// keep 1999.
TEST_F(EntryScreenTest, DateFieldTypesDigitsAndChecksTheDate) {
  std::int32_t day = DayNumber(1994, 3, 15);
  EntryScreen screen(f.ui, Options());
  screen.AddField(DateField{.row = 11, .column = 33, .min = 0, .max = kLastDay, .value = BindTo(day)});
  EXPECT_EQ(screen.FieldCount(), 1);
  f.keys.Type("02301999\r");  // no February 30th
  f.keys.Add(K(KeyCode::kHome));
  f.keys.Type("1231\r");      // overwrites the month and day, keeps 1999
  f.keys.Add(K(KeyCode::kEscape));
  EXPECT_EQ(screen.Process(), EntryCommand::kEscape);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].number, kEntryBadDate);
  EXPECT_EQ(day, DayNumber(1999, 12, 31));
  EXPECT_EQ(f.Text(34, 12, 10), "12-31-1999");
}

// 1989 is below the 1990 minimum, and the error names both bounds in the field's date form.
TEST_F(EntryScreenTest, DateOutsideItsRangeIsRefused) {
  std::int32_t day = DayNumber(2000, 1, 1);
  EntryScreen screen(f.ui, Options());
  screen.AddField(DateField{.row = 1, .column = 1, .min = DayNumber(1990, 1, 1),
                            .max = DayNumber(2010, 12, 31), .value = BindTo(day)});
  f.keys.Type("01011989\t\x1b");
  screen.Process();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "Entry must be from 01-01-1990 to 12-31-2010");
  EXPECT_EQ(day, DayNumber(2000, 1, 1));  // ESC dropped the refused date
}

// Trace: the first Tab leaves field 0. The second leaves field 1 with b empty, so the hook clears
// the Tab and sends the cursor back, and pre 1 appears twice. After b is typed, Tab passes the
// check into field 2. Two Shift-Tabs walk back to field 0, where Escape ends.
TEST_F(EntryScreenTest, HooksAreToldFieldNumbersAndCanSendTheCursorBack) {
  std::string a, b, c;
  std::vector<std::string> calls;
  auto options = Options();
  options.pre_edit = [&](EntryScreen&, int n) { calls.push_back("pre " + std::to_string(n)); };
  options.post_edit = [&](EntryScreen& s, int n) {
    calls.push_back("post " + std::to_string(n));
    // Field 1 must not be empty unless left by ESC: a failing check.
    if (n == 1 && b.empty() && s.LastCommand() != EntryCommand::kEscape) {
      s.ClearLastCommand();
      s.GoToField(1);
    }
  };
  EntryScreen screen(f.ui, options);
  for (std::string* v : {&a, &b, &c}) {
    screen.AddField(TextField{.row = 1, .column = 1, .picture = "XXX", .value = BindTo(*v)});
  }
  f.keys.Type("\t\tb\t");
  f.keys.Add(K(KeyCode::kShiftTab));
  f.keys.Add(K(KeyCode::kShiftTab));
  f.keys.Add(K(KeyCode::kEscape));
  EXPECT_EQ(screen.Process(), EntryCommand::kEscape);
  EXPECT_EQ(calls, (std::vector<std::string>{"pre 0", "post 0", "pre 1", "post 1", "pre 1",
                                              "post 1", "pre 2", "post 2", "pre 1", "post 1",
                                              "pre 0", "post 0"}));
  EXPECT_EQ(b, "b");
  EXPECT_EQ(screen.CurrentField(), 0);
}

// GoToField before Process sets the first field entered, and an index past the four fields changes
// nothing. Options() does not set page_keys_end, and here PgUp and PgDn jump to the first and last
// field instead of ending processing.
TEST_F(EntryScreenTest, GoToFieldTabWrapAndPageKeys) {
  std::vector<int> entered;
  auto options = Options();
  options.pre_edit = [&](EntryScreen&, int n) { entered.push_back(n); };
  EntryScreen screen(f.ui, options);
  std::string v[4];
  for (auto& s : v) screen.AddField(TextField{.row = 1, .column = 1, .picture = "X", .value = BindTo(s)});
  screen.GoToField(2);
  screen.GoToField(9);  // out of range: ignored
  f.keys.Add(K(KeyCode::kTab));
  f.keys.Add(K(KeyCode::kDown));   // past the last: the first
  f.keys.Add(K(KeyCode::kUp));     // before the first: the last
  f.keys.Add(K(KeyCode::kPageUp)); // first
  f.keys.Add(K(KeyCode::kPageDown));  // last
  f.keys.Add(K(KeyCode::kEscape));
  screen.Process();
  EXPECT_EQ(entered, (std::vector<int>{2, 3, 0, 3, 0, 3}));
}

// Each case builds its own fixture and screen, with page keys ending and Alt-D as a user key.
// Ctrl-K (11) followed by Ctrl-D (4), Ctrl-Q (17) or 'd' gives kDone. After Ctrl-K an unknown key
// such as 'x' is used up, so only the second 'x' is typed and the Escape keeps it.
TEST_F(EntryScreenTest, CommandsThatEndProcessing) {
  struct Case {
    std::vector<Key> keys;
    EntryCommand command;
  };
  const Case cases[] = {
      {{K(KeyCode::kEscape)}, EntryCommand::kEscape},
      {{K(KeyCode::kCtrlEnter)}, EntryCommand::kDone},
      {{Key::Char(11), Key::Char(4)}, EntryCommand::kDone},
      {{Key::Char(11), Key::Char(17)}, EntryCommand::kDone},
      {{Key::Char(11), Ch('d')}, EntryCommand::kDone},
      {{Key::Char(11), Ch('x'), Ch('x'), K(KeyCode::kEscape)}, EntryCommand::kEscape},
      {{K(KeyCode::kPageUp)}, EntryCommand::kPageUp},
      {{K(KeyCode::kPageDown)}, EntryCommand::kPageDown},
      {{Key::Alt('d')}, EntryCommand::kUser},
      {{K(KeyCode::kTab), K(KeyCode::kEnter)}, EntryCommand::kNested},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KeyName(c.keys[0]));
    testing::UiFixture g;
    std::string text;
    int post_field = -1;
    EntryCommand post_command = EntryCommand::kNone;
    EntryScreenOptions options{.window = Inside(), .page_keys_end = true, .user_keys = {Key::Alt('D')}};
    options.post_edit = [&](EntryScreen& s, int n) { post_field = n, post_command = s.LastCommand(); };
    EntryScreen screen(g.ui, options);
    screen.AddField(TextField{.row = 1, .column = 1, .picture = "XX", .value = BindTo(text)});
    // AddField returns the new field's index, 1 here after the text field at 0.
    int nested = screen.AddField(NestedField{.row = 2, .column = 1, .help = "Press ENTER"});
    for (Key k : c.keys) g.keys.Add(k);
    EXPECT_EQ(screen.Process(), c.command);
    EXPECT_EQ(screen.LastCommand(), c.command);
    EXPECT_EQ(post_command, c.command);  // the post-edit hook sees how the field was left
    // Only the Ctrl-K, x, x, Escape case leaves text in the field.
    EXPECT_EQ(text, c.command == EntryCommand::kEscape && c.keys.size() > 1 ? "x" : "");
    if (c.command == EntryCommand::kNested) {
      EXPECT_EQ(post_field, nested);
      EXPECT_EQ(screen.HelpOf(nested), "Press ENTER");
      // Processing again resumes on the nested field.
      g.keys.Add(K(KeyCode::kEscape));
      screen.Process();
      // post_field is still the nested index, so the Escape left the nested field, not field 0.
      EXPECT_EQ(post_field, nested);
    }
  }
}

// With f1_uses_defaults, F1 reaches post_edit as kUseDefaults instead of ending Process. The hook
// sets the default, clears the command, returns to field 0 and redraws, so field 1, bound to the
// same string, shows DEFAULT at screen (2, 3).
TEST_F(EntryScreenTest, F1IsHandedToThePostEditHookAndKeepsTheScreenOpen) {
  std::string name = "mine";
  std::vector<EntryCommand> seen;
  auto options = Options();
  options.f1_uses_defaults = true;
  options.post_edit = [&](EntryScreen& s, int) {
    seen.push_back(s.LastCommand());
    if (s.LastCommand() == EntryCommand::kUseDefaults) {
      name = "DEFAULT";
      s.ClearLastCommand();
      s.GoToField(0);
      s.Redraw();
    }
  };
  EntryScreen screen(f.ui, options);
  screen.AddField(TextField{.row = 1, .column = 1, .picture = std::string(10, 'X'), .value = BindTo(name)});
  screen.AddField(TextField{.row = 2, .column = 1, .picture = std::string(10, 'X'), .value = BindTo(name)});
  f.keys.Add(K(KeyCode::kTab));
  f.keys.Add(K(KeyCode::kF1));
  f.keys.Add(K(KeyCode::kEscape));
  EXPECT_EQ(screen.Process(), EntryCommand::kEscape);
  // The commands are Tab leaving field 0, F1 on field 1, then Escape on field 0.
  EXPECT_EQ(seen, (std::vector<EntryCommand>{EntryCommand::kNextField, EntryCommand::kUseDefaults,
                                             EntryCommand::kEscape}));
  EXPECT_EQ(name, "DEFAULT");
  EXPECT_EQ(screen.CurrentField(), 0);
  EXPECT_EQ(f.Text(2, 3, 7), "DEFAULT");
}

// The frame corner lies one cell outside the inside, on screen (1, 1), over the text put there
// first, and Close puts that text back. Field cells take the field colour given in
// options.colours.
TEST_F(EntryScreenTest, DrawsFrameLabelsAndFixedTextsAndPutsTheScreenBack) {
  f.screen.PutText(1, 1, "under", kDefaultAttribute);
  std::string text = "abc";
  UiColours colours;
  colours.field = MakeAttribute(kYellow, kRed);
  auto options = Options();
  options.colours = colours;
  EntryScreen screen(f.ui, options);
  screen.AddField(TextField{.row = 3, .column = 10, .picture = "XXXXX", .value = BindTo(text),
                            .label = {"Prompt", 3, 2}});
  screen.AddFixedText({.row = 20, .column = 13, .text = " ESC=Return "});
  screen.Open();
  EXPECT_EQ(f.Text(3, 4, 6), "Prompt");
  EXPECT_EQ(f.Text(11, 4, 5), "abc  ");
  EXPECT_EQ(f.screen.At(11, 4).attribute, colours.field);
  EXPECT_EQ(f.Text(14, 21, 12), " ESC=Return ");
  EXPECT_NE(f.Text(1, 1, 5), "under");  // the frame's corner
  screen.Close();
  EXPECT_EQ(f.Text(1, 1, 5), "under");
}

// One field of each kind gets random keys. The fixed seed repeats the same 5000 keys on every run,
// and next() yields 15-bit values from the seed's upper half. r % 3 chooses among key codes 1 to
// 26, characters the fields accept, and any byte.
TEST_F(EntryScreenTest, RandomKeysKeepEveryValueWithinItsField) {
  std::string text = "start";
  int number = 10;
  bool flag = false;
  std::uint8_t packer = '1';
  std::int32_t day = DayNumber(1995, 6, 1);
  bool mark = true;
  EntryScreenOptions options{.window = Inside(), .f1_uses_defaults = true,
                             .page_keys_end = false, .user_keys = {Key::Alt('D')}};
  EntryScreen screen(f.ui, options);
  screen.AddField(TextField{.row = 1, .column = 70, .picture = "xxxxxxxxxxxx", .value = BindTo(text)});
  screen.AddField(IntegerField{.row = 2, .column = 1, .min = 0, .max = 32000, .value = BindTo(number)});
  screen.AddField(YesNoField{.row = 3, .column = 1, .value = BindTo(flag)});
  screen.AddField(CharField{.row = 4, .column = 1, .min = '1', .max = '3', .value = BindTo(packer)});
  screen.AddField(DateField{.row = 5, .column = 1, .min = DayNumber(1990, 1, 1),
                            .max = DayNumber(2010, 12, 31), .value = BindTo(day)});
  screen.AddField(NestedField{.row = 6, .column = 1, .text = ">"});
  screen.AddField(ToggleField{.row = 7, .column = 1, .value = BindTo(mark)});
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 5000; ++i) {
    std::uint32_t r = next();
    if (r % 3 == 0) {
      f.keys.Add(Key{static_cast<KeyCode>(1 + next() % 26), 0});
    } else if (r % 3 == 1) {
      f.keys.Add(Key::Char(static_cast<std::uint8_t>("0123456789yn +-"[next() % 15])));
    } else {
      f.keys.Add(Key::Char(static_cast<std::uint8_t>(next() % 256)));
    }
  }
  // Process returns on each ending key, so it is called again until the script runs out and
  // KeysExhausted ends the loop. More than ten runs shows processing starts again after each end.
  int runs = 0;
  try {
    for (;;) {
      screen.Process();
      ++runs;
    }
  } catch (const KeysExhausted&) {
  }
  EXPECT_GT(runs, 10);
  // Whatever the keys, each bound value must stay within its picture width or range.
  EXPECT_LE(text.size(), 12u);
  EXPECT_GE(number, 0);
  EXPECT_LE(number, 32000);
  EXPECT_GE(packer, '1');
  EXPECT_LE(packer, '3');
  EXPECT_GE(day, DayNumber(1990, 1, 1));
  EXPECT_LE(day, DayNumber(2010, 12, 31));
}

// No keys are scripted, so the first read throws KeysExhausted out of Process.
TEST_F(EntryScreenTest, RunningOutOfKeysThrowsInsteadOfHanging) {
  std::string text;
  EntryScreen screen(f.ui, Options());
  screen.AddField(TextField{.row = 1, .column = 1, .picture = "X", .value = BindTo(text)});
  EXPECT_THROW(screen.Process(), KeysExhausted);
}

}  // namespace
}  // namespace ostrel
