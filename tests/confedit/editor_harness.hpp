// Test support: the whole configuration editor run in the test process on
// a TextScreen model, with scripted keys, in a scratch board:
//   <dir>/c            drive C:
//   <dir>/c/RA         CONFIG.RA and MESSAGES.RA (RA=C:\RA)
//   <dir>/bin          PATH, holding the program "zip"
//   <dir>              the working directory, where OSTREL.CFG goes
// Before each key is handed out the screen's text is kept, so a test can
// ask whether a window with a given text was ever shown.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "confedit/ostconf_app.hpp"
#include "formats/door_config.hpp"
#include "platform/clock.hpp"
#include "platform/ui_context.hpp"
#include "tests/confedit/confedit_fixture.hpp"

namespace ostrel::test {

class RecordingKeys final : public KeySource {
 public:
  explicit RecordingKeys(const TextScreen& screen) : screen_(screen) {}

  Key ReadKey() override {
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) text += screen_.RowText(row) + "\n";
    seen_.push_back(text);
    if (auto action = actions_.find(handed_out_); action != actions_.end()) action->second();
    if (keys_.empty()) throw KeysExhausted();
    Key key = keys_.front();
    keys_.pop_front();
    ++handed_out_;
    return key;
  }

  // Runs `action` when the editor asks for the next key added after it.
  RecordingKeys& Then(std::function<void()> action) {
    actions_[handed_out_ + keys_.size()] = std::move(action);
    return *this;
  }

  RecordingKeys& Type(std::string_view text) {
    for (char c : text) keys_.push_back(Key::Char(static_cast<std::uint8_t>(c)));
    return *this;
  }
  RecordingKeys& Press(KeyCode code, int times = 1) {
    for (int i = 0; i < times; ++i) keys_.push_back(Key{code, 0});
    return *this;
  }
  [[nodiscard]] std::size_t Left() const { return keys_.size(); }

  // How many screens, each taken before a key was read, showed `text`.
  [[nodiscard]] int TimesShown(std::string_view text) const {
    int n = 0;
    for (const std::string& s : seen_) n += s.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  [[nodiscard]] const std::vector<std::string>& Seen() const { return seen_; }

 private:
  const TextScreen& screen_;
  std::deque<Key> keys_;
  std::size_t handed_out_ = 0;
  std::map<std::size_t, std::function<void()>> actions_;
  std::vector<std::string> seen_;
};

// A clock whose sleeps pass at once and keep what screen row 1 showed while
// it slept (the entry error line is shown there for 2 seconds).
class RowOneClock final : public Clock {
 public:
  explicit RowOneClock(const TextScreen& screen) : screen_(screen) {}
  DateTime Now() override { return DateTime{}; }
  void Sleep(std::int64_t ms) override {
    slept_.push_back({ms, screen_.RowText(1)});
    elapsed_ += ms > 0 ? ms : 0;
  }
  std::int64_t MonotonicMs() override { return elapsed_; }
  struct Sleeping {
    std::int64_t ms;
    std::string row_one;
  };
  [[nodiscard]] const std::vector<Sleeping>& Slept() const { return slept_; }

 private:
  const TextScreen& screen_;
  std::int64_t elapsed_ = 0;
  std::vector<Sleeping> slept_;
};

class EditorHarness {
 public:
  EditorHarness() : cwd_(dir_.Path()) { MakeEditorBoard(dir_); }

  [[nodiscard]] const TempDir& Dir() const { return dir_; }
  [[nodiscard]] std::string ConfigPath() const { return dir_ / "OSTREL.CFG"; }
  RecordingKeys& Keys() { return keys_; }
  [[nodiscard]] const TextScreen& Screen() const { return screen_; }
  [[nodiscard]] const RowOneClock& Clock() const { return clock_; }
  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  void UnsetEnv(const std::string& name) { env_.erase(name); }

  // Runs the editor on "OSTREL.CFG" (plus `extra` arguments) until it ends;
  // returns its exit code. Running out of keys fails the test.
  int Run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"OSTREL.CFG"};
    args.insert(args.end(), extra.begin(), extra.end());
    const DosPaths paths = PathsWith(env_);
    UiContext ui{screen_, keys_, clock_};
    try {
      return RunOstconf(ui, paths, OstconfOptions{args, dir_ / "editor"});
    } catch (const KeysExhausted&) {
      ADD_FAILURE() << "the editor wanted more keys; last screen:\n"
                    << (keys_.Seen().empty() ? "" : keys_.Seen().back());
      return -1;
    }
  }

  [[nodiscard]] ByteVec ConfigBytes() const { return FileBytes(ConfigPath()); }

 private:
  TempDir dir_;
  WorkingDirectoryGuard cwd_;
  TextScreen screen_;
  RowOneClock clock_{screen_};
  RecordingKeys keys_{screen_};
  std::map<std::string, std::string> env_{{"OSTREL_DRIVE_C", dir_ / "c"},
                                          {"RA", "C:\\RA"},
                                          {"PATH", dir_ / "bin"}};
};

// A complete record with valid paths for the harness's board, so that
// tabbing through the main screen passes every check.
inline DoorConfig ValidConfig() {
  std::vector<std::string> names(200);
  DoorConfig config = DoorConfig::Defaults(names);
  config.SetSysopName("Sysop");
  config.SetQwkBbsId("OSTBBS");
  config.SetRaSystemPath("C:\\RA\\");
  config.SetExitInfoPath("C:\\RA\\");
  config.SetUserFilePath("C:\\RA\\");
  config.SetLocalMailPath("C:\\RA\\");
  config.SetWorkDrive("C:");
  for (int m = 1; m <= 3; ++m) {
    PackerDef def = config.Packer(m);
    def.SetPackProgram("ZIP");
    def.SetUnpackProgram("ZIP");
    config.SetPacker(m, def);
  }
  return config;
}

inline ByteVec BytesOf(const DoorConfig& config) {
  return ByteVec(config.bytes.begin(), config.bytes.end());
}

}  // namespace ostrel::test
