// Entry fields: loading, typing, showing and storing one field's value.
#include "platform/ui_field.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "platform/ascii_case.hpp"
#include "platform/day_number.hpp"
#include "platform/ui_picture.hpp"

namespace ostrel {
namespace {

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// A date picture's input positions are its letters; the rest are literals.
bool IsDateInput(char c) { return IsAsciiLetter(c); }

// Pads or cuts TextFromDay's result to the picture's length. TypeDate and Edit rely on that to
// index the buffer at the picture's letter positions.
std::string DayText(std::int32_t day, const std::string& picture) {
  std::string text = TextFromDay(day, picture);
  text.resize(picture.size(), ' ');
  return text;
}

// Both bounds come already formatted as text, so integer, character and date fields share one
// message.
EntryError RangeError(const std::string& low, const std::string& high) {
  return {kEntryModule, kEntryOutOfRange, fmt::format("Entry must be from {} to {}", low, high)};
}

}  // namespace

EntryField::EntryField(TextField f)
    : kind_(Kind::kText), row_(f.row), column_(f.column), label_(std::move(f.label)),
      help_(std::move(f.help)), picture_(std::move(f.picture)), text_(std::move(f.value)) {}

EntryField::EntryField(IntegerField f)
    : kind_(Kind::kInteger), row_(f.row), column_(f.column), label_(std::move(f.label)),
      help_(std::move(f.help)), picture_(std::move(f.picture)), min_(f.min), max_(f.max),
      integer_(std::move(f.value)) {}

EntryField::EntryField(YesNoField f)
    : kind_(Kind::kYesNo), row_(f.row), column_(f.column), label_(std::move(f.label)),
      help_(std::move(f.help)), flag_(std::move(f.value)) {}

// The single picture character becomes a one-character picture_, so InputLimit and width both give
// 1.
EntryField::EntryField(CharField f)
    : kind_(Kind::kChar), row_(f.row), column_(f.column), label_(std::move(f.label)),
      help_(std::move(f.help)), picture_(1, f.picture), min_(f.min), max_(f.max),
      character_(std::move(f.value)) {}

EntryField::EntryField(DateField f)
    : kind_(Kind::kDate), row_(f.row), column_(f.column), label_(std::move(f.label)),
      help_(std::move(f.help)), picture_(std::move(f.picture)), min_(f.min), max_(f.max),
      day_(std::move(f.value)) {}

EntryField::EntryField(NestedField f)
    : kind_(Kind::kNested), row_(f.row), column_(f.column), label_(std::move(f.label)),
      help_(std::move(f.help)), nested_text_(std::move(f.text)) {}

EntryField::EntryField(ToggleField f)
    : kind_(Kind::kToggle), row_(f.row), column_(f.column), label_(std::move(f.label)),
      help_(std::move(f.help)), flag_(std::move(f.value)), on_(f.on), off_(f.off) {}

// Text, integer and date fields span their picture, and a nested field spans its text. Yes/no,
// character and toggle fields span one column.
int EntryField::width() const {
  switch (kind_) {
    case Kind::kText:
    case Kind::kInteger:
    case Kind::kDate:
      return static_cast<int>(picture_.size());
    case Kind::kNested:
      return static_cast<int>(nested_text_.size());
    default:
      return 1;
  }
}

// A text field allows as many characters as its picture has input positions. Integer and date
// fields allow the picture's whole length, so "99999" takes up to 5 characters.
int EntryField::InputLimit() const {
  return kind_ == Kind::kText ? PictureInputCount(picture_) : static_cast<int>(picture_.size());
}

void EntryField::LoadText(std::string value) {
  // The record is not cut here; only a later Store after an edit writes the shorter value.
  if (static_cast<int>(value.size()) > InputLimit()) value.resize(static_cast<std::size_t>(InputLimit()));
  buffer_ = std::move(value);
}

// A missing getter loads a default: empty text, 0, "N", the off mark, a blank or an invalid day.
// Clearing changed_ makes a field that was only looked at skip Store.
void EntryField::Load() {
  switch (kind_) {
    case Kind::kText:
      LoadText(text_.get ? text_.get() : std::string());
      break;
    case Kind::kInteger:
      LoadText(std::to_string(integer_.get ? integer_.get() : 0));
      break;
    case Kind::kYesNo:
      buffer_ = (flag_.get && flag_.get()) ? "Y" : "N";
      break;
    case Kind::kToggle:
      buffer_ = std::string(1, static_cast<char>((flag_.get && flag_.get()) ? on_ : off_));
      break;
    case Kind::kChar:
      buffer_ = std::string(1, static_cast<char>(character_.get ? character_.get() : ' '));
      break;
    case Kind::kDate:
      buffer_ = DayText(day_.get ? day_.get() : kInvalidDay, picture_);
      break;
    case Kind::kNested:
      buffer_.clear();
      break;
  }
  cursor_ = 0;
  changed_ = false;
}

std::string EntryField::Shown() const {
  if (kind_ == Kind::kNested) return nested_text_;
  std::string shown = buffer_;
  // Padding with blanks covers the part of the picture not yet typed.
  shown.resize(static_cast<std::size_t>(width()), ' ');
  return shown;
}

// Positions of the picture's letters. For "mm-dd-yyyy" they are 0, 1, 3, 4, 6, 7, 8 and 9.
std::vector<int> EntryField::DatePositions() const {
  std::vector<int> positions;
  for (std::size_t i = 0; i < picture_.size(); ++i) {
    if (IsDateInput(picture_[i])) positions.push_back(static_cast<int>(i));
  }
  return positions;
}

// For a date, cursor_ counts input positions and not columns: with "mm-dd-yyyy", cursor_ 2 is
// column 3. For other kinds it is kept within the field's width.
int EntryField::CursorColumn() const {
  if (kind_ == Kind::kDate) {
    auto positions = DatePositions();
    if (positions.empty()) return 0;
    return positions[static_cast<std::size_t>(std::clamp(cursor_, 0, static_cast<int>(positions.size()) - 1))];
  }
  return std::clamp(cursor_, 0, std::max(width() - 1, 0));
}

bool EntryField::TypeText(std::uint8_t typed) {
  int limit = InputLimit();
  int at = std::clamp(cursor_, 0, static_cast<int>(buffer_.size()));
  // Typing at the end of the buffer always inserts; overwrite mode replaces only characters
  // already there.
  bool inserting = insert_ || at >= static_cast<int>(buffer_.size());
  // Refuses a key past the input limit, and an insert into a full buffer. With "99999" and "123",
  // the cursor at 3 inserts; with "12345", an insert is refused.
  if (at >= limit || (inserting && static_cast<int>(buffer_.size()) >= limit)) return false;
  std::optional<std::uint8_t> stored;
  if (kind_ == Kind::kInteger) {
    // A minus sign is taken only as the first character, and only when the range allows negative
    // numbers. Integer fields check digits themselves rather than through their picture.
    bool minus_allowed = typed == '-' && at == 0 && min_ < 0;
    if (minus_allowed || IsDigit(typed)) stored = typed;
  } else {
    std::optional<std::uint8_t> previous;
    // The character before the cursor is passed to ApplyPicture; it gets nullopt at position 0.
    if (at > 0) previous = static_cast<std::uint8_t>(buffer_[static_cast<std::size_t>(at - 1)]);
    stored = ApplyPicture(picture_[static_cast<std::size_t>(at)], typed, previous);
  }
  if (!stored) return false;
  if (inserting) {
    buffer_.insert(buffer_.begin() + at, static_cast<char>(*stored));
  } else {
    buffer_[static_cast<std::size_t>(at)] = static_cast<char>(*stored);
  }
  cursor_ = at + 1;
  return true;
}

// Digits always overwrite; a date never grows or shrinks.
bool EntryField::TypeDate(std::uint8_t typed) {
  if (!IsDigit(typed)) return false;
  auto positions = DatePositions();
  if (positions.empty()) return false;
  int at = std::clamp(cursor_, 0, static_cast<int>(positions.size()) - 1);
  buffer_[static_cast<std::size_t>(positions[static_cast<std::size_t>(at)])] = static_cast<char>(typed);
  // The cursor stops on the last position, so typing past the end overwrites the year's last
  // digit.
  cursor_ = std::min(at + 1, static_cast<int>(positions.size()) - 1);
  return true;
}

bool EntryField::Type(std::uint8_t typed, bool first, bool clear_on_first_char) {
  bool clears = first && clear_on_first_char &&
                (kind_ == Kind::kText || kind_ == Kind::kInteger || kind_ == Kind::kDate);
  // Snapshot taken before clearing, so a refused first key also undoes the clearing.
  std::string before = buffer_;
  int cursor_before = cursor_;
  if (clears) {
    // A cleared date keeps its picture length, so TypeDate can still index its positions.
    buffer_ = kind_ == Kind::kDate ? DayText(kInvalidDay, picture_) : std::string();
    cursor_ = 0;
  }
  bool taken = false;
  switch (kind_) {
    case Kind::kText:
    case Kind::kInteger:
      taken = TypeText(typed);
      break;
    case Kind::kDate:
      taken = TypeDate(typed);
      break;
    case Kind::kYesNo: {
      auto c = static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(typed)));
      if (c == 'Y' || c == 'N') {
        buffer_ = std::string(1, static_cast<char>(c));
        taken = true;
      }
      break;
    }
    case Kind::kChar:
      if (auto stored = ApplyPicture(picture_[0], typed, std::nullopt)) {
        buffer_ = std::string(1, static_cast<char>(*stored));
        taken = true;
      }
      break;
    case Kind::kToggle:
      // Two states: a step either way flips the mark.
      if (typed == ' ' || typed == '+' || typed == '-') {
        // Relies on Load having set the one-character mark.
        bool on = static_cast<std::uint8_t>(buffer_[0]) == on_;
        buffer_ = std::string(1, static_cast<char>(on ? off_ : on_));
        taken = true;
      }
      break;
    case Kind::kNested:
      break;
  }
  if (!taken) {
    buffer_ = before;  // a refused key leaves the field as it was
    cursor_ = cursor_before;
    return false;
  }
  changed_ = true;
  return true;
}

bool EntryField::Edit(KeyCode code) {
  if (kind_ == Kind::kDate) {
    auto positions = DatePositions();
    int last = static_cast<int>(positions.size()) - 1;
    if (last < 0) return false;
    switch (code) {
      // Date editing moves over input positions only and never shifts characters.
      case KeyCode::kLeft: cursor_ = std::max(cursor_ - 1, 0); return true;
      case KeyCode::kRight: cursor_ = std::min(cursor_ + 1, last); return true;
      case KeyCode::kHome: cursor_ = 0; return true;
      case KeyCode::kEnd: cursor_ = last; return true;
      case KeyCode::kBackspace:
        // Backspace steps back one position and then blanks it, as Delete does at the cursor.
        if (cursor_ == 0) return false;
        --cursor_;
        [[fallthrough]];
      case KeyCode::kDelete:
        buffer_[static_cast<std::size_t>(positions[static_cast<std::size_t>(cursor_)])] = ' ';
        changed_ = true;
        return true;
      default:
        return false;
    }
  }
  // Yes/no, character, toggle and nested fields take no editing keys, so these keys beep.
  if (kind_ != Kind::kText && kind_ != Kind::kInteger) return false;
  int size = static_cast<int>(buffer_.size());
  switch (code) {
    case KeyCode::kLeft:
      cursor_ = std::max(cursor_ - 1, 0);
      return true;
    case KeyCode::kRight:
      // Right stops at the end of the typed text and at the last input position. With limit 5 it
      // stops at 2 for "12" and at 4 for "12345".
      cursor_ = std::min(cursor_ + 1, std::min(size, InputLimit() - 1));
      return true;
    case KeyCode::kHome:
      cursor_ = 0;
      return true;
    case KeyCode::kEnd:
      cursor_ = std::min(size, std::max(InputLimit() - 1, 0));
      return true;
    case KeyCode::kInsert:
      insert_ = !insert_;
      return true;
    case KeyCode::kBackspace:
      // Refused at the start, and when the cursor is past the end of the buffer.
      if (cursor_ == 0 || cursor_ > size) return false;
      buffer_.erase(static_cast<std::size_t>(cursor_ - 1), 1);
      --cursor_;
      changed_ = true;
      return true;
    case KeyCode::kDelete:
      if (cursor_ >= size) return false;
      buffer_.erase(static_cast<std::size_t>(cursor_), 1);
      changed_ = true;
      return true;
    default:
      return false;
  }
}

std::optional<EntryError> EntryField::Store() {
  // A value that was not edited is never checked, so an out-of-range value already in the record
  // is kept without an error.
  if (!changed_) return std::nullopt;
  switch (kind_) {
    case Kind::kText:
      if (text_.set) text_.set(buffer_);
      break;
    case Kind::kInteger: {
      long long value = 0;
      std::string digits = buffer_;
      // An empty entry or a lone "-" counts as 0 and is still range-checked; with min 1 it gives
      // an error.
      bool empty = digits.empty() || digits == "-";
      if (!empty) {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Text that does not parse as a whole number, or overflows, is given max_+1, so it always
        // fails the range check below. For example, "40000" with max 32000 gives "Entry must be
        // from 0 to 32000".
        if (ec != std::errc() || end != digits.data() + digits.size()) value = max_ + 1;
      }
      if (value < min_ || value > max_) return RangeError(std::to_string(min_), std::to_string(max_));
      if (integer_.set) integer_.set(static_cast<int>(value));
      break;
    }
    case Kind::kYesNo:
      if (flag_.set) flag_.set(buffer_ == "Y");
      break;
    case Kind::kToggle:
      if (flag_.set) flag_.set(static_cast<std::uint8_t>(buffer_[0]) == on_);
      break;
    case Kind::kChar: {
      auto c = static_cast<std::uint8_t>(buffer_[0]);
      if (c < min_ || c > max_) {
        // The bounds are shown as the characters themselves.
        return RangeError(std::string(1, static_cast<char>(min_)),
                          std::string(1, static_cast<char>(max_)));
      }
      if (character_.set) character_.set(c);
      break;
    }
    case Kind::kDate: {
      // A date that does not exist is reported before the range, whose bounds are shown as dates
      // in the field's picture.
      std::int32_t day = DayFromText(buffer_, picture_);
      if (day == kInvalidDay) {
        return EntryError{kEntryModule, kEntryBadDate, "Invalid date, use " + picture_};
      }
      if (day < min_ || day > max_) {
        return RangeError(DayText(static_cast<std::int32_t>(min_), picture_),
                          DayText(static_cast<std::int32_t>(max_), picture_));
      }
      if (day_.set) day_.set(day);
      break;
    }
    case Kind::kNested:
      break;
  }
  // The changed mark is cleared only after success, so a refused value is checked again on the
  // next Store.
  changed_ = false;
  return std::nullopt;
}

}  // namespace ostrel
