// Key sources: scripted keys and the console's keys, both ending with
// KeysExhausted instead of waiting for ever.
#include "platform/ui_context.hpp"

#include <gtest/gtest.h>

#include "platform/local_console.hpp"

namespace ostrel {
namespace {

TEST(KeySourceTest, ScriptedKeysTypeControlsAsTheirKeys) {
  ScriptedKeys keys{Key::Alt('d')};
  keys.Type("a\r\x1b\t");
  EXPECT_EQ(keys.Left(), 5u);
  EXPECT_EQ(keys.ReadKey(), Key::Alt('D'));
  EXPECT_EQ(keys.ReadKey(), Key::Char('a'));
  EXPECT_EQ(keys.ReadKey().code, KeyCode::kEnter);
  EXPECT_EQ(keys.ReadKey().code, KeyCode::kEscape);
  EXPECT_EQ(keys.ReadKey().code, KeyCode::kTab);
  EXPECT_THROW((void)keys.ReadKey(), KeysExhausted);
}

TEST(KeySourceTest, ConsoleWithoutKeyboardEndsWhenItsKeysAreUsed) {
  TextScreen screen;
  NullConsole console(screen);
  console.PushKey(Key::Char('y'));
  ConsoleKeys keys(console);
  EXPECT_EQ(keys.ReadKey(), Key::Char('y'));
  EXPECT_THROW((void)keys.ReadKey(), KeysExhausted);
}

}  // namespace
}  // namespace ostrel
