// The pick list: 200 items from a callback in a 20-row window, scrolled by
// the arrows, PgUp/PgDn and Home/End, picked by Enter, left by Esc.
#include "platform/ui_pick_list.hpp"

#include <gtest/gtest.h>

#include <set>

#include "tests/platform/ui_fixture.hpp"

namespace ostrel {
namespace {

using testing::K;

class PickListTest : public ::testing::Test {
 protected:
  testing::UiFixture f;
  int text_calls = 0;

  // The board list of the editors: columns 5 to 45, rows 3 to 22.
  PickListOptions Boards(int count = 200) {
    return PickListOptions{
        .window = {.inside = Rect{5, 3, 45, 22}, .header = " Pick Board ", .footer = " ESC=Exit "},
        .item_count = count,
        .item_width = 40,
        .item_text = [this](int item) {
          ++text_calls;
          return item % 2 == 0 ? std::string("[NotUsed]") : "Board " + std::to_string(item);
        }};
  }
};

TEST_F(PickListTest, ScrollsThroughTwoHundredItems) {
  PickList list(f.ui, Boards());
  struct Step {
    Key key;
    int selected;
    int top;
  };
  const Step steps[] = {
      {K(KeyCode::kUp), 1, 1},          // no wrap at the top
      {K(KeyCode::kDown), 2, 1},
      {K(KeyCode::kPageDown), 22, 21},  // one window height
      {K(KeyCode::kPageDown), 42, 41},
      {K(KeyCode::kPageUp), 22, 21},
      {K(KeyCode::kEnd), 200, 181},
      {K(KeyCode::kDown), 200, 181},    // no wrap at the bottom
      {K(KeyCode::kPageDown), 200, 181},
      {K(KeyCode::kUp), 199, 181},
      {K(KeyCode::kPageUp), 179, 161},
      {K(KeyCode::kHome), 1, 1},
      {K(KeyCode::kPageUp), 1, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(KeyName(step.key));
    f.keys.Add(step.key);
    f.keys.Add(K(KeyCode::kEnter));
    EXPECT_EQ(list.Process(), step.selected);
    EXPECT_EQ(list.Top(), step.top);
  }
}

TEST_F(PickListTest, DrawsTheShownItemsWithTheBar) {
  PickList list(f.ui, Boards());
  f.keys.Add(K(KeyCode::kEnd));
  f.keys.Add(K(KeyCode::kUp));
  f.keys.Add(K(KeyCode::kEscape));
  EXPECT_EQ(list.Process(), std::nullopt);
  EXPECT_TRUE(list.IsOpen());
  // Rows 3..22 show items 181..200; the bar is on 199, on row 21.
  EXPECT_EQ(f.Text(5, 3, 40), "Board 181" + std::string(31, ' '));
  EXPECT_EQ(f.Text(5, 22, 10), "[NotUsed] ");
  EXPECT_EQ(f.screen.At(5, 21).attribute, f.ui.colours.bar);
  EXPECT_EQ(f.screen.At(5, 22).attribute, f.ui.colours.window);
  EXPECT_NE(f.Text(5, 2, 41).find(" Pick Board "), std::string::npos);
  EXPECT_NE(f.Text(5, 23, 41).find(" ESC=Exit "), std::string::npos);
  EXPECT_LE(text_calls, 4 * 20);  // only shown items are asked for
  list.Close();
  EXPECT_EQ(f.Text(5, 3, 9), "         ");
}

TEST_F(PickListTest, ShortAndEmptyListsAndMarks) {
  std::set<int> marked{2};
  auto options = Boards(3);
  options.is_marked = [&](int item) { return marked.count(item) > 0; };
  options.toggle_mark = [&](int item) {
    if (!marked.erase(item)) marked.insert(item);
  };
  PickList list(f.ui, options);
  f.keys.Add(K(KeyCode::kEnd));
  f.keys.Add(K(KeyCode::kPageDown));
  f.keys.Add(testing::Ch(' '));
  f.keys.Add(K(KeyCode::kEnter));
  EXPECT_EQ(list.Process(), 3);
  EXPECT_EQ(list.Top(), 1);
  EXPECT_EQ(marked, (std::set<int>{2, 3}));
  EXPECT_EQ(f.screen.At(5, 4).code, options.mark);
  EXPECT_EQ(f.Text(6, 4, 9), "[NotUsed]");

  testing::UiFixture g;
  PickList empty(g.ui, Boards(0));
  EXPECT_EQ(empty.Process(), std::nullopt);  // reads no key
}

}  // namespace
}  // namespace ostrel
