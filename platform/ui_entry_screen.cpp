// Entry screens: fields bound to a record, edited one at a time.
#include "platform/ui_entry_screen.hpp"

namespace ostrel {

struct EntryScreen::Field {
  std::string help;
};

EntryScreen::EntryScreen(UiContext& ui, EntryScreenOptions options)
    : ui_(ui), options_(std::move(options)), window_(ui, options_.window) {}
EntryScreen::~EntryScreen() = default;

int EntryScreen::Add(std::unique_ptr<Field> field) {
  fields_.push_back(std::move(field));
  return static_cast<int>(fields_.size()) - 1;
}
int EntryScreen::AddField(TextField f) { return Add(std::make_unique<Field>(Field{f.help})); }
int EntryScreen::AddField(IntegerField f) { return Add(std::make_unique<Field>(Field{f.help})); }
int EntryScreen::AddField(YesNoField f) { return Add(std::make_unique<Field>(Field{f.help})); }
int EntryScreen::AddField(CharField f) { return Add(std::make_unique<Field>(Field{f.help})); }
int EntryScreen::AddField(DateField f) { return Add(std::make_unique<Field>(Field{f.help})); }
int EntryScreen::AddField(NestedField f) { return Add(std::make_unique<Field>(Field{f.help})); }
int EntryScreen::AddField(ToggleField f) { return Add(std::make_unique<Field>(Field{f.help})); }
void EntryScreen::AddFixedText(FixedText text) { texts_.push_back(std::move(text)); }

void EntryScreen::Open() { window_.Open(); }
void EntryScreen::Close() { window_.Close(); }
bool EntryScreen::IsOpen() const { return window_.IsOpen(); }

EntryCommand EntryScreen::Process() {
  Open();
  (void)ui_.ReadKey();
  last_command_ = EntryCommand::kEscape;
  return last_command_;
}

void EntryScreen::GoToField(int field) {
  if (field >= 0 && field < FieldCount()) current_ = field;
}
int EntryScreen::FieldCount() const { return static_cast<int>(fields_.size()); }
const std::string& EntryScreen::HelpOf(int field) const {
  static const std::string kNone;
  if (field < 0 || field >= FieldCount()) return kNone;
  return fields_[static_cast<std::size_t>(field)]->help;
}
void EntryScreen::Redraw() {}
void EntryScreen::RedrawField(int) {}
const UiColours& EntryScreen::Colours() const { return options_.colours ? *options_.colours : ui_.colours; }
void EntryScreen::DrawLabelsAndTexts() {}
void EntryScreen::DrawField(int, bool) {}
void EntryScreen::EditCurrent() {}
bool EntryScreen::StoreCurrent(EntryError&) { return true; }
void EntryScreen::MoveAfterLeaving() {}

}  // namespace ostrel
