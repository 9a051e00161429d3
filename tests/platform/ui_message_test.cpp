// Windows and notices: frames around the inside, the screen put back, the
// error and message windows, help lines and the timed entry-error line.
#include "platform/ui_message.hpp"

#include <gtest/gtest.h>

#include "tests/platform/ui_fixture.hpp"

namespace ostrel {
namespace {

// Keys that keep a copy of the screen each time a key is asked for, to look
// at a window while it waits.
struct WatchedKeys final : KeySource {
  explicit WatchedKeys(TextScreen& s) : screen(s) {}
  Key ReadKey() override {
    shown.push_back(screen.Save());
    return script.ReadKey();
  }
  void Present() override { shown.push_back(screen.Save()); }
  TextScreen& screen;
  ScriptedKeys script{testing::Ch('x')};
  std::vector<ScreenSnapshot> shown;
};

std::string TextIn(const ScreenSnapshot& shot, int column, int row, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) {
    text += static_cast<char>(shot.cells[static_cast<std::size_t>((row - 1) * 80 + c - 1)].code);
  }
  return text;
}

TEST(UiWindowTest, FrameGoesAroundTheInsideAndCloseRestores) {
  testing::UiFixture f;
  f.screen.PutText(1, 1, std::string(80, '.'), kDefaultAttribute);
  f.screen.MoveCursor(7, 7);
  auto before = f.screen.Save();
  {
    UiWindow window(f.ui, {.inside = Rect{20, 9, 60, 13}, .header = " Head "});
    window.Open();
    EXPECT_EQ(f.screen.At(19, 8).code, 0xC9);  // double frame corner outside the inside
    EXPECT_EQ(f.screen.At(61, 14).code, 0xBC);
    EXPECT_EQ(f.screen.At(20, 9).attribute, f.ui.colours.window);
    window.PutText(1, 39, "cut here");  // only two columns are left
    EXPECT_EQ(f.Text(58, 9, 4), "cut" + std::string(1, static_cast<char>(0xBA)));
    window.PutCentred(3, "mid", 41);
    EXPECT_EQ(f.Text(39, 11, 3), "mid");
    // The window at the screen's edge: the frame is cut, nothing breaks.
    UiWindow whole(f.ui, {.inside = kWholeScreen});
    whole.Open();
    whole.Close();
  }  // closed by its destructor
  auto after = f.screen.Save();
  EXPECT_EQ(after.cells, before.cells);
  EXPECT_EQ(after.cursor, before.cursor);
  EXPECT_EQ(CentreText("ab", 5), " ab");
  EXPECT_EQ(CentreText("abcdef", 3), "abc");
}

TEST(UiMessageTest, ErrorWindowBeepsWaitsForAKeyAndGoes) {
  testing::UiFixture f;
  f.keys.Add(testing::Ch('x'));
  ShowErrorWindow(f.ui, "Please enter a valid Drive Letter");
  EXPECT_EQ(f.Bells(), 1);
  EXPECT_EQ(f.keys.Left(), 0u);
  EXPECT_EQ(f.screen.RowText(10), std::string(80, ' '));
  EXPECT_TRUE(f.screen.CursorVisible());

  // While it waits: the texts centred in 74 columns from column 3, no cursor.
  WatchedKeys watched(f.screen);
  UiContext ui{f.screen, watched, f.clock};
  ShowErrorWindow(ui, "Please enter a valid Drive Letter");
  ASSERT_EQ(watched.shown.size(), 1u);
  const ScreenSnapshot& shot = watched.shown[0];
  EXPECT_EQ(TextIn(shot, 3, 10, 74), CentreText("Please enter a valid Drive Letter", 74) +
                                         std::string(74 - 53, ' '));
  EXPECT_EQ(TextIn(shot, 3 + 30, 11, 13), "Press Any Key");
  EXPECT_FALSE(shot.cursor_visible);
}

TEST(UiMessageTest, MessageWindowCentresInSeventyColumns) {
  testing::UiFixture f;
  WatchedKeys watched(f.screen);
  UiContext ui{f.screen, watched, f.clock};
  ShowMessageWindow(ui, "ERROR: Unable to open C:\\RA\\MESSAGES.RA");
  EXPECT_EQ(f.Bells(), 0);
  ASSERT_EQ(watched.shown.size(), 1u);
  std::string expected = CentreText("ERROR: Unable to open C:\\RA\\MESSAGES.RA", 70);
  EXPECT_EQ(TextIn(watched.shown[0], 6, 22, static_cast<int>(expected.size())), expected);
  EXPECT_EQ(TextIn(watched.shown[0], 6 + 28, 23, 13), "Press Any Key");
  EXPECT_EQ(f.screen.RowText(22), std::string(80, ' '));
}

TEST(UiMessageTest, HelpLineShowsAndHides) {
  testing::UiFixture f;
  HelpLine help(f.ui, Rect{6, 15, 75, 15}, 70);
  help.Show("Sysop's Name");
  EXPECT_TRUE(help.IsShown());
  EXPECT_EQ(f.screen.TextAt(6 + 29, 15, 12), "Sysop's Name");
  help.Show("Name for QWK packets");  // replaces the text
  EXPECT_EQ(f.screen.TextAt(6 + 25, 15, 20), "Name for QWK packets");
  EXPECT_EQ(f.screen.TextAt(6 + 29, 14, 1), std::string(1, static_cast<char>(0xC4)));
  // A field typed into while the help shows stays typed when the help goes.
  f.screen.PutText(24, 13, "C:", kDefaultAttribute);
  help.Hide();
  EXPECT_FALSE(help.IsShown());
  EXPECT_EQ(f.screen.TextAt(24, 13, 2), "C:");
  EXPECT_EQ(f.screen.RowText(15), std::string(80, ' '));
  EXPECT_EQ(f.screen.RowText(14), std::string(80, ' '));
}

TEST(UiMessageTest, EntryErrorTextsAndTheTimedLine) {
  EntryError error{kEntryModule, kEntryOutOfRange, "Entry must be from 1 to 3"};
  EXPECT_EQ(EntryErrorLineText(error), "ERROR: 21  Entry must be from 1 to 3");
  EXPECT_EQ(EntryErrorMessageText(error), "Error: 1 - Entry must be from 1 to 3");

  testing::UiFixture f;
  f.screen.PutText(1, 1, "title row", MakeAttribute(kWhite, kBlue));
  auto before = f.screen.Save();
  WatchedKeys watched(f.screen);
  UiContext ui{f.screen, watched, f.clock};
  ShowEntryErrorLine(ui, error);
  ASSERT_EQ(watched.shown.size(), 1u);  // presented before the wait
  EXPECT_EQ(TextIn(watched.shown[0], 1, 1, 37), "ERROR: 21  Entry must be from 1 to 3 ");
  EXPECT_EQ(watched.shown[0].cells[0].attribute, MakeAttribute(kBlack, kLightGrey));
  EXPECT_EQ(f.Bells(), 1);
  EXPECT_EQ(f.clock.SleptMs(), 2000);
  EXPECT_EQ(f.screen.Save().cells, before.cells);  // the row is put back afterwards
}

}  // namespace
}  // namespace ostrel
