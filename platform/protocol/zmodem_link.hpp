// What both ends of a Zmodem transfer share: the line with its input side,
// the output buffer that frames are put together in before one write, and
// the status the observer is shown.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/line.hpp"
#include "platform/protocol/protocol_engine.hpp"
#include "platform/protocol/zmodem_frame.hpp"
#include "platform/protocol/zmodem_input.hpp"

namespace ostrel::zmodem {

class ZmodemLink {
 public:
  ZmodemLink(Line& line, Clock& clock, TransferObserver& observer);

  ZmodemInput& input() { return input_; }
  ZdleEncoder& encoder() { return encoder_; }
  std::vector<std::uint8_t>& out() { return out_; }
  TransferStatus& status() { return status_; }

  // Writes what the output buffer holds and empties it. kOk, or the status
  // the transfer fails with.
  [[nodiscard]] ProtocolStatus Flush();
  // A hex header, written at once.
  [[nodiscard]] ProtocolStatus SendHex(const Header& header);

  // Stops the other end: the abort string, written and drained; then what
  // the other end still sends is read away until it falls quiet. The
  // transfer ends with `why`, which is returned.
  ProtocolStatus Cancel(ProtocolStatus why);
  // Waits until our output has left (never throws it away).
  void Drain();

  // Starts the clock of a new file and shows it.
  void StartFile(std::string_view name, std::int64_t size, std::int64_t start_offset);
  void Show();
  // Counts one error on the current block and in all.
  void CountError();
  [[nodiscard]] bool AbortRequested() { return observer_.AbortRequested(); }
  // The transfer's end result, shown once more.
  EngineResult Finish(ProtocolStatus status, std::vector<std::string> files_done);

 private:
  Line& line_;
  Clock& clock_;
  TransferObserver& observer_;
  ZmodemInput input_;
  ZdleEncoder encoder_;
  std::vector<std::uint8_t> out_;
  TransferStatus status_;
  std::int64_t file_start_ms_ = 0;
  bool shown_ = false;
};

}  // namespace ostrel::zmodem
