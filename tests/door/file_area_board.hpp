// Test support for the file-area commands: a session on a real DoorIo (see
// session_fixture.hpp) over a demo board written to drive C:, with the
// board's records loaded as start-up loads them, RA pointing at C:\RA, and
// a caller who answers prompts as they appear.
#pragma once

#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exit_info.hpp"
#include "formats/files_ra.hpp"
#include "tests/door/session_fixture.hpp"
#include "tools/demo_board.hpp"

namespace ostrel::test {

// Sets a file's modification time to noon (local time) of a date.
inline void SetFileDate(const std::string& path, int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  const struct timeval times[2] = {{t, 0}, {t, 0}};
  ::utimes(path.c_str(), times);
}

class FileAreaBoard : public SessionFixture {
 protected:
  FileAreaBoard() {
    ::setenv("RA", "C:\\RA", 1);
    DemoBoardOptions options;
    options.local = false;
    options.baud = 2400;
    BuildDemoBoard(drive_.Path(), options);
    Session& s = *session_;
    s.config.SetRaSystemPath("C:\\RA\\");
    s.config.SetDefaultFileExt("ZIP");
    s.config_ra.SetSystemName("Ostrel Demo BBS");
    EXPECT_EQ(ReadExitInfo(drive_ / "RA/NODE1/EXITINFO.BBS", s.exit_info), 0);
    EXPECT_EQ(LoadFileAreaTable(drive_ / "RA/FILES.RA", s.file_areas).status,
              FileAreaLoadStatus::kOk);
    // A wait that nothing answers ends the command instead of hanging the
    // test; otherwise the script's next prompt is looked for.
    on_idle_ = [this] {
      PumpTranscript();
      if (++idle_slices_ > 2000) io_->EndCall(TermReason::kInactivity);
      if (next_step_ >= steps_.size()) return;
      const Step& step = steps_[next_step_];
      const std::size_t at = transcript_.find(step.prompt, searched_);
      if (at == std::string::npos) return;
      searched_ = at + step.prompt.size();
      snapshots_.push_back(ScreenText());
      ++next_step_;
      CallerTypes(step.keys);
    };
  }
  ~FileAreaBoard() override { ::unsetenv("RA"); }

  // Once `prompt` has come (after the previous step's), the caller's screen
  // is kept in `snapshots_` and `keys` are typed.
  struct Step {
    std::string prompt;
    std::string keys;
  };
  void Script(std::vector<Step> steps) { steps_ = std::move(steps); }

  // Runs a command; a call ended by the kit (a wait nobody answered) fails
  // the test.
  template <typename Command>
  void Run(Command command) {
    idle_slices_ = 0;
    try {
      command(*session_);
    } catch (const SessionEnd&) {
      ADD_FAILURE() << "the command waited for keys nobody typed\n" << ScreenText();
    }
    PumpTranscript();
    EXPECT_EQ(next_step_, steps_.size()) << "steps left over\n" << ScreenText();
  }

  void PumpTranscript() {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(caller_fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      const std::string_view bytes(buf, static_cast<std::size_t>(n));
      transcript_ += bytes;
      parser_.Feed(bytes);
    }
  }

  // The caller's screen, rows without trailing blanks, one per line.
  [[nodiscard]] std::string ScreenText() const {
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string line = caller_screen_.RowText(row);
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    return text;
  }

  // Row (1-based) of the caller's screen that starts with `text`, 0 if none.
  [[nodiscard]] int RowStarting(std::string_view text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (caller_screen_.RowText(row).starts_with(text)) return row;
    }
    return 0;
  }

  [[nodiscard]] std::string Area(std::string_view dir) const { return drive_ / ("FILES/" + std::string(dir)); }

  std::string transcript_;
  std::vector<std::string> snapshots_;
  std::vector<Step> steps_;
  std::size_t next_step_ = 0;
  std::size_t searched_ = 0;
  int idle_slices_ = 0;
};

}  // namespace ostrel::test
