// The sysop's status window of a built-in transfer: a framed window on the
// local screen, text area columns 14..67 and rows 7..18, over a shaded
// background (rows 5..23) with the producer line on row 23. The caller
// never sees it.
//
// Positions inside the window are (row, column) from the text area's top
// left, (1, 1) = screen (14, 7). Labels are light cyan on blue (0x1B),
// values white on blue (0x1F), the file name yellow (0x1E), the status
// line light green (0x1A), the percentage light magenta (0x1D); the bar is
// 50 cells of 0xB1 (0x0B) filled with 0xFE (0x4E).
//
// While the window is open the cursor is hidden; Close puts the screen rows
// it covered, the cursor and its visibility back as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/protocol/protocol_engine.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

// The two figures the port speed gives a built-in transfer.
struct LineRate {
  std::int64_t estimate_rate = 0;  // bits per second for the engine's estimates
  std::int64_t nominal_cps = 0;    // characters per second counted as 100%
};

// 19200 -> 10240 and 1024; 14400 and 38400 -> 14400 and 1440; any other
// speed s -> s and s / 10.
[[nodiscard]] LineRate LineRateFor(std::int64_t port_speed);

// The port speed in a line-speed text: its first word ("2400 BAUD,N,8,1"
// -> 2400; words end at blanks and commas); 0 when it is no number.
[[nodiscard]] std::int64_t PortSpeedFromText(std::string_view line_speed);

// The protocol field: the engine's protocol name, a blank and the check
// type in capitals ("CHECKSUM ", "CHECKSUM2", "CRC16    ", "CRC32    "),
// the whole cut to 12 characters: "Xmodem1K CRC", "Zmodem CRC32".
[[nodiscard]] std::string ProtocolField(std::string_view protocol_name, CheckType check);

// Seconds as minutes ":" two-digit seconds, filled on the left with "0" to
// five characters: 125 -> "02:05", 6000 -> "100:00".
[[nodiscard]] std::string TimeLeftText(std::int64_t seconds);

// Characters per second moved in this transfer (bytes from the starting
// offset on), 0 before any time has passed.
[[nodiscard]] double CharactersPerSecond(const TransferStatus& status);

// Characters per second as a percentage of the nominal rate (0 when that
// is 0).
[[nodiscard]] double EfficiencyPercent(double cps, std::int64_t nominal_cps);

// The part of the file done, 0..100 (0 for an empty file).
[[nodiscard]] double PercentDone(const TransferStatus& status);

// "  " + percent as "%4.1f" + "% Completed  ".
[[nodiscard]] std::string PercentText(double percent);

class TransferStatusWindow {
 public:
  struct Texts {
    std::string header;  // " Zmodem Send " or " Zmodem Receive "
    std::string footer;  // " Ann Caller at 2400 baud on COM1 "
  };

  TransferStatusWindow(TextScreen& screen, Texts texts, std::int64_t estimate_rate,
                       std::int64_t nominal_cps);
  ~TransferStatusWindow() { Close(); }
  TransferStatusWindow(const TransferStatusWindow&) = delete;
  TransferStatusWindow& operator=(const TransferStatusWindow&) = delete;

  // Saves rows 5..23, draws the background, the frame and the labels and
  // hides the cursor. Nothing happens when the window is open already.
  void Open();
  [[nodiscard]] bool IsOpen() const { return saved_.has_value(); }
  // Writes every value of `status`, the bar, the percentage and the status
  // text.
  void Update(const TransferStatus& status);
  // Text on the status line (row 12, column 10), padded to `width`.
  void ShowStatusText(std::string_view text, std::size_t width = 40);
  // Puts back what the window covered. Nothing when it is not open.
  void Close();

 private:
  // (row, column) inside the text area to screen coordinates.
  void Put(int row, int column, std::string_view text, std::uint8_t attribute);
  void DrawEmptyBar();

  TextScreen& screen_;
  Texts texts_;
  std::int64_t estimate_rate_;
  std::int64_t nominal_cps_;
  std::optional<ScreenSnapshot> saved_;
};

}  // namespace ostrel
