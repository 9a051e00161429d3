// The protocol selector and the built-in and external protocol windows.
#include "confedit/protocol_windows.hpp"

#include "confedit/config_bindings.hpp"
#include "confedit/help_bar.hpp"
#include "platform/ui_entry_screen.hpp"
#include "platform/ui_message.hpp"

namespace ostrel {

namespace {

using C = DoorConfig;

// Help line shared by the selector and the external protocol window: screen row 2, columns 6 to
// 75.
constexpr Rect kHelpRow{6, 2, 75, 2};

// One of the four text fields every external protocol has; offset is counted from the start of
// that protocol's entry, and width serves both as the picture length and as the bound text's
// capacity.
struct ProtocolRow {
  const char* prompt;
  std::size_t offset;  // in the protocol's entry
  char picture;
  int width;
  const char* help;
};

// Rows r .. r + 3 of each protocol, fields at column 25.
constexpr ProtocolRow kProtocolRows[] = {
    {"          Protocol Name", ProtocolDef::kName, 'X', 40, "Protocol Name"},
    {"           Program Name", ProtocolDef::kProgram, '!', 12,
     "The program name WITH extension, e.g. DSZ.COM"},
    {"    Send Command String", ProtocolDef::kSendCmd, 'X', 50,
     "Send Command String (#P=port, #B=Baud, #F=File)"},
    {" Receive Command String", ProtocolDef::kReceiveCmd, 'X', 50,
     "Receive Command String (#P=port, #B=Baud, #F=File)"},
};
// Must equal the number of rows in kProtocolRows, because field numbers are split by it: field 9
// is protocol 9 / 4 + 1 = 3, and 9 % 4 = 1 makes it that protocol's program field.
constexpr int kFieldsPerProtocol = 4;

struct BuiltInRow {
  const char* prompt;
  std::size_t offset;
};

// The six built-in protocol switches; each is shown as a yes/no field whose position follows its
// place in this table.
constexpr BuiltInRow kBuiltInRows[] = {
    {"Enable Xmodem?", C::kEnableXmodem},       {"Enable Ymodem?", C::kEnableYmodem},
    {"Enable Zmodem?", C::kEnableZmodem},       {"Enable Xmodem-1K?", C::kEnableXmodem1K},
    {"Enable Ymodem-G?", C::kEnableYmodemG},    {"Enable Xmodem-1K-G?", C::kEnableXmodem1KG},
};

// The error hook used by all three windows in this file, so entry errors look the same everywhere.
void ShowEntryError(EditorContext& editor, const EntryError& error) {
  ShowEntryErrorLine(editor.ui, error);
}

}  // namespace

// The selector stays open while a sub-window runs, and Process is called on it again afterwards;
// only ESC or the done command leave the loop, and any command other than nested is ignored.
void RunProtocolSelector(EditorContext& editor) {
  HelpBar help(editor.ui, kHelpRow, 70);
  EntryScreen selector(
      editor.ui,
      EntryScreenOptions{
          .window = WindowOptions{.inside = Rect{5, 6, 33, 8}},
          .pre_edit = [&help](EntryScreen& s, int field) { help.Show(s.HelpOf(field)); },
          .post_edit = [&help](EntryScreen&, int) { help.Hide(); },
          .on_error = [&editor](EntryScreen&, const EntryError& e) { ShowEntryError(editor, e); },
      });
  selector.AddField(NestedField{.row = 1,
                                .column = 21,
                                .label = {"Internal Protocols", 1, 2},
                                .help = "Press ENTER to configure Internal Protocols"});
  selector.AddField(NestedField{.row = 2,
                                .column = 21,
                                .label = {"External Protocols", 2, 2},
                                .help = "Press ENTER to configure External Protocols"});
  selector.AddFixedText(FixedText{.row = 3, .column = 2, .text = " ESC=Return to Main Window "});
  selector.Open();
  for (;;) {
    const EntryCommand end = selector.Process();
    if (end == EntryCommand::kEscape || end == EntryCommand::kDone) break;
    if (end != EntryCommand::kNested) continue;
    // Field 0 is "Internal Protocols", the first field added; every other field number means
    // "External Protocols".
    if (selector.CurrentField() == 0) {
      RunBuiltInProtocolWindow(editor);
    } else {
      RunExternalProtocolWindow(editor);
    }
  }
  selector.Close();
}

// Processed once; the fields are bound to editor.config through BindFlag, so nothing is copied
// back after Process returns.
void RunBuiltInProtocolWindow(EditorContext& editor) {
  EntryScreen window(
      editor.ui,
      EntryScreenOptions{
          .window = WindowOptions{.inside = Rect{37, 6, 64, 11}},
          .on_error = [&editor](EntryScreen&, const EntryError& e) { ShowEntryError(editor, e); },
      });
  // Switch k of the table goes on row k, with its field at column 27 and its label at column 2.
  int row = 1;
  for (const BuiltInRow& r : kBuiltInRows) {
    window.AddField(YesNoField{.row = row,
                               .column = 27,
                               .value = BindFlag(editor.config, r.offset),
                               .label = {r.prompt, row, 2}});
    ++row;
  }
  window.Open();
  (void)window.Process();
  window.Close();
}

void RunExternalProtocolWindow(EditorContext& editor) {
  DoorConfig& config = editor.config;
  HelpBar help(editor.ui, kHelpRow, 70);
  // Runs after every field is left; it handles F1 first and then the program-name check, so after
  // F1 the check sees the default program.
  auto post_edit = [&](EntryScreen& s, int field) {
    if (s.LastCommand() == EntryCommand::kUseDefaults) {
      for (int p = 1; p <= kExtProtocolCount; ++p) {
        config.SetExtProtocol(p, DoorConfig::DefaultProtocol(p));
      }
      s.ClearLastCommand();
      s.GoToField(0);
      s.Redraw();
      // The check below still looks at the field that F1 left, now holding
      // its default program.
    }
    // Only the Program field of a protocol is checked, and never when ESC ended the edit, so the
    // sysop can always leave the window.
    const bool program_field = field % kFieldsPerProtocol == 1;
    if (program_field && s.LastCommand() != EntryCommand::kEscape) {
      // Field to protocol number: field 5 gives 5 / 4 + 1 = 2.
      const std::string name = config.ExtProtocol(field / kFieldsPerProtocol + 1).Program();
      const CheckOutcome outcome = editor.programs.Check(name);
      // On failure the command is cleared and the cursor is sent back to the same field, so the
      // sysop cannot move past a program name that fails the check.
      if (!outcome.Passed()) {
        ShowErrorWindow(editor.ui, outcome.error);  // beeps
        s.ClearLastCommand();
        s.GoToField(field);
      }
    }
    help.Hide();
    // The field is redrawn on every path, including after F1 or a failed check.
    s.RedrawField(field);
  };
  EntryScreen window(
      editor.ui,
      EntryScreenOptions{
          .window = WindowOptions{.inside = Rect{2, 5, 79, 24}},
          .pre_edit = [&help](EntryScreen& s, int field) { help.Show(s.HelpOf(field)); },
          .post_edit = post_edit,
          .on_error = [&editor](EntryScreen&, const EntryError& e) { ShowEntryError(editor, e); },
          .f1_uses_defaults = true,
      });
  // Each protocol's block starts at row 1 + 5 (k - 1), that is rows 1, 6, 11 and 16, leaving one
  // blank row between blocks; the fixed text sits below them on row 20.
  for (int protocol = 1; protocol <= kExtProtocolCount; ++protocol) {
    const int r = 1 + (protocol - 1) * 5;
    // Byte offset of protocol k's entry: the protocols lie one after another, each
    // ProtocolDef::kSize bytes long.
    const std::size_t entry =
        C::kExtProtocols + static_cast<std::size_t>(protocol - 1) * ProtocolDef::kSize;
    for (int i = 0; i < kFieldsPerProtocol; ++i) {
      const ProtocolRow& row = kProtocolRows[i];
      window.AddField(TextField{.row = r + i,
                                .column = 25,
                                .picture = Picture(row.picture, row.width),
                                .value = BindText(config, entry + row.offset,
                                                  static_cast<std::size_t>(row.width)),
                                .label = {row.prompt, r + i, 1},
                                .help = row.help});
    }
  }
  window.AddFixedText(FixedText{
      .row = 20, .column = 13, .text = " ESC=Return to Main Window     F1=Use Defaults (DSZ) "});
  window.Open();
  (void)window.Process();
  window.Close();
}

}  // namespace ostrel
