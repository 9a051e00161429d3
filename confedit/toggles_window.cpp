// The toggles window, the board pick list and the board toggles window.
#include "confedit/toggles_window.hpp"

#include <string>

#include "confedit/config_bindings.hpp"
#include "confedit/help_bar.hpp"
#include "formats/board.hpp"
#include "formats/config_ra.hpp"
#include "platform/record_file.hpp"
#include "platform/ui_entry_screen.hpp"
#include "platform/ui_message.hpp"
#include "platform/ui_pick_list.hpp"

namespace ostrel {

namespace {

using C = DoorConfig;

// label_column right-aligns each prompt so that it ends at column 23, just before the field:
// "Enable File Downloads" (21 characters) starts at 3, and "Check # of Msgs?" (16 characters)
// starts at 8.
struct FlagRow {
  const char* prompt;
  int label_column;
  std::size_t offset;
  const char* help;
};

// Rows 1..7, fields at column 25.
constexpr FlagRow kFlagRows[] = {
    {"Enable File Downloads", 3, C::kEnableFiles,
     "Allow users to include BBS files in their packets?"},
    {"    Enable Sysop Page", 3, C::kEnablePage, "Allow users to Page the Sysop?"},
    {" Enable List New Msgs", 3, C::kEnableListMsgs, "Allow users to List New Mail?"},
    {"Enable List New Files", 3, C::kEnableListFiles, "Allow users to List New Files?"},
    {"   Enable System Info", 3, C::kEnableSysInfo, "Enable System Information Display?"},
    {"Check # of Msgs?", 8, C::kShowMsgCounts, "Display # of Messages in Conference Select?"},
    {"Put \"Ostrel\" on Tear?", 3, C::kTearLineName, "Place \"Ostrel\" on message tear line?"},
};

// Seven flags take fields 0 to 6 and the subtractor takes field 7, which makes "Board Toggles"
// field 8; adding a row to kFlagRows would move it.
constexpr int kBoardTogglesField = 8;
constexpr Rect kTogglesHelp{6, 11, 75, 11};

// The pre-edit hook of a window whose only work is its help line.
FieldHook ShowHelp(HelpBar& help) {
  // Captures the HelpBar by reference, so the HelpBar must outlive the window that uses this hook.
  return [&help](EntryScreen& s, int field) { help.Show(s.HelpOf(field)); };
}

// The CONFIG.RA record must be readable before the boards can be edited.
bool ConfigRaReadable(const EditorContext& editor, std::string& shown) {
  // The shown name is filled in before anything can fail, so the caller can put it in the error
  // message. Resolving the path, opening the file with the record size and reading one record must
  // all return 0 for the result to be true.
  shown = editor.config.RaSystemPath() + "CONFIG.RA";
  std::string host;
  if (editor.paths.TryResolve(shown, host) != 0) return false;
  RecordFile file;
  if (file.TryOpen(host, ConfigRa::kSize, OpenMode::kRead) != 0) return false;
  ConfigRa record;
  return file.TryRead(record.bytes) == 0;
}

// The pick list's text of board `board`, read from the open MESSAGES.RA
// each time it is drawn; a record that cannot be read shows as unused.
std::string BoardItemText(RecordFile& messages_ra, int board) {
  BoardRecord record;
  // Boards count from 1, so board b is record b - 1; a failed seek or read gives the text of an
  // empty name.
  if (messages_ra.TrySeek(board - 1) != 0 || messages_ra.TryRead(record.bytes) != 0) {
    return PickListText("");
  }
  return PickListText(record.Name());
}

}  // namespace

// Processed once; it ends on the first command that finishes Process.
void RunTogglesWindow(EditorContext& editor) {
  HelpBar help(editor.ui, kTogglesHelp, 70);
  EntryScreen window(
      editor.ui,
      EntryScreenOptions{
          .window = WindowOptions{.inside = Rect{45, 14, 79, 23}},
          .pre_edit = ShowHelp(help),
          .post_edit = [&help](EntryScreen&, int) { help.Hide(); },
          .on_error = [&editor](EntryScreen&,
                                const EntryError& error) { ShowEntryErrorLine(editor.ui, error); },
      });
  int row = 1;
  for (const FlagRow& r : kFlagRows) {
    window.AddField(YesNoField{.row = row,
                               .column = 25,
                               .value = BindFlag(editor.config, r.offset),
                               .label = {r.prompt, row, r.label_column},
                               .help = r.help});
    ++row;
  }
  // The New User Subtractor: five digits, range 0 to 32000, stored as a 16-bit value.
  window.AddField(
      IntegerField{.row = 8,
                   .column = 25,
                   .picture = "99999",
                   .min = 0,
                   .max = 32000,
                   .value = BindInt16(editor.config, C::kNewUserSubtract),
                   .label = {"  New User Subtractor", 8, 3},
                   .help = "High Pointer Subtraction Setting for New Users (0 for none)"});
  window.AddField(NestedField{.row = 9,
                              .column = 25,
                              .label = {"Board Toggles", 9, 11},
                              .help = "Press ENTER to edit Board toggles"});
  window.AddFixedText(FixedText{.row = 10, .column = 5, .text = " ESC=Return to Main Window "});
  window.Open();
  const EntryCommand end = window.Process();
  // The board toggles flow runs only when the nested command ended on field 8; the toggles window
  // stays open behind it until the flow returns.
  if (end == EntryCommand::kNested && window.CurrentField() == kBoardTogglesField) {
    RunBoardToggles(editor);
  }
  window.Close();
}

void RunBoardToggles(EditorContext& editor) {
  std::string config_ra;
  // CONFIG.RA is checked first; if that check fails, MESSAGES.RA is never opened.
  if (!ConfigRaReadable(editor, config_ra)) {
    ShowErrorWindow(editor.ui, "ERROR: Unable to open " + config_ra);
    return;
  }
  RecordFile messages_ra;
  // messages_ra must stay open for the whole life of the pick list, because item_text reads from
  // it every time an item is drawn.
  if (messages_ra.TryOpen(editor.messages_ra.host, BoardRecord::kSize, OpenMode::kRead) != 0) {
    ShowErrorWindow(editor.ui, "ERROR: Unable to open " + editor.messages_ra.shown);
    return;
  }
  PickList list(editor.ui,
                PickListOptions{
                    .window = WindowOptions{.inside = Rect{5, 3, 45, 22},
                                            .header = " Pick Board ",
                                            .footer = " ESC=Exit "},
                    .item_count = kMaxBoards,
                    .item_width = 40,
                    .item_text = [&messages_ra](int board) {
                      return BoardItemText(messages_ra, board);
                    },
                });
  while (std::optional<int> board = list.Process()) RunBoardWindow(editor, *board);
  list.Close();
}

void RunBoardWindow(EditorContext& editor, int board) {
  DoorConfig& config = editor.config;
  // The window edits copies of board b's four values: reloaded from the
  // record before each field and stored back as soon as a field is left.
  bool lo = false, hi = false, strip = false;
  std::string short_name;
  // Reloading before each field means the window always shows the board's current stored values;
  // store writes all four back as soon as any field is left.
  auto load = [&] {
    lo = config.LoBitFilter(board);
    hi = config.HiBitFilter(board);
    strip = config.StripTaglines(board);
    short_name = config.ConfShortName(board);
  };
  auto store = [&] {
    config.SetLoBitFilter(board, lo);
    config.SetHiBitFilter(board, hi);
    config.SetStripTaglines(board, strip);
    config.SetConfShortName(board, short_name);
  };
  // The first load fills the copies before the fields are bound and drawn.
  load();

  HelpBar help(editor.ui, Rect{37, 11, 79, 11}, 42);
  EntryScreen window(
      editor.ui,
      EntryScreenOptions{
          .window = WindowOptions{.inside = Rect{37, 5, 79, 8}},
          .pre_edit =
              [&](EntryScreen& s, int field) {
                load();
                help.Show(s.HelpOf(field));
              },
          .post_edit =
              [&](EntryScreen&, int) {
                store();
                help.Hide();
              },
          .on_error = [&editor](EntryScreen&,
                                const EntryError& error) { ShowEntryErrorLine(editor.ui, error); },
      });
  window.AddField(YesNoField{.row = 1,
                             .column = 27,
                             .value = BindTo(lo),
                             .label = {"Enable Lo Bit Filter?", 1, 5},
                             .help = "Enable \"Low Bit\" Filter?"});
  window.AddField(YesNoField{.row = 2,
                             .column = 27,
                             .value = BindTo(hi),
                             .label = {"Enable Hi Bit Filter?", 2, 5},
                             .help = "Enable \"High Bit\" Filter?"});
  window.AddField(YesNoField{.row = 3,
                             .column = 27,
                             .value = BindTo(strip),
                             .label = {"Enable Tagline Stripper?", 3, 2},
                             .help = "Enable Reader Tagline Removal?"});
  // Short name: up to 10 characters.
  window.AddField(TextField{.row = 4,
                            .column = 27,
                            .picture = Picture('X', 10),
                            .value = BindTo(short_name),
                            .label = {"Short Name", 4, 16},
                            .help = "Conference Name for Reader"});
  window.Open();
  (void)window.Process();
  window.Close();
}

}  // namespace ostrel
