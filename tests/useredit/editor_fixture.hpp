// A small board for the user editor's program tests: a directory that
// stands for drive C: with OSTREL\OSTREL.CFG (UserFilePath "C:\OSTREL\"),
// OSTREL\OSUSER.DAT and RA\MESSAGES.RA, and a way to run the editor's
// screens headless with scripted keys while keeping what the screen showed
// at every key.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "formats/board.hpp"
#include "formats/door_config.hpp"
#include "platform/clock.hpp"
#include "platform/dos_path.hpp"
#include "platform/text_screen.hpp"
#include "platform/ui_context.hpp"
#include "tests/useredit/user_fixture.hpp"
#include "useredit/startup.hpp"
#include "useredit/user_editor.hpp"

namespace ostrel::test {

// Board b of the fixture's MESSAGES.RA is "Board b", except that boards
// listed in `unnamed` have no name; the file holds `records` records.
inline ByteVec MessagesRa(int records, std::vector<int> unnamed = {}) {
  ByteVec bytes;
  for (int b = 1; b <= records; ++b) {
    BoardRecord record;
    bool named = std::find(unnamed.begin(), unnamed.end(), b) == unnamed.end();
    if (named) record.SetName("Board " + std::to_string(b));
    bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
  }
  return bytes;
}

class EditorBoard {
 public:
  EditorBoard() {
    std::filesystem::create_directories(dir_ / "OSTREL");
    std::filesystem::create_directories(dir_ / "RA");
    DoorConfig config = DoorConfig::Defaults();
    config.SetUserFilePath("C:\\OSTREL\\");
    WriteBytes(ConfigFile(), ByteVec(config.bytes.begin(), config.bytes.end()));
    WriteBytes(dir_ / "RA/MESSAGES.RA", MessagesRa(kMaxBoards));
  }

  [[nodiscard]] const std::string& Root() const { return dir_.Path(); }
  [[nodiscard]] std::string ConfigFile() const { return dir_ / "OSTREL/OSTREL.CFG"; }
  [[nodiscard]] std::string UserFile() const { return dir_ / "OSTREL/OSUSER.DAT"; }
  [[nodiscard]] std::string MessagesFile() const { return dir_ / "RA/MESSAGES.RA"; }
  [[nodiscard]] std::map<std::string, std::string> Env() const {
    return {{"OSTREL_DRIVE_C", dir_.Path()}};
  }
  [[nodiscard]] DosPaths Paths() const {
    auto env = Env();
    return DosPaths([env](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    });
  }

  void WriteUsers(const std::vector<DoorUser>& users) const {
    WriteBytes(UserFile(), Concat(users));
  }
  // The user file's bytes; empty when it cannot be read.
  [[nodiscard]] ByteVec UserBytes() const { return ReadBytes(UserFile()).value_or(ByteVec{}); }

 private:
  TempDir dir_;
};

// Keys handed out one by one; before each, the whole screen is kept as 25
// lines of CP437 text, so that a test can see what the sysop saw when he
// pressed key i.
class WatchedKeys final : public KeySource {
 public:
  explicit WatchedKeys(const TextScreen& screen) : screen_(screen) {}
  void Add(Key key) { keys_.Add(key); }
  void Type(std::string_view text) { keys_.Type(text); }
  // Runs `action` just before key i (from 0) is handed out.
  void Before(std::size_t i, std::function<void()> action) { actions_[i] = std::move(action); }
  Key ReadKey() override {
    if (auto it = actions_.find(seen_.size()); it != actions_.end()) it->second();
    std::vector<std::string> rows;
    for (int row = 1; row <= kScreenRows; ++row) rows.push_back(screen_.RowText(row));
    seen_.push_back(rows);
    snapshots_.push_back(screen_.Save());
    return keys_.ReadKey();
  }
  // What the screen showed when key i (from 0) was read; the entry past the
  // last key is the wait that found no key left.
  [[nodiscard]] const std::vector<std::vector<std::string>>& Seen() const { return seen_; }
  [[nodiscard]] bool CursorVisibleAt(std::size_t i) const {
    return snapshots_.at(i).cursor_visible;
  }
  [[nodiscard]] Cell CellAt(std::size_t i, int column, int row) const {
    auto index = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
    return snapshots_.at(i).cells.at(index);
  }

 private:
  const TextScreen& screen_;
  ScriptedKeys keys_;
  std::vector<std::vector<std::string>> seen_;
  std::vector<ScreenSnapshot> snapshots_;
  std::map<std::size_t, std::function<void()>> actions_;
};

// One headless run of the editor's screens over `board`.
struct HeadlessEditor {
  explicit HeadlessEditor(const EditorBoard& b) : board(b) {}

  EditorEnd Run(const std::string& config = "C:\\OSTREL\\OSTREL.CFG",
                std::optional<std::string> messages = "C:\\RA\\MESSAGES.RA") {
    EditorArguments args{config, messages};
    DoorConfig door_config;
    std::ostringstream ignored;
    DosPaths paths = board.Paths();
    if (ReadEditorConfig({config}, paths, ignored, args, door_config)) return {99, ignored.str()};
    args.messages = messages;
    UiContext ui{screen, keys, clock};
    return RunUserEditor(ui, args, door_config, paths);
  }

  // The screen row `row` as shown when key `i` was read.
  [[nodiscard]] std::string RowAt(std::size_t i, int row) const {
    return keys.Seen().at(i).at(static_cast<std::size_t>(row - 1));
  }

  const EditorBoard& board;
  TextScreen screen;
  WatchedKeys keys{screen};
  ManualClock clock{DateTime{}};
};

}  // namespace ostrel::test
