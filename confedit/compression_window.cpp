// The compression window.
#include "confedit/compression_window.hpp"

#include "confedit/config_bindings.hpp"
#include "confedit/help_bar.hpp"
#include "platform/ui_entry_screen.hpp"
#include "platform/ui_message.hpp"

namespace ostrel {

namespace {

// One of the five fields that each method repeats. It holds the prompt, where the text lies inside
// the method's PackerDef entry, the picture character and width, and the help line.
struct MethodRow {
  const char* prompt;
  std::size_t offset;  // in the method's entry
  char picture;
  int width;
  const char* help;
};

// Rows r .. r + 4 of each method, fields at column 28.
constexpr MethodRow kMethodRows[] = {
    {"          Compression Name", PackerDef::kName, 'X', 30, "Compression Method Name"},
    {"       Compression Program", PackerDef::kPackProgram, '!', 12,
     "Compression program name WITH extension, e.g. PKZIP.EXE"},
    {"     Decompression Program", PackerDef::kUnpackProgram, '!', 12,
     "Decompression program name WITH extension, e.g. PKUNZIP.EXE"},
    {"  Compress Command Options", PackerDef::kPackOptions, 'X', 40, "Compress Command Options"},
    {"Decompress Command Options", PackerDef::kUnpackOptions, 'X', 40,
     "Decompress Command Options"},
};
constexpr int kFieldsPerMethod = 5;

// Methods are numbered from 1, so method 1 starts at kPackers itself and method 3 starts at
// kPackers + 2 * PackerDef::kSize.
std::size_t EntryOffset(int method) {
  return DoorConfig::kPackers + static_cast<std::size_t>(method - 1) * PackerDef::kSize;
}

// Positions 1 and 2 of each method's five fields are the two program names. For example, field 7
// gives 7 % 5 = 2, which is method 2's decompression program.
bool IsProgramField(int field) {
  const int within = field % kFieldsPerMethod;
  return within == 1 || within == 2;
}

}  // namespace

void RunCompressionWindow(EditorContext& editor) {
  DoorConfig& config = editor.config;
  HelpBar help(editor.ui, Rect{6, 2, 75, 2}, 70);
  auto post_edit = [&](EntryScreen& s, int field) {
    help.Hide();
    s.RedrawField(field);
    if (s.LastCommand() == EntryCommand::kUseDefaults) {
      // F1 replaces all three methods with their defaults at once, not only the method being
      // edited. The cursor then goes back to field 0.
      for (int m = 1; m <= kPackerCount; ++m) config.SetPacker(m, DoorConfig::DefaultPacker(m));
      s.ClearLastCommand();
      s.GoToField(0);
      s.Redraw();
      // The check below still looks at the field that F1 left, now holding
      // its default program.
    }
    // A field left by ESC skips the program check, so an unknown program name stays stored.
    if (!IsProgramField(field) || s.LastCommand() == EntryCommand::kEscape) return;
    // For example, field 12 gives 12 / 5 + 1 = 3, the third method.
    const int method = field / kFieldsPerMethod + 1;
    const PackerDef def = config.Packer(method);
    const std::string name =
        field % kFieldsPerMethod == 1 ? def.PackProgram() : def.UnpackProgram();
    const CheckOutcome outcome = editor.programs.Check(name);
    if (outcome.Passed()) return;
    ShowErrorWindow(editor.ui, outcome.error);  // beeps
    s.ClearLastCommand();
    // The refused name stays in the record as typed, and the cursor returns to its field.
    s.GoToField(field);
  };
  EntryScreen window(
      editor.ui,
      EntryScreenOptions{
          .window = WindowOptions{.inside = Rect{3, 5, 78, 23}},
          .pre_edit = [&help](EntryScreen& s, int field) { help.Show(s.HelpOf(field)); },
          .post_edit = post_edit,
          .on_error = [&editor](EntryScreen&,
                                const EntryError& error) { ShowEntryErrorLine(editor.ui, error); },
          .f1_uses_defaults = true,
      });
  for (int method = 1; method <= kPackerCount; ++method) {
    // Each method takes six rows, five fields and one blank row, so the methods start on rows 1, 7
    // and 13.
    const int r = 1 + (method - 1) * 6;
    for (int i = 0; i < kFieldsPerMethod; ++i) {
      const MethodRow& row = kMethodRows[i];
      // The capacity equals the field width, so the counted string can hold whatever the picture
      // accepts.
      const std::size_t offset = EntryOffset(method) + row.offset;
      const std::size_t capacity = static_cast<std::size_t>(row.width);
      window.AddField(TextField{.row = r + i,
                                .column = 28,
                                .picture = Picture(row.picture, row.width),
                                .value = BindText(config, offset, capacity),
                                .label = {row.prompt, r + i, 1},
                                .help = row.help});
    }
  }
  // Row 18 lies just below the last method's rows, 13 to 17.
  window.AddFixedText(FixedText{
      .row = 18, .column = 12, .text = " ESC=Return to Main Window        F1=Use Defaults "});
  window.Open();
  (void)window.Process();
  window.Close();
}

}  // namespace ostrel
