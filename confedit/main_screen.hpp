// The configuration editor's main screen: the whole screen, a title box on
// the top three rows, the fields of the general settings and message limits,
// and four nested fields that open the sub-windows.
//
// Field numbers (tab order):
//    0 Sysop Name          7 Required Conferences   18 Default File EXT
//    1 BBS Code         8..12 total message limits    19 Toggles
//    2 Path to CONFIG.RA 13..17 per-conference limits  20 Compression Methods
//    3 Path to EXITINFO.BBS                           21 Define Protocols
//    4 Path to OSUSER.DAT                             22 Define Screens
//    5 Local Mail Directory
//    6 Work Drive
#pragma once


#include "confedit/editor_context.hpp"
#include "confedit/help_bar.hpp"
#include "platform/ui_entry_screen.hpp"
#include "platform/ui_message.hpp"

namespace ostrel {

enum MainField : int {
  kSysopNameField = 0,
  kBbsCodeField = 1,
  kRaSystemPathField = 2,
  kExitInfoPathField = 3,
  kUserFilePathField = 4,
  kLocalMailPathField = 5,
  kWorkDriveField = 6,
  kRequiredConfsField = 7,
  kFirstLimitField = 8,
  kDefaultFileExtField = 18,
  kTogglesField = 19,
  kCompressionField = 20,
  kProtocolsField = 21,
  kScreensField = 22,
  kMainFieldCount = 23,
};

// What a run of the main screen ended with.
enum class MainScreenEnd {
  kExitOptions,  // ESC, the done command or an error: ask how to leave
  kNested,       // Enter on a nested field: run its sub-window
};

class MainScreen {
 public:
  explicit MainScreen(EditorContext& editor);

  // Draws the screen (the title box, the producer line and every field).
  void Open();
  void Close();
  // Processes the screen from the current field until it ends.
  MainScreenEnd Process();
  [[nodiscard]] int CurrentField() const { return screen_.CurrentField(); }
  [[nodiscard]] EntryScreen& Screen() { return screen_; }

 private:
  void AddFields();
  void PreEdit(int field);
  void PostEdit(EntryScreen& screen, int field);

  EditorContext& editor_;
  EntryScreen screen_;
  HelpBar upper_help_;  // screen row 15, for the fields up to Work Drive
  HelpBar lower_help_;  // screen row 14, for the later fields
};

}  // namespace ostrel
