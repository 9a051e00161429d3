// One field of an entry screen: where it is, how it reaches its value in the
// record, and the text being typed into it.
//
// A field is loaded from its binding when it is entered (Load), edited in a
// buffer (Type, Edit), and stored back when it is left (Store). Until Store,
// the record is untouched. Store writes only a field whose buffer was changed,
// so passing through a field never rewrites what the record holds (a stored
// text longer than the picture stays whole until it is retyped).
//
// Buffers by kind:
//   text, integer  the typed characters (no padding), at most the picture's
//                  input count; insert or overwrite
//   date           the whole picture ("mm-dd-yyyy"), blanks for digits not
//                  typed; the cursor steps over the literals; overwrite
//   yes/no, char,  one character
//   toggle
//   nested         none
// This is an internal part of ui_entry_screen; programs use EntryScreen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/key.hpp"
#include "platform/ui_entry_screen.hpp"

namespace ostrel {

class EntryField {
 public:
  enum class Kind { kText, kInteger, kYesNo, kChar, kDate, kNested, kToggle };

  explicit EntryField(TextField f);
  explicit EntryField(IntegerField f);
  explicit EntryField(YesNoField f);
  explicit EntryField(CharField f);
  explicit EntryField(DateField f);
  explicit EntryField(NestedField f);
  explicit EntryField(ToggleField f);

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] int row() const { return row_; }
  [[nodiscard]] int column() const { return column_; }
  [[nodiscard]] const FieldLabel& label() const { return label_; }
  [[nodiscard]] const std::string& help() const { return help_; }
  // Columns the field takes on the screen.
  [[nodiscard]] int width() const;

  // Reads the value from the record into the buffer; the cursor goes to the
  // start and the field counts as unchanged.
  void Load();
  // What the field shows now, `width()` characters.
  [[nodiscard]] std::string Shown() const;
  // The cursor's column counted from the field's first column (0-based).
  [[nodiscard]] int CursorColumn() const;

  // A typed character. `first` is true for the first key since the field was
  // entered. False: the field refuses it.
  bool Type(std::uint8_t typed, bool first, bool clear_on_first_char);
  // An editing key (arrows, Home/End, Backspace, Del, Ins). False: not an
  // editing key for this field, or nothing to do.
  bool Edit(KeyCode code);

  // Stores a changed buffer through the binding. Returns an error, and stores
  // nothing, when the value is outside what the field accepts.
  [[nodiscard]] std::optional<EntryError> Store();
  [[nodiscard]] bool Changed() const { return changed_; }

 private:
  void LoadText(std::string value);
  [[nodiscard]] int InputLimit() const;
  bool TypeText(std::uint8_t typed);
  bool TypeDate(std::uint8_t typed);
  [[nodiscard]] std::vector<int> DatePositions() const;

  Kind kind_;
  int row_ = 0;
  int column_ = 0;
  FieldLabel label_;
  std::string help_;
  std::string picture_;
  std::int64_t min_ = 0;
  std::int64_t max_ = 0;
  Binding<std::string> text_;
  Binding<int> integer_;
  Binding<bool> flag_;
  Binding<std::uint8_t> character_;
  Binding<std::int32_t> day_;
  std::string nested_text_;
  std::uint8_t on_ = 254;
  std::uint8_t off_ = '-';

  std::string buffer_;
  int cursor_ = 0;  // index into the buffer (date: into its input positions)
  bool insert_ = true;
  bool changed_ = false;
};

}  // namespace ostrel
