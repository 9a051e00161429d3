// The configuration editor's main screen: its field table, help lines and
// the checks on leaving a field.
#include "confedit/main_screen.hpp"

#include "confedit/config_bindings.hpp"
#include "formats/product.hpp"

namespace ostrel {

namespace {

using C = DoorConfig;

// One text field of the main screen. It holds the prompt and where the prompt is drawn, where the
// field is drawn, the picture character and width, and the offset and capacity of the counted
// string it edits.
struct TextRow {
  const char* prompt;
  int label_row, label_column, row, column;
  char picture;
  int width;
  std::size_t offset, capacity;
  const char* help;
};

// Fields 0..7, in tab order.
constexpr TextRow kTextRows[] = {
    {"Sysop Name", 5, 3, 5, 14, 'x', 25, C::kSysopName, 25, "Sysop's Name"},
    {"BBS Code", 7, 3, 7, 12, '!', 8, C::kQwkBbsId, 8, "Name for QWK packets"},
    {"Path to CONFIG.RA   ", 9, 3, 9, 24, '!', 40, C::kRaSystemPath, 40,
     "Your RA System Directory"},
    {"Path to EXITINFO.BBS", 10, 3, 10, 24, '!', 40, C::kExitInfoPath, 40,
     "Where to look for EXITINFO.BBS"},
    {"Path to OSUSER.DAT  ", 11, 3, 11, 24, '!', 40, C::kUserFilePath, 40,
     "Where to look for Ostrel's OSUSER.DAT"},
    {"Local Mail Directory", 12, 3, 12, 24, '!', 40, C::kLocalMailPath, 40,
     "Where to look for local .QWK and .REP packets"},
    {"          Work Drive", 13, 3, 13, 24, '!', 2, C::kWorkDrive, 2,
     "Work Drive for Mail Packet Processing"},
    {"Required Conferences", 17, 3, 17, 24, 'X', 40, C::kRequiredConfs, 40,
     "Conference numbers you wish to force into the users' selection"},
};

// One message-limit field. The field is at `column` of `row`, and any prompt is drawn at column 3
// of that same row.
struct LimitRow {
  const char* prompt;  // empty: no prompt (the per-conference column)
  int row, column;
  std::size_t offset;
  const char* help;
};

// Fields 8..17: the five total limits, then the five per-conference limits
// beside them on the same rows. Prompts start at column 3.
constexpr LimitRow kLimitRows[] = {
    {"    Local msg limit", 19, 23, C::kMaxMsgsLocal,
     "Maximum number of messages to include for local logons"},
    {" 300 baud msg limit", 20, 23, C::kMaxMsgs300,
     "Maximum number of messages to include at 300 baud"},
    {"1200 baud msg limit", 21, 23, C::kMaxMsgs1200,
     "Maximum number of messages to include at 1200 baud"},
    {"2400 baud msg limit", 22, 23, C::kMaxMsgs2400,
     "Maximum number of messages to include at 2400 baud"},
    {"9600 baud msg limit", 23, 23, C::kMaxMsgs9600,
     "Maximum number of messages to include at 9600 baud"},
    {"", 19, 29, C::kMaxConfMsgsLocal,
     "Maximum number of messages to include Per Conference for local logons"},
    {"", 20, 29, C::kMaxConfMsgs300,
     "Maximum number of messages to include Per Conference at 300 baud"},
    {"", 21, 29, C::kMaxConfMsgs1200,
     "Maximum number of messages to include Per Conference at 1200 baud"},
    {"", 22, 29, C::kMaxConfMsgs2400,
     "Maximum number of messages to include Per Conference at 2400 baud"},
    {"", 23, 29, C::kMaxConfMsgs9600,
     "Maximum number of messages to include Per Conference at 9600 baud"},
};

// A nested field's prompt and the prompt's position. The field itself carries no value.
struct NestedRow {
  const char* prompt;
  int label_row, label_column;
  const char* help;
};

// Fields 19..22; the fields themselves are at column 65 of the same rows.
constexpr NestedRow kNestedRows[] = {
    {"             Toggles", 20, 44, "Press ENTER to edit toggles"},
    {" Compression Methods", 21, 44, "Press ENTER to select compression method"},
    {"    Define Protocols", 22, 44, "Press ENTER to edit protocols"},
    {"    Define Screens", 23, 46, "Press ENTER to edit screen definitions"},
};

// Fields up to Work Drive lie on rows 5..13 and take help on row 15. The later fields lie on rows
// 17..23 and take help on row 14, so neither help row covers a field.
constexpr Rect kUpperHelp{6, 15, 75, 15};
constexpr Rect kLowerHelp{6, 14, 75, 14};
constexpr int kHelpWidth = 70;

}  // namespace

// The callbacks capture `this`, so a MainScreen must stay at one address for as long as its entry
// screen runs.
MainScreen::MainScreen(EditorContext& editor)
    : editor_(editor),
      screen_(editor.ui,
              EntryScreenOptions{
                  .window = WindowOptions{.inside = kWholeScreen, .framed = false},
                  .pre_edit = [this](EntryScreen&, int field) { PreEdit(field); },
                  .post_edit = [this](EntryScreen& s, int field) { PostEdit(s, field); },
                  .on_error = [this](EntryScreen&,
                                     const EntryError& error) {
                    ShowEntryErrorLine(editor_.ui, error);
                  },
              }),
      upper_help_(editor.ui, kUpperHelp, kHelpWidth),
      lower_help_(editor.ui, kLowerHelp, kHelpWidth) {
  // The order in which AddFields adds fields fixes their numbers, and these must match the
  // MainField values.
  AddFields();
}

void MainScreen::AddFields() {
  DoorConfig& config = editor_.config;
  // The kTextRows entries become fields 0..7, in table order.
  for (const TextRow& r : kTextRows) {
    screen_.AddField(TextField{.row = r.row,
                               .column = r.column,
                               .picture = Picture(r.picture, r.width),
                               .value = BindText(config, r.offset, r.capacity),
                               .label = {r.prompt, r.label_row, r.label_column},
                               .help = r.help});
  }
  // The limit fields become 8..17. The range 0..32000 keeps each value within the 16-bit integer
  // that BindInt16 stores.
  for (const LimitRow& r : kLimitRows) {
    screen_.AddField(IntegerField{.row = r.row,
                                  .column = r.column,
                                  .picture = "99999",
                                  .min = 0,
                                  .max = 32000,
                                  .value = BindInt16(config, r.offset),
                                  .label = {r.prompt, r.row, 3},
                                  .help = r.help});
  }
  // This is field 18. It is added after the limits and before the nested fields so that its number
  // matches kDefaultFileExtField.
  screen_.AddField(
      TextField{.row = 19,
                .column = 65,
                .picture = "!!!",
                .value = BindText(config, C::kDefaultFileExt, 3),
                .label = {"Default File EXT", 19, 48},
                .help = "Your downloadable files extension, e.g. ZIP, LZH, PAK, etc."});
  // These are fields 19..22. Enter on one of them ends Process with kNested, and the caller then
  // runs the matching sub-window.
  for (const NestedRow& r : kNestedRows) {
    screen_.AddField(NestedField{.row = r.label_row,
                                 .column = 65,
                                 .label = {r.prompt, r.label_row, r.label_column},
                                 .help = r.help});
  }
}

void MainScreen::Open() {
  // The entry screen is drawn first. The title box on rows 1..3 and the producer line on row 25
  // are then drawn over it.
  screen_.Open();
  TextScreen& s = editor_.ui.screen;
  const UiColours& colours = editor_.ui.colours;
  s.DrawFrame(Rect{1, 1, 80, 3}, FrameStyle::kDouble, colours.frame);
  s.PutText(3, 2, " ESC=Exit ", colours.title);
  s.PutText(27, 2, " Ostrel Configuration 1.5 ", colours.title);
  const std::string producer = std::string(kProductName) + " " + std::string(kProductVersion);
  s.PutText(1, 25, CentreText(producer, kScreenColumns), colours.fixed_text);
}

void MainScreen::Close() { screen_.Close(); }

// Process loops until it gets a command the caller acts on. After a sub-window the caller calls
// Process again, which resumes from the current field.
MainScreenEnd MainScreen::Process() {
  for (;;) {
    switch (screen_.Process()) {
      case EntryCommand::kNested: return MainScreenEnd::kNested;
      case EntryCommand::kEscape:
      // Both ESC and the done command lead to the exit options dialog.
      case EntryCommand::kDone: return MainScreenEnd::kExitOptions;
      default: break;  // anything else: process the screen again
    }
  }
}

void MainScreen::PreEdit(int field) {
  // A field number of 6 or less (Work Drive or earlier) uses the upper help bar on row 15.
  HelpBar& help = field <= kWorkDriveField ? upper_help_ : lower_help_;
  help.Show(screen_.HelpOf(field));
}

void MainScreen::PostEdit(EntryScreen& screen, int field) {
  HelpBar& help = field <= kWorkDriveField ? upper_help_ : lower_help_;
  // Hiding the help bar puts back what lay under the help row. The field is then redrawn to show
  // its value after editing.
  help.Hide();
  screen.RedrawField(field);

  // ESC matters only to the CONFIG.RA check; the other directory checks and the Work Drive check
  // run either way.
  const bool by_escape = screen.LastCommand() == EntryCommand::kEscape;
  DoorConfig& config = editor_.config;
  CheckOutcome outcome;
  std::size_t offset = 0;
  switch (field) {
    case kRaSystemPathField:
      offset = C::kRaSystemPath;
      // Each check reads the value from the record, where the field's binding has already stored
      // what was typed.
      outcome = CheckRaSystemPath(config.RaSystemPath(), by_escape, editor_.paths);
      break;
    case kExitInfoPathField:
      offset = C::kExitInfoPath;
      outcome = CheckDirectoryPath(config.ExitInfoPath());
      break;
    case kUserFilePathField:
      offset = C::kUserFilePath;
      outcome = CheckDirectoryPath(config.UserFilePath());
      break;
    case kLocalMailPathField:
      offset = C::kLocalMailPath;
      outcome = CheckDirectoryPath(config.LocalMailPath());
      break;
    case kWorkDriveField:
      // Work Drive is written back through SetWorkDrive here, so its offset stays 0 and the
      // counted-string write below is skipped.
      outcome = CheckWorkDrive(config.WorkDrive(), editor_.paths);
      config.SetWorkDrive(outcome.value);
      screen.RedrawField(field);
      break;
    default: return;  // no other field is checked
  }
  // An offset of 0 marks the Work Drive case. Each of the four path fields writes its mended value
  // back with the 40-character path capacity, even when the value was refused.
  if (offset != 0) {
    PutCounted(config.span(), offset, C::kPathCapacity, outcome.value);
    screen.RedrawField(field);
  }
  if (outcome.Passed()) return;
  ShowErrorWindow(editor_.ui, outcome.error);  // beeps
  // Clearing the command that left the field and then going back to that field keeps the cursor on
  // a refused value. The refused value itself stays stored.
  screen.ClearLastCommand();
  screen.GoToField(field);
}

}  // namespace ostrel
