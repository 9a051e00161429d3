// Receiving by Xmodem, Xmodem-1K(-G), Ymodem and Ymodem-G. The receiver
// drives: it asks for the start ('C', 'G', or NAK for the checksum), answers
// every block with ACK or NAK (nothing while streaming), NAKs the first EOT
// and ACKs the repeated one, and in a batch asks again for each block 0
// until the empty one ends the batch.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/protocol/xmodem.hpp"
#include "platform/protocol/xmodem_kind.hpp"
#include "platform/protocol/xmodem_link.hpp"
#include "platform/protocol/ymodem_header.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel {
namespace {

using namespace xmodem;

// A file being received. It is created (or emptied) when its first block
// is due and never removed: a partial file after a failure stays.
class ReceivedFile {
 public:
  [[nodiscard]] bool Open(const std::string& path) {
    // No symbolic link is followed, so a received file never lands outside
    // the directory through one left there.
    fd_.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    path_ = path;
    return fd_.Valid();
  }
  [[nodiscard]] bool Write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_.Get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Gives the file the sender's date (seconds since 1970, 0 = none) and
  // closes it.
  [[nodiscard]] bool Close(std::int64_t mtime) {
    if (mtime > 0) {
      const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(mtime), 0}};
      (void)::futimens(fd_.Get(), times);
    }
    return ::close(fd_.Release()) == 0;
  }
  [[nodiscard]] bool IsOpen() const { return fd_.Valid(); }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  UniqueFd fd_;
  std::string path_;
};

class Receiver {
 public:
  Receiver(Line& line, Clock& clock, const EngineOptions& options, TransferObserver& observer)
      : options_(options),
        traits_(TraitsOf(options.protocol)),
        link_(line, clock, observer, ProtocolNameOf(options.protocol, BlockCheck::kCrc16)),
        purge_quiet_ms_(std::min(kPurgeQuietMs, options.char_wait_ms)) {
    link_.SetCheck(check_);
  }

  EngineResult Run() {
    link_.Show();
    ProtocolStatus status = traits_.batch ? ReceiveBatch() : ReceiveSingle();
    if (status == ProtocolStatus::kOk) Linger();
    // The other end has confirmed the last step, so the transfer stands even
    // if it hangs up before our last bytes have drained.
    if (status == ProtocolStatus::kOk) (void)link_.Drain();
    if (ShouldCancelPeer(status)) link_.Cancel();
    return link_.Finish(status, std::move(files_done_));
  }

 private:
  [[nodiscard]] std::uint8_t StartChar() const {
    if (traits_.streaming) return kStreamStart;
    return check_ == BlockCheck::kCrc16 ? kCrcStart : kNak;
  }

  void UseCheck(BlockCheck check) {
    check_ = check;
    link_.SetCheck(check);
    link_.SetProtocolName(ProtocolNameOf(options_.protocol, check));
  }

  [[nodiscard]] std::optional<std::string> TargetPath(std::string_view sender_name) const {
    const std::optional<std::string> name = SafeReceiveName(sender_name);
    if (!name) return std::nullopt;
    std::string path = options_.receive_dir;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path + *name;
  }

  // After the last ACK: if it was lost, the sender repeats its EOT or its
  // end-of-batch block; it is answered again until the line stays quiet.
  void Linger() {
    for (;;) {
      std::uint8_t byte = 0;
      if (link_.ReadByte(byte, purge_quiet_ms_) != ProtocolStatus::kOk) return;
      if (byte == kSoh && link_.Purge(purge_quiet_ms_) != ProtocolStatus::kOk) return;
      if ((byte == kEot || byte == kSoh) && link_.WriteByte(kAck) != ProtocolStatus::kOk) return;
    }
  }

  // ---- Xmodem: one file, stored under the name the door chose ------------

  ProtocolStatus ReceiveSingle() {
    const std::optional<std::string> path = TargetPath(options_.xmodem_name);
    if (!path) return ProtocolStatus::kFileError;
    std::uint8_t header = 0;
    ProtocolStatus status = AwaitFirstBlock(header);
    if (status != ProtocolStatus::kOk) return status;
    ReceivedFile file;
    if (!file.Open(*path)) return ProtocolStatus::kFileError;
    link_.StartFile(*SafeReceiveName(options_.xmodem_name), 0);
    status = ReceiveData(file, std::nullopt, header);
    if (status != ProtocolStatus::kOk) return status;
    if (!file.Close(0)) return ProtocolStatus::kFileError;
    files_done_.push_back(*path);
    return ProtocolStatus::kOk;
  }

  // Asks for the start until the sender's first block (or EOT) begins. A
  // plain Xmodem receiver asks for CRC-16 a few times, then falls back to
  // the checksum for a sender that knows nothing else.
  ProtocolStatus AwaitFirstBlock(std::uint8_t& header) {
    const bool may_fall_back = !traits_.streaming;
    const int crc_tries = std::min(4, (options_.handshake_tries + 1) / 2);
    for (int attempt = 0; attempt < options_.handshake_tries; ++attempt) {
      if (may_fall_back && attempt == crc_tries) UseCheck(BlockCheck::kChecksum);
      ProtocolStatus status = link_.WriteByte(StartChar());
      if (status != ProtocolStatus::kOk) return status;
      status = link_.ReadByte(header, options_.handshake_wait_ms);
      if (status == ProtocolStatus::kTimeout) continue;
      if (status != ProtocolStatus::kOk) return status;
      if (header == kSoh || header == kStx || header == kEot) return ProtocolStatus::kOk;
      if (header == kCan && link_.SecondCancel()) return ProtocolStatus::kCancelledByPeer;
    }
    return ProtocolStatus::kHandshakeFailed;
  }

  // ---- Ymodem: block 0 names each file ------------------------------------

  ProtocolStatus ReceiveBatch() {
    for (;;) {
      std::vector<std::uint8_t> block0;
      ProtocolStatus status = AwaitFileHeader(block0);
      if (status != ProtocolStatus::kOk) return status;
      const YmodemFileInfo info = ParseFileHeader(block0);
      if (info.name.empty()) {
        // The end of the batch. A streaming sender may be gone already
        // without waiting for this ACK: the batch is complete either way.
        (void)link_.WriteByte(kAck);
        return ProtocolStatus::kOk;
      }
      const std::optional<std::string> path = TargetPath(info.name);
      if (!path) return ProtocolStatus::kProtocolError;
      ReceivedFile file;
      if (!file.Open(*path)) return ProtocolStatus::kFileError;
      link_.StartFile(*SafeReceiveName(info.name), info.size.value_or(0));
      // The sender waits for the start of the data after the ACK.
      const std::uint8_t answer[2] = {kAck, StartChar()};
      status = link_.Write(answer);
      if (status != ProtocolStatus::kOk) return status;
      status = ReceiveData(file, info.size, std::nullopt);
      if (status != ProtocolStatus::kOk) return status;
      if (!file.Close(info.mtime)) return ProtocolStatus::kFileError;
      files_done_.push_back(*path);
    }
  }

  // Asks for a block 0 and reads it whole.
  ProtocolStatus AwaitFileHeader(std::vector<std::uint8_t>& data) {
    int errors = 0;
    bool ask = true;
    while (errors < std::max(options_.handshake_tries, kRetryLimit)) {
      if (ask) {
        const ProtocolStatus status = link_.WriteByte(StartChar());
        if (status != ProtocolStatus::kOk) return status;
      }
      ask = true;
      std::uint8_t header = 0;
      ProtocolStatus status = link_.ReadByte(header, options_.handshake_wait_ms);
      if (status == ProtocolStatus::kTimeout) {
        ++errors;
        continue;
      }
      if (status != ProtocolStatus::kOk) return status;
      if (header == kCan && link_.SecondCancel()) return ProtocolStatus::kCancelledByPeer;
      if (header == kEot) {
        // The last file's EOT again: our ACK was lost.
        status = link_.WriteByte(kAck);
        if (status != ProtocolStatus::kOk) return status;
        ++errors;
        continue;
      }
      if (header != kSoh && header != kStx) {
        ask = false;  // noise: keep waiting without asking again
        ++errors;
        continue;
      }
      const int block_size = header == kStx ? kLongBlock : kShortBlock;
      std::vector<std::uint8_t> body(
          static_cast<std::size_t>(BodySize(block_size, BlockCheck::kCrc16)));
      status = link_.ReadExact(body, options_.char_wait_ms);
      if (status != ProtocolStatus::kOk && status != ProtocolStatus::kTimeout) return status;
      const DecodedBlock block = status == ProtocolStatus::kOk
                                     ? DecodeBlockBody(body, block_size, BlockCheck::kCrc16)
                                     : DecodedBlock{BlockFault::kBadCheck, 0, {}};
      if (block.fault == BlockFault::kNone && block.number == 0) {
        data.assign(block.data.begin(), block.data.end());
        return ProtocolStatus::kOk;
      }
      // A good data block where a header is due: the ends are out of step.
      if (block.fault == BlockFault::kNone) return ProtocolStatus::kProtocolError;
      if (traits_.streaming) return ProtocolStatus::kProtocolError;
      link_.CountError();
      ++errors;
      status = link_.Purge(purge_quiet_ms_);
      if (status != ProtocolStatus::kOk) return status;
      status = link_.WriteByte(kNak);
      if (status != ProtocolStatus::kOk) return status;
      ask = false;
    }
    return ProtocolStatus::kHandshakeFailed;
  }

  // ---- The data blocks of one file ---------------------------------------

  // Takes blocks 1, 2, ... up to the EOT. `size` (Ymodem) limits what is
  // stored, dropping the padding; without it whole blocks are kept.
  // `first_header` is a block start already read by the handshake.
  ProtocolStatus ReceiveData(ReceivedFile& file, std::optional<std::int64_t> size,
                             std::optional<std::uint8_t> first_header) {
    std::uint8_t expected = 1;
    bool started = false;  // a data block has arrived
    bool eot_seen = false;
    std::int64_t stored = 0;
    std::int64_t received = 0;
    std::vector<std::uint8_t> body;
    for (;;) {
      std::uint8_t header = 0;
      ProtocolStatus status = ProtocolStatus::kOk;
      if (first_header) {
        header = *first_header;
        first_header.reset();
      } else {
        status = link_.ReadByte(header, options_.char_wait_ms);
      }
      if (status == ProtocolStatus::kTimeout) {
        if (traits_.streaming) return status;
        status = Retry(started ? kNak : StartChar());
        if (status != ProtocolStatus::kOk) return status;
        continue;
      }
      if (status != ProtocolStatus::kOk) return status;

      if (header == kEot) {
        // A lone EOT may be noise: the first is NAKed, the repeat ACKed.
        // A streaming sender expects the ACK at once.
        if (traits_.streaming || eot_seen) return link_.WriteByte(kAck);
        eot_seen = true;
        status = link_.WriteByte(kNak);
        if (status != ProtocolStatus::kOk) return status;
        continue;
      }
      if (header == kCan && link_.SecondCancel()) return ProtocolStatus::kCancelledByPeer;
      if (header != kSoh && header != kStx) {
        if (traits_.streaming) return ProtocolStatus::kProtocolError;
        status = Retry(kNak);
        if (status != ProtocolStatus::kOk) return status;
        continue;
      }
      eot_seen = false;

      const int block_size = header == kStx ? kLongBlock : kShortBlock;
      body.resize(static_cast<std::size_t>(BodySize(block_size, check_)));
      status = link_.ReadExact(body, options_.char_wait_ms);
      if (status != ProtocolStatus::kOk && status != ProtocolStatus::kTimeout) return status;
      const DecodedBlock block = status == ProtocolStatus::kOk
                                     ? DecodeBlockBody(body, block_size, check_)
                                     : DecodedBlock{BlockFault::kBadCheck, 0, {}};
      if (block.fault != BlockFault::kNone) {
        if (traits_.streaming) return ProtocolStatus::kProtocolError;
        status = Retry(kNak);
        if (status != ProtocolStatus::kOk) return status;
        continue;
      }
      if (block.number == static_cast<std::uint8_t>(expected - 1)) {
        // The sender did not get our ACK and sent the block again (block 0
        // of a batch too, which also wants the start once more).
        if (traits_.streaming) return ProtocolStatus::kProtocolError;
        status = link_.WriteByte(kAck);
        if (status == ProtocolStatus::kOk && !started) status = link_.WriteByte(StartChar());
        if (status != ProtocolStatus::kOk) return status;
        continue;
      }
      if (block.number != expected) return ProtocolStatus::kProtocolError;  // out of step

      std::span<const std::uint8_t> keep = block.data;
      if (size) {
        const std::int64_t room = std::max<std::int64_t>(0, *size - stored);
        keep = keep.first(static_cast<std::size_t>(std::min<std::int64_t>(room, block_size)));
      }
      if (!file.Write(keep)) return ProtocolStatus::kFileError;
      stored += static_cast<std::int64_t>(keep.size());
      received += block_size;
      started = true;
      ++expected;
      if (!traits_.streaming) {
        status = link_.WriteByte(kAck);
        if (status != ProtocolStatus::kOk) return status;
      }
      link_.BlockDone(size ? stored : received, block_size);
    }
  }

  // One error on the current block: after the line has gone quiet, asks for
  // the block again with `answer`, or gives up after too many.
  ProtocolStatus Retry(std::uint8_t answer) {
    link_.CountError();
    if (link_.status().block_errors >= kRetryLimit) return ProtocolStatus::kTooManyErrors;
    const ProtocolStatus status = link_.Purge(purge_quiet_ms_);
    if (status != ProtocolStatus::kOk) return status;
    return link_.WriteByte(answer);
  }

  const EngineOptions& options_;
  const KindTraits traits_;
  BlockLink link_;
  const std::int64_t purge_quiet_ms_;
  BlockCheck check_ = BlockCheck::kCrc16;
  std::vector<std::string> files_done_;
};

}  // namespace

EngineResult XmodemReceive(Line& line, Clock& clock, const EngineOptions& options,
                           TransferObserver& observer) {
  Receiver receiver(line, clock, options, observer);
  return receiver.Run();
}

}  // namespace ostrel
