// Dialogs: the Exit Options buttons driven by Tab, hot keys, Enter and Esc.
#include "platform/ui_dialog.hpp"

#include <gtest/gtest.h>

#include "tests/platform/ui_fixture.hpp"

namespace ostrel {
namespace {

using testing::Ch;
using testing::K;

// Window (row r, column c) is screen (c + 19, r + 8) for this inside, so Save and Exit at row 2,
// column 5 starts on screen column 24, row 10. Widths count the label without its '&'.
DialogOptions ExitOptions() {
  return DialogOptions{
      .window = {.inside = Rect{20, 9, 60, 13}, .header = " Exit Options ",
                 .footer = " Tab=Change Selection "},
      .buttons = {{2, 5, 15, " &Save and Exit "}, {2, 24, 14, " &Exit No Save "},
                  {4, 17, 8, " &Cancel "}},
      .default_button = 0};
}

// Buttons are numbered in list order: 0 Save and Exit, 1 Exit No Save, 2 Cancel. Tab goes 0, 1, 2
// and back to 0; Shift-Tab from 0 gives 2.
TEST(DialogTest, KeysChooseButtons) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::optional<int> pressed;
  };
  const Case cases[] = {
      {"Enter takes the default", {K(KeyCode::kEnter)}, 0},
      {"Tab moves on", {K(KeyCode::kTab), K(KeyCode::kEnter)}, 1},
      {"Tab wraps", {K(KeyCode::kTab), K(KeyCode::kTab), K(KeyCode::kTab), Ch(' ')}, 0},
      {"Shift-Tab goes back round", {K(KeyCode::kShiftTab), K(KeyCode::kEnter)}, 2},
      {"hot key", {Ch('e')}, 1},
      {"hot key upper case", {Ch('C')}, 2},
      {"Alt and the hot key", {Key::Alt('s')}, 0},
      {"other keys beep", {Ch('z'), K(KeyCode::kF1), Ch('s')}, 0},
      {"Esc", {K(KeyCode::kTab), K(KeyCode::kEscape)}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh fixture, so no keys or screen content carry over; Left() of zero
    // shows Run stopped on the key that chose.
    testing::UiFixture f;
    for (Key k : c.keys) f.keys.Add(k);
    Dialog dialog(f.ui, ExitOptions());
    EXPECT_EQ(dialog.Run(), c.pressed);
    EXPECT_EQ(f.keys.Left(), 0u);
  }
}

TEST(DialogTest, DrawsButtonsWithoutTheMarkAndRemovesItself) {
  testing::UiFixture f;
  f.keys.Add(K(KeyCode::kTab));
  Dialog dialog(f.ui, ExitOptions());
  EXPECT_THROW(dialog.Run(), KeysExhausted);  // stopped while shown
  EXPECT_EQ(f.Text(24, 10, 15), " Save and Exit ");
  EXPECT_EQ(f.Text(43, 10, 14), " Exit No Save ");
  EXPECT_EQ(f.Text(36, 12, 8), " Cancel ");
  EXPECT_EQ(f.screen.At(43, 10).attribute, f.ui.colours.bar);   // focused after Tab
  // Screen column 25 is the 'S' of Save, its hot-key letter.
  EXPECT_EQ(f.screen.At(25, 10).attribute, f.ui.colours.hot_key);
  EXPECT_NE(f.Text(19, 8, 43).find(" Exit Options "), std::string::npos);

  testing::UiFixture g;
  g.keys.Add(K(KeyCode::kEscape));
  Dialog closed(g.ui, ExitOptions());
  (void)closed.Run();
  // Once Run returns, the rows under the dialog are put back, blank here.
  EXPECT_EQ(g.screen.RowText(10), std::string(80, ' '));
  EXPECT_EQ(ButtonText(" &Cancel "), " Cancel ");
  // The letter after '&' comes back upper-cased; a label with no '&' gives 0.
  EXPECT_EQ(ButtonHotKey(" &exit "), 'E');
  EXPECT_EQ(ButtonHotKey("none"), 0);
}

}  // namespace
}  // namespace ostrel
