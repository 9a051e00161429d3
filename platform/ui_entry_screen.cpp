// Entry screens: fields bound to a record, edited one at a time, with the
// hooks and commands the editors steer them by.
#include "platform/ui_entry_screen.hpp"

#include <algorithm>

#include "platform/ui_field.hpp"

namespace ostrel {
namespace {

// ASCII control codes of ^D, ^K and ^Q as they arrive as typed characters.
constexpr std::uint8_t kCtrlD = 4;
constexpr std::uint8_t kCtrlK = 11;
constexpr std::uint8_t kCtrlQ = 17;

// Commands that end processing; the others only move between fields.
bool EndsProcessing(EntryCommand command) {
  switch (command) {
    case EntryCommand::kEscape:
    case EntryCommand::kDone:
    case EntryCommand::kNested:
    case EntryCommand::kPageUp:
    case EntryCommand::kPageDown:
    case EntryCommand::kUser:
      return true;
    default:
      return false;
  }
}

}  // namespace

EntryScreen::EntryScreen(UiContext& ui, EntryScreenOptions options)
    : ui_(ui), options_(std::move(options)), window_(ui, options_.window) {}

EntryScreen::~EntryScreen() = default;

// The number is the field's index in fields_. On an open screen the field is loaded from its
// binding and drawn at once.
int EntryScreen::Add(std::unique_ptr<EntryField> field) {
  fields_.push_back(std::move(field));
  int number = static_cast<int>(fields_.size()) - 1;
  if (IsOpen()) RedrawField(number);
  return number;
}

int EntryScreen::AddField(TextField f) { return Add(std::make_unique<EntryField>(std::move(f))); }
int EntryScreen::AddField(IntegerField f) { return Add(std::make_unique<EntryField>(std::move(f))); }
int EntryScreen::AddField(YesNoField f) { return Add(std::make_unique<EntryField>(std::move(f))); }
int EntryScreen::AddField(CharField f) { return Add(std::make_unique<EntryField>(std::move(f))); }
int EntryScreen::AddField(DateField f) { return Add(std::make_unique<EntryField>(std::move(f))); }
int EntryScreen::AddField(NestedField f) { return Add(std::make_unique<EntryField>(std::move(f))); }
int EntryScreen::AddField(ToggleField f) { return Add(std::make_unique<EntryField>(std::move(f))); }

void EntryScreen::AddFixedText(FixedText text) { texts_.push_back(std::move(text)); }

// A screen's own colours replace the context's as a whole.
const UiColours& EntryScreen::Colours() const {
  return options_.colours ? *options_.colours : ui_.colours;
}

// Calling Open on an open screen only redraws prompts, fixed texts and fields from the record.
void EntryScreen::Open() {
  if (!IsOpen()) {
    window_.Open();
  }
  DrawLabelsAndTexts();
  Redraw();
}

void EntryScreen::Close() { window_.Close(); }

bool EntryScreen::IsOpen() const { return window_.IsOpen(); }

void EntryScreen::DrawLabelsAndTexts() {
  for (const auto& field : fields_) {
    const FieldLabel& label = field->label();
    if (!label.text.empty()) window_.PutText(label.row, label.column, label.text, Colours().prompt);
  }
  for (const FixedText& text : texts_) {
    window_.PutText(text.row, text.column, text.text, text.colour.value_or(Colours().fixed_text));
  }
}

// Does nothing on a closed screen or a bad number. The active field is drawn in field_active, and
// the cursor goes to the field's cursor column, converted from window to screen coordinates.
void EntryScreen::DrawField(int number, bool active) {
  if (!IsOpen() || number < 0 || number >= FieldCount()) return;
  const EntryField& field = *fields_[static_cast<std::size_t>(number)];
  window_.PutText(field.row(), field.column(), field.Shown(),
                  active ? Colours().field_active : Colours().field);
  if (active) {
    Position at = window_.ToScreen(field.row(), field.column() + field.CursorColumn());
    ui_.screen.MoveCursor(at.column, at.row);
  }
}

void EntryScreen::Redraw() {
  for (int i = 0; i < FieldCount(); ++i) RedrawField(i);
}

// Load also resets the field's cursor and its changed mark, so a pending unstored edit is dropped.
void EntryScreen::RedrawField(int number) {
  if (number < 0 || number >= FieldCount()) return;
  EntryField& field = *fields_[static_cast<std::size_t>(number)];
  // The field being edited shows its buffer; a hook that changed the record
  // under it reloads it.
  field.Load();
  // Only the current field during Process is drawn active.
  DrawField(number, processing_ && number == current_);
}

void EntryScreen::GoToField(int field) {
  if (field < 0 || field >= FieldCount()) return;
  if (processing_) {
    // During processing the move waits until the field is left, so the field being edited keeps
    // the cursor.
    pending_field_ = field;
  } else {
    current_ = field;
  }
}

int EntryScreen::FieldCount() const { return static_cast<int>(fields_.size()); }

const std::string& EntryScreen::HelpOf(int field) const {
  // A static empty string, so the returned reference stays valid for any bad number.
  static const std::string kNoHelp;
  if (field < 0 || field >= FieldCount()) return kNoHelp;
  return fields_[static_cast<std::size_t>(field)]->help();
}

// User keys are checked first, so a key in user_keys overrides any built-in meaning, even a key
// after ^K.
EntryCommand EntryScreen::CommandOf(Key key, bool& k_prefix) const {
  if (std::find(options_.user_keys.begin(), options_.user_keys.end(), key) !=
      options_.user_keys.end()) {
    k_prefix = false;
    return EntryCommand::kUser;
  }
  // After ^K, any key other than D or Q gives kNone. EditCurrent then beeps and does not type it,
  // because it remembers the prefix.
  if (k_prefix) {
    // ^K then D or Q (with or without Ctrl): the WordStar "done" keys.
    k_prefix = false;
    if (key.IsChar()) {
      std::uint8_t c = key.value;
      if (c == kCtrlD || c == kCtrlQ || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
        return EntryCommand::kDone;
      }
    }
    return EntryCommand::kNone;
  }
  // Only reached from EditCurrent while processing, so current_ is a valid index.
  const EntryField& field = *fields_[static_cast<std::size_t>(current_)];
  switch (key.code) {
    case KeyCode::kEscape:
      return EntryCommand::kEscape;
    case KeyCode::kCtrlEnter:
      return EntryCommand::kDone;
    case KeyCode::kEnter:
      return field.kind() == EntryField::Kind::kNested ? EntryCommand::kNested
                                                       : EntryCommand::kNextField;
    case KeyCode::kTab:
    case KeyCode::kDown:
      return EntryCommand::kNextField;
    case KeyCode::kShiftTab:
    case KeyCode::kUp:
      return EntryCommand::kPreviousField;
    case KeyCode::kPageUp:
      // Without page_keys_end, PgUp and PgDn only move to the first or last field.
      return options_.page_keys_end ? EntryCommand::kPageUp : EntryCommand::kFirstField;
    case KeyCode::kPageDown:
      return options_.page_keys_end ? EntryCommand::kPageDown : EntryCommand::kLastField;
    case KeyCode::kF1:
      return options_.f1_uses_defaults ? EntryCommand::kUseDefaults : EntryCommand::kNone;
    default:
      return EntryCommand::kNone;
  }
}

void EntryScreen::EditCurrent() {
  EntryField& field = *fields_[static_cast<std::size_t>(current_)];
  // first is set again each time the field is entered, including after a refused value. So with
  // clear_on_first_char the next typed character again replaces the whole value.
  bool first = true;
  bool k_prefix = false;
  for (;;) {
    DrawField(current_, true);
    Key key = ui_.ReadKey();
    last_key_ = key;
    // A ^K that is also a user key is not a prefix; CommandOf turns it into kUser.
    if (!k_prefix && key.IsChar() && key.value == kCtrlK &&
        std::find(options_.user_keys.begin(), options_.user_keys.end(), key) ==
            options_.user_keys.end()) {
      k_prefix = true;
      continue;
    }
    // CommandOf clears k_prefix, so its value is kept here to stop the key after ^K from editing
    // the field.
    bool was_prefixed = k_prefix;
    EntryCommand command = CommandOf(key, k_prefix);
    if (command != EntryCommand::kNone) {
      last_command_ = command;
      return;
    }
    bool taken = false;
    if (!was_prefixed) {
      if (key.IsChar()) {
        taken = field.Type(key.value, first, options_.clear_on_first_char);
      } else {
        taken = field.Edit(key.code);
      }
    }
    // A key the field takes ends the first-key clearing; a refused key keeps it.
    if (taken) {
      first = false;  // a refused key does not spend the first-key clearing
    } else {
      ui_.Beep();
    }
  }
}

// A GoToField from a hook takes precedence over the command. Process only gets here with at least
// one field, so count is never 0. With 4 fields, kNextField from field 3 gives (3+1)%4 = 0.
void EntryScreen::MoveAfterLeaving() {
  int count = FieldCount();
  if (pending_field_) {
    current_ = *pending_field_;
    pending_field_.reset();
    return;
  }
  switch (last_command_) {
    case EntryCommand::kNextField:
      current_ = (current_ + 1) % count;
      break;
    case EntryCommand::kPreviousField:
      current_ = (current_ + count - 1) % count;
      break;
    case EntryCommand::kFirstField:
      current_ = 0;
      break;
    case EntryCommand::kLastField:
      current_ = count - 1;
      break;
    default:
      break;  // cleared, or F1 not acted on: stay on the field
  }
}

EntryCommand EntryScreen::Process() {
  Open();
  // With no fields, only Esc or Ctrl-Enter can end processing. Every other key beeps, including
  // user keys and ^K^D.
  if (fields_.empty()) {
    // Nothing to edit: wait for a key that ends processing.
    for (;;) {
      Key key = ui_.ReadKey();
      last_key_ = key;
      if (key.code == KeyCode::kEscape) return last_command_ = EntryCommand::kEscape;
      if (key.code == KeyCode::kCtrlEnter) return last_command_ = EntryCommand::kDone;
      ui_.Beep();
    }
  }
  // Keeps a current_ left over from fewer fields or a bad GoToField within range.
  current_ = std::clamp(current_, 0, FieldCount() - 1);
  processing_ = true;
  // Clears processing_ on every way out of the loop, including a KeysExhausted thrown by the key
  // source. Later GoToField calls then act at once.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{processing_};

  for (;;) {
    // Each field begins with no pending move and no command, so a hook sees only what happened in
    // this field.
    pending_field_.reset();
    last_command_ = EntryCommand::kNone;
    if (options_.pre_edit) options_.pre_edit(*this, current_);
    if (pending_field_) {  // the hook sent the cursor elsewhere
      // The pre-edit hook runs again for the field it chose, before any editing.
      current_ = *pending_field_;
      continue;
    }
    Redraw();  // the hook may have changed the record
    EntryField& field = *fields_[static_cast<std::size_t>(current_)];
    for (;;) {
      EditCurrent();
      // Store reports an error only for a changed value it cannot take; the field is edited again
      // until Store succeeds or the key was Esc.
      std::optional<EntryError> error = field.Store();
      if (!error) break;
      if (last_command_ == EntryCommand::kEscape) {
        // Reloading also clears the changed mark, so the Store below is skipped.
        field.Load();  // ESC drops a value the field cannot take
        break;
      }
      if (options_.on_error) {
        // The hook gets the screen and the error.
        options_.on_error(*this, *error);
      } else {
        ui_.Beep();
      }
    }
    // Shows the stored value in its loaded form. For example, an integer typed as "007" is stored
    // as 7 and shown as "7".
    field.Load();  // show what the record now holds
    DrawField(current_, false);
    // The hook may clear the command with ClearLastCommand or choose another field with GoToField.
    // Both take effect below.
    if (options_.post_edit) options_.post_edit(*this, current_);
    if (EndsProcessing(last_command_)) {
      // A GoToField from a hook on an ending command only sets the field that the next Process
      // resumes at.
      if (pending_field_) current_ = *pending_field_;
      pending_field_.reset();
      return last_command_;
    }
    MoveAfterLeaving();
  }
}

}  // namespace ostrel
