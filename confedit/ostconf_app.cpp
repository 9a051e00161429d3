// The configuration editor's start-up, main loop and exit.
#include "confedit/ostconf_app.hpp"

#include <fmt/format.h>

#include "confedit/board_names.hpp"
#include "confedit/compression_window.hpp"
#include "confedit/config_store.hpp"
#include "confedit/editor_context.hpp"
#include "confedit/main_screen.hpp"
#include "confedit/protocol_windows.hpp"
#include "confedit/screens_window.hpp"
#include "confedit/toggles_window.hpp"
#include "platform/ui_dialog.hpp"
#include "platform/ui_message.hpp"
#include "platform/ui_window.hpp"

namespace ostrel {

// In both output modes the function returns 1.
int ReportMissingArgument(std::ostream& out, bool terminal) {
  const char* const first = "ERROR: You must pass the name of the CFG file to OSTCONF!";
  const char* const second = "   Example: OSTCONF OSTREL.CFG";
  // A terminal gets ANSI colour and clear-screen sequences; any other stream gets two plain lines.
  if (terminal) {
    // Clear, bell, light red, then white; the cursor ends on row 3.
    out << "\x1b[0m\x1b[2J\x1b[H\a\x1b[1;31m" << first << "\r\n\x1b[1;37m" << second
        << "\x1b[0m\r\n";
  } else {
    out << first << "\n" << second << "\n";
  }
  out.flush();
  return 1;
}

void ShowMessagesRaNotice(UiContext& ui) {
  UiWindow window(ui, WindowOptions{.inside = Rect{3, 8, 77, 18}});
  window.Open();
  window.PutCentred(2, "Unable to locate MESSAGES.RA!", 74);
  window.PutCentred(4, "Either set your RA environment variable or pass the path", 74);
  window.PutCentred(5, "and name of MESSAGES.RA on the OSTCONF commandline, e.g.", 74);
  window.PutCentred(7, "OSTCONF OSTREL.CFG C:\\RA\\MESSAGES.RA", 74);
  window.PutCentred(10, "Press Any Key", 74);
  // The cursor's visibility is saved and restored, so the notice hides the cursor only while
  // waiting for the key.
  const bool cursor_was_visible = ui.screen.CursorVisible();
  ui.screen.SetCursorVisible(false);
  (void)ui.ReadKey();
  ui.screen.SetCursorVisible(cursor_was_visible);
  window.Close();
}

ExitChoice AskExitOptions(UiContext& ui) {
  Dialog dialog(ui, DialogOptions{
                        .window = WindowOptions{.inside = Rect{20, 9, 60, 13},
                                                .header = " Exit Options ",
                                                .footer = " Tab=Change Selection "},
                        .buttons = {{2, 5, 15, " &Save and Exit "},
                                    {2, 24, 14, " &Exit No Save "},
                                    {4, 17, 8, " &Cancel "}},
                        .default_button = 0,
                    });
  // Buttons are numbered in the order listed. The result is nullopt on ESC, and both that and
  // button 2 are treated as Cancel.
  const std::optional<int> pressed = dialog.Run();
  if (pressed == 0) return ExitChoice::kSaveAndExit;
  if (pressed == 1) return ExitChoice::kExitNoSave;
  return ExitChoice::kCancel;  // Cancel or ESC
}

namespace {

// Field numbers other than the four nested fields do nothing.
void RunSubWindow(EditorContext& editor, int field) {
  switch (field) {
    case kTogglesField: RunTogglesWindow(editor); break;
    case kCompressionField: RunCompressionWindow(editor); break;
    case kProtocolsField: RunProtocolSelector(editor); break;
    case kScreensField: RunScreensWindow(editor); break;
    default: break;
  }
}

}  // namespace

int RunOstconf(UiContext& ui, const DosPaths& paths, const OstconfOptions& options) {
  // The arguments must hold at least the configuration file name; at(0) throws std::out_of_range
  // when they are empty.
  const std::string& config_name = options.args.at(0);
  std::optional<std::string> messages_arg;
  if (options.args.size() >= 2) messages_arg = options.args[1];

  // Board names for a new configuration come from MESSAGES.RA, so the file is located before the
  // configuration is opened.
  const std::optional<LocatedFile> messages_ra = FindMessagesRa(paths, messages_arg);
  if (!messages_ra) {
    // Nothing is created or changed.
    ShowMessagesRaNotice(ui);
    return 0;
  }

  ConfigStore store;
  std::string config_host;
  // A failure to resolve the DOS path and a failure to open the file both come back in err, so the
  // same error window reports either number.
  std::uint16_t err = paths.TryResolve(config_name, config_host);
  // The board names are read even when an existing record makes the defaults unnecessary.
  if (err == 0) err = store.Open(config_host, ReadBoardNames(messages_ra->host));
  if (err != 0) {
    ShowErrorWindow(ui, fmt::format("ERROR: Unable to open {} (DOS error {})", config_name, err));
    return 1;
  }

  const ProgramSearch programs(paths, options.editor_dir);
  // The context refers to the store's record, so the main screen and every sub-window edit the
  // same bytes that Save writes.
  EditorContext editor{ui, store.Config(), paths, programs, *messages_ra};
  MainScreen main(editor);
  main.Open();
  for (;;) {
    if (main.Process() == MainScreenEnd::kNested) {
      // The main screen stays open under the sub-window. After the sub-window closes, the loop
      // processes the main screen again from the same field.
      RunSubWindow(editor, main.CurrentField());
      continue;
    }
    switch (AskExitOptions(ui)) {
      case ExitChoice::kSaveAndExit:
        err = store.Save();
        if (err != 0) {
          // Never end as if saved: the sysop can try again or leave unsaved.
          ShowErrorWindow(
              ui, fmt::format("ERROR: Unable to write {} (DOS error {})", config_name, err));
          continue;
        }
        // After a successful save, control falls through to close the file and the screen.
        [[fallthrough]];
      case ExitChoice::kExitNoSave:
        store.Close();
        main.Close();
        return 0;
      // Cancel returns to the main screen at its current field.
      case ExitChoice::kCancel: break;
    }
  }
}

}  // namespace ostrel
