// The screens window.
#include "confedit/screens_window.hpp"

#include <fmt/format.h>

#include "confedit/config_bindings.hpp"
#include "confedit/help_bar.hpp"
#include "platform/ui_entry_screen.hpp"
#include "platform/ui_message.hpp"

namespace ostrel {

namespace {

using C = DoorConfig;

// Bulletin fields start at field number 3, so bulletin n is field n + 2.
constexpr int kFirstBulletinField = 3;
// Only 30 of the 40 characters of each stored value can be typed.
constexpr int kFieldWidth = 30;

// Maps a field number to its byte offset in the record; bulletin slots lie one after another, each
// kPathCapacity + 1 bytes long. Example: field 5 is bulletin 3, at kBulletins + 2 (kPathCapacity +
// 1).
std::size_t FieldOffset(int field) {
  switch (field) {
    case 0: return C::kWelcomeScreen;
    case 1: return C::kNewsScreen;
    case 2: return C::kGoodbyeScreen;
    default:
      return C::kBulletins +
             static_cast<std::size_t>(field - kFirstBulletinField) * (C::kPathCapacity + 1);
  }
}

}  // namespace

void RunScreensWindow(EditorContext& editor) {
  DoorConfig& config = editor.config;
  HelpBar help(editor.ui, Rect{6, 2, 75, 2}, 70);
  // Reads the stored text back, checks it as a bulletin or screen path, and on failure keeps the
  // cursor on the field; outcome.value is written back whether or not the check passed.
  auto post_edit = [&](EntryScreen& s, int field) {
    help.Hide();
    const std::size_t offset = FieldOffset(field);
    const bool is_bulletin = field >= kFirstBulletinField;
    const bool by_escape = s.LastCommand() == EntryCommand::kEscape;
    const std::string typed = GetCounted(config.span(), offset, C::kPathCapacity);
    const CheckOutcome outcome = CheckScreenPath(typed, is_bulletin, by_escape);
    if (!outcome.Passed()) {
      ShowErrorWindow(editor.ui, outcome.error);  // beeps
      s.ClearLastCommand();
      s.GoToField(field);
    }
    PutCounted(config.span(), offset, C::kPathCapacity, outcome.value);
    s.RedrawField(field);
  };
  EntryScreen window(
      editor.ui,
      EntryScreenOptions{
          .window = WindowOptions{.inside = Rect{2, 5, 79, 22}},
          .pre_edit = [&help](EntryScreen& s, int field) { help.Show(s.HelpOf(field)); },
          .post_edit = post_edit,
          .on_error = [&editor](EntryScreen&,
                                const EntryError& error) { ShowEntryErrorLine(editor.ui, error); },
      });
  const char* const screen_prompts[] = {"Welcome Screen", "   News Screen", "Goodbye Screen"};
  const char* const screen_helps[] = {"Path and Name of Welcome Screen",
                                      "Path and Name of News Screen",
                                      "Path and Name of Goodbye Screen"};
  // The three screen fields go on rows 1 to 3, with their fields at column 17.
  for (int i = 0; i < 3; ++i) {
    window.AddField(TextField{.row = i + 1,
                              .column = 17,
                              .picture = Picture('X', kFieldWidth),
                              .value = BindText(config, FieldOffset(i), C::kPathCapacity),
                              .label = {screen_prompts[i], i + 1, 2},
                              .help = screen_helps[i]});
  }
  for (int n = 1; n <= kBulletinCount; ++n) {
    // Bulletins 1..15 down the left half from row 4, 16..30 down the right.
    const bool left = n <= 15;
    // Examples: n = 1 goes to row 4, column 2; n = 16 goes to row 4, column 40; n = 30 goes to row
    // 18, column 40.
    const int row = left ? n + 3 : n - 12;
    const int column = left ? 2 : 40;
    const int field = n + kFirstBulletinField - 1;
    // " Blt 1" .. "Blt 30": the prompt is right-aligned in six columns.
    const std::string prompt = fmt::format("{:>6}", fmt::format("Blt {}", n));
    // The field starts 7 columns right of its label, after the six-column prompt.
    window.AddField(TextField{.row = row,
                              .column = column + 7,
                              .picture = Picture('X', kFieldWidth),
                              .value = BindText(config, FieldOffset(field), C::kPathCapacity),
                              .label = {prompt, row, column},
                              .help = fmt::format("Path and Name of Bulletin #{}", n)});
  }
  window.Open();
  (void)window.Process();
  window.Close();
}

}  // namespace ostrel
