// The built-in transfer's status window and the figures it shows.
#include "door/transfer/transfer_status_window.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "formats/product.hpp"
#include "platform/ascii_case.hpp"

namespace ostrel {
namespace {

// Window rows and columns in Put count from 1 at this area's top-left cell, and text is clipped at
// its right edge; the frame lies one cell outside it on every side.
constexpr Rect kTextArea{14, 7, 67, 18};
constexpr Rect kFrame{13, 6, 68, 19};
// The shade covers all 80 columns of rows 5 to 23, and Close copies exactly these rows back from
// the snapshot.
constexpr Rect kShadedRows{1, 5, 80, 23};
constexpr int kProducerRow = 23;

constexpr std::uint8_t kLabel = 0x1B;
constexpr std::uint8_t kName = 0x1E;
constexpr std::uint8_t kValue = 0x1F;
constexpr std::uint8_t kStatus = 0x1A;
constexpr std::uint8_t kPercent = 0x1D;
constexpr std::uint8_t kBarFilled = 0x4E;
constexpr std::uint8_t kBarEmpty = 0x0B;
constexpr std::uint8_t kShade = 0x09;
constexpr std::uint8_t kProducer = 0x4F;
constexpr std::uint8_t kShadeChar = 0xB0;
constexpr std::uint8_t kEmptyBarChar = 0xB1;
constexpr std::uint8_t kFilledBarChar = 0xFE;
// Each bar cell stands for 2 percent; drawn from window column 3, the bar takes screen columns 16
// to 65.
constexpr int kBarCells = 50;

// The thirteen labels: (row, column, text).
struct Label {
  int row;
  int column;
  const char* text;
};
constexpr Label kLabels[] = {
    {1, 2, "File Name: "},           {2, 2, "File Size: "},
    {3, 2, " Protocol: "},           {1, 27, "Bytes Transferred: "},
    {2, 27, "  Bytes Remaining: "},  {3, 34, "Time Left: "},
    {5, 2, "Blocks Transferred: "},  {6, 2, "  Blocks Remaining: "},
    {5, 32, "Block Errors: "},       {6, 32, "Total Errors: "},
    {8, 12, "CPS Rate: "},           {8, 34, "Efficiency: "},
    {12, 2, "Status: "},
};

// Values wider than 8 digits are not cut here; Put clips them at the area's edge.
std::string Right8(std::int64_t value) { return fmt::format("{:>8}", value); }

// `text` centred in `width` (left as it is when it is not shorter).
std::string Centred(std::string_view text, std::size_t width) {
  // Odd padding goes to the right: text of 5 in width 10 gets 2 blanks before it and 3 after.
  if (text.size() >= width) return std::string(text);
  const std::size_t left = (width - text.size()) / 2;
  std::string out(left, ' ');
  out += text;
  out.append(width - out.size(), ' ');
  return out;
}

// The words are padded to 9 characters so that every protocol field has the same length before
// ProtocolField cuts it; kNone gives nothing.
std::string_view CheckWord(CheckType check) {
  switch (check) {
    case CheckType::kChecksum: return "Checksum ";
    case CheckType::kChecksum2: return "Checksum2";
    case CheckType::kCrc16: return "Crc16    ";
    case CheckType::kCrc32: return "Crc32    ";
    case CheckType::kNone: break;
  }
  return {};
}

}  // namespace

// 19200 gives 10240 and 1024, 14400 and 38400 both give 14400 and 1440, and any other speed gives
// itself and a tenth of it, so 2400 gives 2400 and 240.
LineRate LineRateFor(std::int64_t port_speed) {
  if (port_speed == 19200) return {10240, 1024};
  if (port_speed == 14400 || port_speed == 38400) return {14400, 1440};
  return {port_speed, port_speed / 10};
}

// Only the first word counts: "2400 BAUD,N,8,1" gives 2400. Empty text, or a word that is not
// wholly a number, gives 0.
std::int64_t PortSpeedFromText(std::string_view line_speed) {
  const auto start = line_speed.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  line_speed.remove_prefix(start);
  line_speed = line_speed.substr(0, line_speed.find_first_of(" ,"));
  std::int64_t speed = 0;
  const auto [end, ec] = std::from_chars(line_speed.data(), line_speed.data() + line_speed.size(), speed);
  if (ec != std::errc() || end != line_speed.data() + line_speed.size()) return 0;
  return speed;
}

// The check word is upper-cased and the result cut to 12 characters: "Zmodem" with kCrc32 becomes
// "Zmodem CRC32".
std::string ProtocolField(std::string_view protocol_name, CheckType check) {
  std::string field(protocol_name);
  field += ' ';
  for (char c : CheckWord(check)) field += AsciiUpper(c);
  if (field.size() > 12) field.resize(12);
  return field;
}

// The text is padded on the left to 5 characters: 65 seconds gives "01:05", a negative count gives
// "00:00", and 6000 seconds gives "100:00", which is not cut.
std::string TimeLeftText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  std::string text = fmt::format("{}:{:02}", seconds / 60, seconds % 60);
  if (text.size() < 5) text.insert(0, 5 - text.size(), '0');
  return text;
}

// Only bytes beyond start_offset count: 20480 of them in 8000 ms give 2560. A zero or negative
// elapsed time gives 0 instead of dividing by it.
double CharactersPerSecond(const TransferStatus& status) {
  if (status.elapsed_ms <= 0) return 0.0;
  const auto moved = static_cast<double>(status.bytes_done - status.start_offset);
  return moved / (static_cast<double>(status.elapsed_ms) / 1000.0);
}

// The figure is not capped: 2560 cps against a nominal 1440 shows 178 percent.
double EfficiencyPercent(double cps, std::int64_t nominal_cps) {
  if (nominal_cps <= 0) return 0.0;
  return cps / static_cast<double>(nominal_cps) * 100.0;
}

// Remaining bytes are clamped at zero, so an overshoot reads 100; a size of zero or less reads 0.
// 1000 bytes of 4000 give 25.
double PercentDone(const TransferStatus& status) {
  if (status.file_size <= 0) return 0.0;
  const std::int64_t remaining = std::max<std::int64_t>(status.file_size - status.bytes_done, 0);
  return (1.0 - static_cast<double>(remaining) / static_cast<double>(status.file_size)) * 100.0;
}

std::string PercentText(double percent) { return fmt::format("  {:4.1f}% Completed  ", percent); }

TransferStatusWindow::TransferStatusWindow(TextScreen& screen, Texts texts,
                                           std::int64_t estimate_rate, std::int64_t nominal_cps)
    : screen_(screen),
      texts_(std::move(texts)),
      estimate_rate_(estimate_rate),
      nominal_cps_(nominal_cps) {}

// The saved snapshot marks the window as open: a second call draws nothing, and only Close clears
// it.
void TransferStatusWindow::Open() {
  if (saved_) return;
  saved_ = screen_.Save();
  screen_.FillRect(kShadedRows, kShadeChar, kShade);
  const std::string producer = fmt::format(" {} {} ", kProductName, kProductVersion);
  screen_.PutText(1 + (80 - static_cast<int>(producer.size())) / 2, kProducerRow, producer,
                  kProducer);
  screen_.FillRect(kTextArea, ' ', kValue);
  screen_.DrawFrame(kFrame, FrameStyle::kDouble, kValue, texts_.header, kName, texts_.footer,
                    kName);
  screen_.SetCursorVisible(false);
  for (const Label& label : kLabels) Put(label.row, label.column, label.text, kLabel);
}

void TransferStatusWindow::Update(const TransferStatus& status) {
  if (!saved_) Open();
  // A file that starts from zero bytes wipes the bar left by the file before it.
  if (status.bytes_done == 0) DrawEmptyBar();

  const std::int64_t remaining = std::max<std::int64_t>(status.file_size - status.bytes_done, 0);
  // A block size below 1 is treated as 1, so the block divisions below never divide by zero.
  const std::int64_t block = std::max(status.block_size, 1);

  // A DOS name has at most 12 characters; a longer host name is cut where
  // the next label begins.
  std::string name = status.file_name.substr(0, 14);
  if (name.size() < 12) name.append(12 - name.size(), ' ');
  Put(1, 13, name, kName);
  // Blanks behind the size and the protocol field clear what a longer
  // earlier value left there.
  Put(2, 13, fmt::format("{:<13}", status.file_size), kValue);
  Put(3, 13, fmt::format("{:<12}", ProtocolField(status.protocol_name, status.check_type)),
      kValue);
  Put(1, 46, Right8(status.bytes_done), kValue);
  Put(2, 46, Right8(remaining), kValue);
  Put(3, 49, TimeLeftText(EstimateSeconds(remaining, estimate_rate_)), kValue);
  Put(5, 22, Right8(status.bytes_done / block), kValue);
  // Blocks done round down and blocks remaining round up: 1500 bytes left in 1024-byte blocks show
  // 2.
  Put(6, 22, Right8((remaining + block - 1) / block), kValue);
  Put(5, 46, Right8(status.block_errors), kValue);
  Put(6, 46, Right8(status.total_errors), kValue);

  const double cps = CharactersPerSecond(status);
  Put(8, 22, Right8(static_cast<std::int64_t>(cps)), kValue);
  Put(8, 46, fmt::format("{:7.0f}%", EfficiencyPercent(cps, nominal_cps_)), kValue);

  const double percent = PercentDone(status);
  // At 25 percent 12 cells are filled; only the filled part is drawn over the empty bar already on
  // screen.
  const int filled = std::min(static_cast<int>(percent / (100.0 / kBarCells)), kBarCells);
  if (filled > 0) Put(10, 3, std::string(static_cast<std::size_t>(filled), static_cast<char>(kFilledBarChar)), kBarFilled);
  if (percent == 0.0) DrawEmptyBar();
  const std::string text = Centred(PercentText(percent), 16);
  Put(11, 1 + (kTextArea.Width() - static_cast<int>(text.size())) / 2, text, kPercent);

  const auto code = static_cast<ProtocolStatus>(static_cast<std::uint16_t>(status.status) % 10000);
  ShowStatusText(ProtocolStatusText(code));
}

// The field is blanked over `width` cells first, so a shorter message leaves no tail of a longer
// one.
void TransferStatusWindow::ShowStatusText(std::string_view text, std::size_t width) {
  Put(12, 10, std::string(width, ' '), kStatus);
  Put(12, 10, text, kStatus);
}

void TransferStatusWindow::Close() {
  if (!saved_) return;
  // Only the rows the window covered go back: the status lines below may
  // have been redrawn meanwhile.
  ScreenSnapshot now = screen_.Save();
  for (int row = kShadedRows.top; row <= kShadedRows.bottom; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const auto i = static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
      now.cells[i] = saved_->cells[i];
    }
  }
  // Restoring the cursor and its visibility undoes the hidden cursor that Open set.
  now.cursor = saved_->cursor;
  now.cursor_visible = saved_->cursor_visible;
  screen_.Restore(now);
  // Once the snapshot is dropped, a later Open saves the screen again.
  saved_.reset();
}

void TransferStatusWindow::Put(int row, int column, std::string_view text,
                               std::uint8_t attribute) {
  // Text stays inside the window's text area.
  const int screen_column = kTextArea.left + column - 1;
  // A text written at window column 46 starts on screen column 59 and keeps at most 9 characters;
  // rows are not checked.
  const int room = kTextArea.right - screen_column + 1;
  if (room <= 0) return;
  if (static_cast<int>(text.size()) > room) text = text.substr(0, static_cast<std::size_t>(room));
  screen_.PutText(screen_column, kTextArea.top + row - 1, text, attribute);
}

void TransferStatusWindow::DrawEmptyBar() {
  Put(10, 3, std::string(kBarCells, static_cast<char>(kEmptyBarChar)), kBarEmpty);
}

}  // namespace ostrel
