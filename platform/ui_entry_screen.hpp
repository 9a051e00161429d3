// An entry screen: a window of prompts and typed fields bound to a record
// held in memory, edited one field at a time.
//
// Fields are numbered from 0 in the order they are added; that number is the
// "field number" the hooks are told, CurrentField gives and GoToField takes.
// Each field reads its value through its binding when it is drawn or entered
// and stores it through the binding when it is left (by any key), so the
// record always holds what the screen shows once a field is left. A value the
// field cannot take (a number or date outside its range, a character outside
// its range, a date that does not exist) is not stored: leaving by a key other
// than ESC reports an EntryError and keeps the cursor in the field; leaving by
// ESC drops the typed value and the field keeps what the record holds.
//
// Processing (Process) runs until a command that ends it:
//   per field:   pre_edit(field) -> keys -> the value is stored -> post_edit(field)
// then, by LastCommand() after post_edit:
//   kNextField / kPreviousField / kFirstField / kLastField: move and go on;
//   kNone (the hook cleared it): stay on the field, or go where GoToField said;
//   kEscape, kDone, kNested, kPageUp, kPageDown, kUser: Process returns it.
//   The screen stays open and keeps its current field, so calling Process
//   again resumes at the same field.
// kUseDefaults (F1, when enabled) ends the field only, never processing: the
// post-edit hook acts on it and clears it; when it does not, the cursor stays
// on the field.
// A hook that calls GoToField(n) sends the cursor to field n after it, whatever
// the command, unless the command ends processing.
//
// Editing keys:
//   Left/Right, Home/End     move inside the field
//   Backspace, Del           delete before / at the cursor
//   Ins                      insert or overwrite (insert at first)
//   Tab, Enter, Down         next field (after the last: the first)
//   Shift-Tab, Up            previous field (before the first: the last)
//   PgUp/PgDn                first / last field; with page_keys_end they end
//                            processing with kPageUp / kPageDown
//   Esc                      kEscape
//   Ctrl-Enter, ^K^D, ^K^Q   kDone
//   Enter on a nested field  kNested
//   F1                       kUseDefaults when f1_uses_defaults
//   a key in user_keys       kUser (LastKey tells which; Alt-D for deletion)
// The first character typed in a field that was just entered replaces its
// whole value (clear_on_first_char), as a sysop retyping a value expects.
// A refused key beeps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/day_number.hpp"
#include "platform/key.hpp"
#include "platform/ui_context.hpp"
#include "platform/ui_window.hpp"

namespace ostrel {

enum class EntryCommand : std::uint8_t {
  kNone,
  kNextField,
  kPreviousField,
  kFirstField,
  kLastField,
  kEscape,
  kDone,
  kNested,
  kUseDefaults,
  kPageUp,
  kPageDown,
  kUser,
};

// An entry error: the entry screen's own numbers and message. The module
// number is always kEntryModule.
struct EntryError {
  int module = 0;
  int number = 0;
  std::string message;
};
inline constexpr int kEntryModule = 2;
inline constexpr int kEntryOutOfRange = 1;  // "Entry must be from <lo> to <hi>"
inline constexpr int kEntryBadDate = 2;     // "Invalid date, use mm-dd-yyyy"

// How a field reaches its value in the record.
template <typename T>
struct Binding {
  std::function<T()> get;
  std::function<void(const T&)> set;
};
// A binding to a variable that outlives the screen.
template <typename T>
Binding<T> BindTo(T& variable) {
  return {[&variable] { return variable; }, [&variable](const T& v) { variable = v; }};
}

// A prompt drawn beside a field; none when text is empty. Row and column
// inside the window.
struct FieldLabel {
  std::string text;
  int row = 0;
  int column = 0;
};

// Text with a picture: as many characters as the picture has positions, each
// position taking what its picture character allows (see ui_picture.hpp; a
// text picture is made of "!", "X", "x" and "9" only). A longer stored value
// is shown cut and is cut in the record only when the field is edited.
struct TextField {
  int row = 0;
  int column = 0;
  std::string picture;
  Binding<std::string> value;
  FieldLabel label{};
  std::string help{};
};

// A 16-bit integer typed in digits (picture of "9"s, e.g. "99999") and kept
// within min..max.
struct IntegerField {
  int row = 0;
  int column = 0;
  std::string picture = "99999";
  int min = 0;
  int max = 32000;
  Binding<int> value;
  FieldLabel label{};
  std::string help{};
};

// A flag shown as "Y" or "N"; Y and N (either case) set it.
struct YesNoField {
  int row = 0;
  int column = 0;
  Binding<bool> value;
  FieldLabel label{};
  std::string help{};
};

// One character through a one-character picture, kept within min..max.
struct CharField {
  int row = 0;
  int column = 0;
  char picture = '!';
  std::uint8_t min = 0;
  std::uint8_t max = 255;
  Binding<std::uint8_t> value;
  FieldLabel label{};
  std::string help{};
};

// A date typed as "mm-dd-yyyy", stored as a day number (day_number.hpp)
// within min..max. A day number that is not a valid date shows as blanks.
struct DateField {
  int row = 0;
  int column = 0;
  std::string picture = "mm-dd-yyyy";
  std::int32_t min = 0;
  std::int32_t max = kLastDay;
  Binding<std::int32_t> value;
  FieldLabel label{};
  std::string help{};
};

// A field without a value: Enter on it ends processing with kNested.
// `text` is shown in the field (may be empty).
struct NestedField {
  int row = 0;
  int column = 0;
  std::string text{};
  FieldLabel label{};
  std::string help{};
};

// A two-state mark: shows `on` or `off`; Space and "+" step it forward, "-"
// steps it back (with two states each of them flips it).
struct ToggleField {
  int row = 0;
  int column = 0;
  Binding<bool> value;
  std::uint8_t on = 254;  // a small square
  std::uint8_t off = '-';
  FieldLabel label{};
  std::string help{};
};

// A text drawn into the window at a row and column.
struct FixedText {
  int row = 0;
  int column = 0;
  std::string text;
  std::optional<std::uint8_t> colour{};  // the context's fixed_text when nullopt
};

class EntryScreen;
class EntryField;
using FieldHook = std::function<void(EntryScreen& screen, int field)>;

struct EntryScreenOptions {
  WindowOptions window;
  FieldHook pre_edit{};
  FieldHook post_edit{};
  // Called when a value is refused; after it the cursor stays in the field.
  // Without one the screen only beeps.
  std::function<void(EntryScreen& screen, const EntryError& error)> on_error{};
  bool f1_uses_defaults = false;
  bool page_keys_end = false;
  std::vector<Key> user_keys{};
  bool clear_on_first_char = true;
  // Colours of this screen; the context's when nullopt.
  std::optional<UiColours> colours{};
};

class EntryScreen {
 public:
  EntryScreen(UiContext& ui, EntryScreenOptions options);
  ~EntryScreen();
  EntryScreen(const EntryScreen&) = delete;
  EntryScreen& operator=(const EntryScreen&) = delete;

  // Each returns the new field's number.
  int AddField(TextField field);
  int AddField(IntegerField field);
  int AddField(YesNoField field);
  int AddField(CharField field);
  int AddField(DateField field);
  int AddField(NestedField field);
  int AddField(ToggleField field);
  void AddFixedText(FixedText text);

  // Opens the window (when not open) and draws everything from the record.
  void Open();
  // Removes the window, putting back what was under it.
  void Close();
  [[nodiscard]] bool IsOpen() const;

  // Processes the screen from the current field until a command ends it (see
  // the file comment); returns that command. Throws KeysExhausted from the
  // key source.
  EntryCommand Process();

  [[nodiscard]] EntryCommand LastCommand() const { return last_command_; }
  void ClearLastCommand() { last_command_ = EntryCommand::kNone; }
  // The key that gave the last command.
  [[nodiscard]] Key LastKey() const { return last_key_; }
  [[nodiscard]] int CurrentField() const { return current_; }
  // Makes field n the current one: at once when not processing, after the
  // post-edit hook when called from a hook. Out of range: ignored.
  void GoToField(int field);
  [[nodiscard]] int FieldCount() const;
  [[nodiscard]] const std::string& HelpOf(int field) const;

  // Draws every field again from the record (after a hook changed it).
  void Redraw();
  void RedrawField(int field);

  [[nodiscard]] UiContext& Ui() { return ui_; }
  [[nodiscard]] UiWindow& Window() { return window_; }

 private:
  int Add(std::unique_ptr<EntryField> field);
  [[nodiscard]] const UiColours& Colours() const;
  void DrawLabelsAndTexts();
  void DrawField(int field, bool active);
  // Edits the current field until a key leaves it; sets last_command_.
  void EditCurrent();
  // The command a key gives, kNone for a key that edits the field.
  [[nodiscard]] EntryCommand CommandOf(Key key, bool& k_prefix) const;
  void MoveAfterLeaving();

  UiContext& ui_;
  EntryScreenOptions options_;
  UiWindow window_;
  std::vector<std::unique_ptr<EntryField>> fields_;
  std::vector<FixedText> texts_;
  int current_ = 0;
  std::optional<int> pending_field_;
  EntryCommand last_command_ = EntryCommand::kNone;
  Key last_key_{};
  bool processing_ = false;
};

}  // namespace ostrel
