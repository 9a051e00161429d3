// The user editor's main screen and its flows.
#include "useredit/user_editor.hpp"

#include <fmt/format.h>

#include <optional>

#include "formats/product.hpp"
#include "platform/ui_entry_screen.hpp"
#include "platform/ui_message.hpp"
#include "platform/ui_window.hpp"
#include "useredit/board_names.hpp"
#include "useredit/board_selection.hpp"
#include "useredit/user_browser.hpp"

namespace ostrel {

namespace {

constexpr std::uint8_t kStatusExitColour = MakeAttribute(kWhite, kRed);
constexpr std::uint8_t kStatusUserColour = MakeAttribute(kYellow, kRed);
// The help text is drawn over the bottom frame line by DrawKeyHelp and ends before column 60,
// where the record counter starts.
constexpr std::string_view kKeyHelp = " PgUp=Previous User   PgDn=Next User   Alt-D=Delete User   ";

// "Unable to locate MESSAGES.RA!" in a window across columns 3 to 77, rows
// 8 to 18, until a key is pressed.
void ShowMessagesRaNotice(UiContext& ui) {
  UiWindow window(ui, WindowOptions{.inside = Rect{3, 8, 77, 18}});
  window.Open();
  // A width of 74 is the span from column 3 to column 77 of the window's inside, so each line is
  // centred across the whole window.
  window.PutCentred(2, "Unable to locate MESSAGES.RA!", 74);
  window.PutCentred(4, "Either set your RA environment variable or pass the path ", 74);
  window.PutCentred(5, "and name of MESSAGES.RA on the OSTUSRED commandline, e.g.", 74);
  window.PutCentred(7, "OSTUSRED OSTREL.CFG C:\\RA\\MESSAGES.RA", 74);
  window.PutCentred(10, "Press Any Key", 74);
  // The cursor is hidden so that it does not blink inside the notice while the program waits for
  // the key.
  ui.screen.SetCursorVisible(false);
  (void)ui.ReadKey();
  window.Close();
}

// The main screen over the shown record of `users`.
class MainScreen {
 public:
  // `screen_` is built from Options(), whose callbacks use `ui_` and `users_`. This works only
  // because those members are declared, and so initialised, before `screen_`.
  MainScreen(UiContext& ui, UserBrowser& users, BoardSelection& boards)
      : ui_(ui), users_(users), boards_(boards), screen_(ui, Options()) {
    AddFields();
  }

  // Processes the screen until ESC or the done command, or until the last
  // record has been deleted.
  void Run();

 private:
  EntryScreenOptions Options();
  void AddFields();
  void DrawKeyHelp();
  // Each binding fetches the record through `users_` on every use, so after paging or deletion the
  // fields follow the newly shown record.
  DoorUser& Record() { return users_.Record(); }

  UiContext& ui_;
  UserBrowser& users_;
  BoardSelection& boards_;
  EntryScreen screen_;
};

EntryScreenOptions MainScreen::Options() {
  std::string title = fmt::format(" Ostrel User Editor v1.2 for {} {} ", kProductName,
                                  kProductVersion);
  // Alt-D is the only user key. Run reads the kUser command it produces as a deletion.
  return EntryScreenOptions{
      .window = WindowOptions{.inside = Rect{2, 2, 79, 24}, .header = title},
      .pre_edit =
          [this](EntryScreen&, int) {
            // The counter is redrawn on entry to every field, so it shows the current record
            // number after any move.
            DrawStatusLines(ui_.screen, users_.Shown(), users_.Count());
          },
      .on_error =
          [this](EntryScreen&, const EntryError& error) {
            ShowMessageWindow(ui_, EntryErrorMessageText(error));
          },
      .page_keys_end = true,
      .user_keys = {Key::Alt('D')},
  };
}

void MainScreen::AddFields() {
  // This turns a getter and setter pair of DoorUser into a Binding. The lambdas capture `this`,
  // not a record, for the reason given at Record().
  auto flag = [this](bool (DoorUser::*get)() const, void (DoorUser::*set)(bool)) {
    return Binding<bool>{[this, get] { return (Record().*get)(); },
                         [this, set](const bool& v) { (Record().*set)(v); }};
  };
  // CharField works on a byte, so the record's char is converted both ways unchanged.
  auto character = [this](char (DoorUser::*get)() const, void (DoorUser::*set)(char)) {
    return Binding<std::uint8_t>{
        [this, get] { return static_cast<std::uint8_t>((Record().*get)()); },
        [this, set](const std::uint8_t& v) { (Record().*set)(static_cast<char>(v)); }};
  };

  // A picture of kUserNameCapacity 'x' characters limits the name to what the record can hold.
  screen_.AddField(TextField{
      .row = 5,
      .column = 33,
      .picture = std::string(DoorUser::kUserNameCapacity, 'x'),
      .value = {[this] { return Record().UserName(); },
                [this](const std::string& v) { Record().SetUserName(v); }},
      .label = {"             User Name", 5, 10}});
  screen_.AddField(YesNoField{
      .row = 6,
      .column = 33,
      .value = flag(&DoorUser::IncludeBulletins, &DoorUser::SetIncludeBulletins),
      .label = {"Include New Bulletins?", 6, 10}});
  screen_.AddField(YesNoField{
      .row = 7,
      .column = 33,
      .value = flag(&DoorUser::IncludeNewFiles, &DoorUser::SetIncludeNewFiles),
      .label = {"Include New File List?", 7, 10}});
  screen_.AddField(CharField{.row = 8,
                             .column = 33,
                             .picture = '!',
                             .min = '0',
                             .max = '9',
                             .value = character(&DoorUser::Protocol, &DoorUser::SetProtocol),
                             .label = {"    Selected Protocol?", 8, 10}});
  screen_.AddField(CharField{.row = 9,
                             .column = 33,
                             .picture = '!',
                             .min = '1',
                             .max = '3',
                             .value = character(&DoorUser::Packer, &DoorUser::SetPacker),
                             .label = {"     Selected Packer?", 9, 10}});
  screen_.AddField(YesNoField{.row = 10,
                              .column = 33,
                              .value = flag(&DoorUser::NetStatus, &DoorUser::SetNetStatus),
                              .label = {"    Enable NetStatus?", 10, 10}});
  // The date is a day number from 0 to kLastDay that the field shows as mm-dd-yyyy.
  screen_.AddField(DateField{
      .row = 11,
      .column = 33,
      .picture = "mm-dd-yyyy",
      .min = 0,
      .max = kLastDay,
      .value = {[this] { return Record().LastQwkDate(); },
                [this](const std::int32_t& v) { Record().SetLastQwkDate(v); }},
      .label = {"        Last QWK Date", 11, 10}});
  // This field binds no value. Entering it makes Process return kNested, and Run opens the board
  // selection for the shown record.
  screen_.AddField(
      NestedField{.row = 12, .column = 33, .label = {"     Board Selections", 12, 10}});
}

void MainScreen::DrawKeyHelp() {
  // The key help sits at the left of the bottom frame line, so that the
  // record counter of the status line fits beside it from column 60.
  ui_.screen.PutText(2, 25, kKeyHelp, ui_.colours.title);
}

void MainScreen::Run() {
  screen_.Open();
  DrawKeyHelp();
  for (;;) {
    switch (screen_.Process()) {
      case EntryCommand::kPageUp:
        // ShowPrevious and ShowNext write the current record back before reading the next one.
        users_.ShowPrevious();
        break;
      case EntryCommand::kPageDown:
        users_.ShowNext();
        break;
      case EntryCommand::kUser:
        // When the file is empty there is no record left to write or show, so the screen closes
        // before the message and Run ends without WriteBack.
        if (users_.DeleteShown() == AfterDelete::kFileEmpty) {
          screen_.Close();
          ShowMessageWindow(ui_, "The only user was deleted: OSUSER.DAT is now empty");
          return;
        }
        break;
      case EntryCommand::kNested:
        // The board marks go into the record in memory and reach the file at the next write-back.
        boards_.Run(Record());
        break;
      case EntryCommand::kEscape:
      case EntryCommand::kDone:
        // ESC and done write the shown record back, the only exit that saves edits without paging.
        users_.WriteBack();
        screen_.Close();
        return;
      default:
        break;
    }
    // Every command redraws the fields and the status lines, since paging or deletion changes both
    // the record and possibly the count.
    screen_.Redraw();
    DrawStatusLines(ui_.screen, users_.Shown(), users_.Count());
  }
}

}  // namespace

void DrawStatusLines(TextScreen& screen, std::int64_t shown, std::int64_t count) {
  // The 68 blanks clear row 24 from column 2, in the exit colour.
  screen.PutText(2, 24, " ESC=Exit " + std::string(68, ' '), kStatusExitColour);
  // The shown number is zero-based, so it is shown plus one. Shown 0 of 12 records reads " User
  // 0001 of 0012  ".
  screen.PutText(60, 25, fmt::format(" User {:04} of {:04}  ", shown + 1, count),
                 kStatusUserColour);
}

EditorEnd RunUserEditor(UiContext& ui, const EditorArguments& args, const DoorConfig& config,
                        const DosPaths& paths) {
  std::optional<MessagesRaPath> messages = FindMessagesRa(paths, args.messages);
  if (!messages) {
    ShowMessagesRaNotice(ui);
    // An empty EditorEnd means exit code 0 with no line, after the notice has been seen.
    return {};
  }
  // Building the pick list reads the names of all 200 boards; a file that
  // exists but cannot be read ends here.
  BoardNames names(*messages);
  if (std::uint16_t err = names.TryReload()) {
    // The failure number goes into the line printed after the screen is given up, while the exit
    // code stays 0.
    return {0, fmt::format("Failed to Init PickList,  Status = {}", err)};
  }
  BoardSelection boards(ui, names);

  UserFilePaths files = UserFilesOf(config, paths);
  UserBrowser users(files.user_file, files.temp_file);
  // An empty host path means UserFilePath plus OSUSER.DAT could not be resolved, and it gets the
  // same message as a failed open.
  if (files.user_file.empty() || users.TryOpen() != 0) {
    return {0, CantOpenUserFileText(files)};
  }
  // With no whole record there is nothing to show, so Show(0) is never reached.
  if (users.Count() == 0) {
    ShowMessageWindow(ui, "There are no users in " + files.dos_dir + "OSUSER.DAT");
    return {};
  }
  // The first record is read before MainScreen is built, so its bindings read a real record from
  // the first draw.
  users.Show(0);

  MainScreen main_screen(ui, users, boards);
  try {
    main_screen.Run();
  } catch (const KeysExhausted&) {
    // The keyboard is gone (the terminal closed): leave as ESC would, so
    // that the shown record is not lost.
    if (users.HasRecord()) users.WriteBack();
  }
  // Both files stay open for the whole main screen and are closed only here, on the normal return.
  users.Close();
  names.Close();
  return {};
}

}  // namespace ostrel
