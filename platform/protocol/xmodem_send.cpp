// Sending by Xmodem, Xmodem-1K(-G), Ymodem and Ymodem-G. The receiver's
// start byte decides the check: 'C' CRC-16, NAK the checksum, 'G' CRC-16
// streamed without ACKs (only for a G kind; others take it for 'C'). Blocks
// of 1024 bytes go only with CRC-16, and a file's last 896 bytes or fewer
// go in 128-byte blocks, which wastes less padding. Each block is sent again
// on NAK or silence, ten times at most.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/protocol/xmodem.hpp"
#include "platform/protocol/xmodem_kind.hpp"
#include "platform/protocol/xmodem_link.hpp"
#include "platform/protocol/ymodem_header.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel {
namespace {

using namespace xmodem;

// The tail of a file short enough to go in 128-byte blocks.
constexpr std::int64_t kShortTail = 896;

class SentFile {
 public:
  [[nodiscard]] bool Open(const std::string& path) {
    fd_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!fd_.Valid() || ::fstat(fd_.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size_ = info.st_size;
    mtime_ = info.st_mtim.tv_sec;
    return true;
  }
  // Reads up to `out.size()` bytes; the count, 0 at the end, -1 on error.
  [[nodiscard]] long Read(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::read(fd_.Get(), out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
  }
  [[nodiscard]] std::int64_t size() const { return size_; }
  [[nodiscard]] std::int64_t mtime() const { return mtime_; }

 private:
  UniqueFd fd_;
  std::int64_t size_ = 0;
  std::int64_t mtime_ = 0;
};

std::string FinalComponent(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

class Sender {
 public:
  Sender(Line& line, Clock& clock, const EngineOptions& options, TransferObserver& observer)
      : options_(options),
        traits_(TraitsOf(options.protocol)),
        link_(line, clock, observer, ProtocolNameOf(options.protocol, BlockCheck::kCrc16)),
        ack_wait_ms_(2 * options.char_wait_ms + kPurgeQuietMs) {
    link_.SetCheck(check_);
  }

  EngineResult Run() {
    link_.Show();
    ProtocolStatus status = traits_.batch ? SendBatch() : SendSingle();
    // The other end has confirmed the last step, so the transfer stands even
    // if it hangs up before our last bytes have drained.
    if (status == ProtocolStatus::kOk) (void)link_.Drain();
    if (ShouldCancelPeer(status)) link_.Cancel();
    return link_.Finish(status, std::move(files_done_));
  }

 private:
  void UseCheck(BlockCheck check) {
    check_ = check;
    link_.SetCheck(check);
    link_.SetProtocolName(ProtocolNameOf(options_.protocol, check));
  }

  // ---- Xmodem: the first file of the list; Xmodem carries one ------------

  ProtocolStatus SendSingle() {
    if (options_.files.empty()) return ProtocolStatus::kFileError;
    SentFile file;
    if (!file.Open(options_.files.front())) return ProtocolStatus::kFileError;
    link_.StartFile(FinalComponent(options_.files.front()), file.size());
    ProtocolStatus status = AwaitStart(true);
    if (status != ProtocolStatus::kOk) return status;
    status = SendData(file);
    if (status != ProtocolStatus::kOk) return status;
    files_done_.push_back(options_.files.front());
    return ProtocolStatus::kOk;
  }

  // ---- Ymodem: block 0 before each file, an empty one at the end ---------

  ProtocolStatus SendBatch() {
    bool first = true;
    for (const std::string& path : options_.files) {
      SentFile file;
      if (!file.Open(path)) return ProtocolStatus::kFileError;
      const std::string name = FinalComponent(path);
      link_.StartFile(name, file.size());
      ProtocolStatus status = AwaitStart(first);
      if (status != ProtocolStatus::kOk) return status;
      first = false;
      const std::vector<std::uint8_t> header = EncodeFileHeader(
          {name, file.size(), file.mtime()},
          static_cast<int>(options_.files.size() - files_done_.size()), BytesLeft());
      status = SendFileHeader(header);
      if (status != ProtocolStatus::kOk) return status;
      status = SendData(file);
      if (status != ProtocolStatus::kOk) return status;
      files_done_.push_back(path);
    }
    ProtocolStatus status = AwaitStart(first);
    if (status != ProtocolStatus::kOk) return status;
    const std::vector<std::uint8_t> end =
        EncodeBlock(0, EncodeEndOfBatch(), kShortBlock, check_, 0);
    if (streaming_) return link_.Write(end);  // a streaming receiver does not answer it
    return SendConfirmed(end, false);
  }

  std::int64_t BytesLeft() const {
    std::int64_t total = 0;
    for (std::size_t i = files_done_.size(); i < options_.files.size(); ++i) {
      struct stat info {};
      if (::stat(options_.files[i].c_str(), &info) == 0) total += info.st_size;
    }
    return total;
  }

  // Block 0 goes until it is ACKed and the receiver asks for the data (a
  // streaming receiver only asks).
  ProtocolStatus SendFileHeader(const std::vector<std::uint8_t>& data) {
    const int block_size = static_cast<int>(data.size());
    const std::vector<std::uint8_t> block = EncodeBlock(0, data, block_size, check_, 0);
    for (;;) {
      ProtocolStatus status = link_.Write(block);
      if (status != ProtocolStatus::kOk) return status;
      bool acked = streaming_;
      for (;;) {
        std::uint8_t reply = 0;
        status = link_.ReadByte(reply, ack_wait_ms_);
        if (status == ProtocolStatus::kTimeout) break;
        if (status != ProtocolStatus::kOk) return status;
        if (reply == kAck) {
          acked = true;
        } else if (reply == kCrcStart || reply == kStreamStart || reply == kNak) {
          if (acked) return ProtocolStatus::kOk;
          break;  // asked again before any ACK: block 0 did not arrive
        } else if (reply == kCan && link_.SecondCancel()) {
          return ProtocolStatus::kCancelledByPeer;
        }
      }
      link_.CountError();
      if (link_.status().block_errors >= kRetryLimit) return ProtocolStatus::kTooManyErrors;
    }
  }

  // Waits for the receiver's start byte and takes the check (and for the G
  // kinds, streaming) from the first one. The first wait of a transfer may
  // take all the handshake tries; later ones wait as long.
  ProtocolStatus AwaitStart(bool first) {
    for (int attempt = 0; attempt < options_.handshake_tries; ++attempt) {
      std::uint8_t byte = 0;
      const ProtocolStatus status = link_.ReadByte(byte, options_.handshake_wait_ms);
      if (status == ProtocolStatus::kTimeout) continue;
      if (status != ProtocolStatus::kOk) return status;
      if (byte == kCan && link_.SecondCancel()) return ProtocolStatus::kCancelledByPeer;
      if (byte != kCrcStart && byte != kStreamStart && byte != kNak) continue;
      if (first) {
        UseCheck(byte == kNak ? BlockCheck::kChecksum : BlockCheck::kCrc16);
        streaming_ = traits_.streaming && byte == kStreamStart;
      }
      return ProtocolStatus::kOk;
    }
    return ProtocolStatus::kHandshakeFailed;
  }

  // Blocks 1, 2, ... of a file, then the EOT.
  ProtocolStatus SendData(SentFile& file) {
    const bool long_blocks = traits_.long_blocks && check_ == BlockCheck::kCrc16;
    std::uint8_t number = 1;
    std::int64_t sent = 0;
    std::vector<std::uint8_t> data(kLongBlock);
    bool acked_any = false;
    for (;;) {
      const int block_size =
          long_blocks && file.size() - sent > kShortTail ? kLongBlock : kShortBlock;
      const long got = file.Read(std::span(data).first(static_cast<std::size_t>(block_size)));
      if (got < 0) return ProtocolStatus::kFileError;
      if (got == 0) break;
      const std::vector<std::uint8_t> block = EncodeBlock(
          number, std::span(data).first(static_cast<std::size_t>(got)), block_size, check_);
      const ProtocolStatus status =
          streaming_ ? SendStreamed(block) : SendConfirmed(block, acked_any);
      if (status != ProtocolStatus::kOk) return status;
      acked_any = true;
      sent += got;
      ++number;
      link_.BlockDone(sent, block_size);
    }
    return SendEot();
  }

  // A streamed block: only a cancel from the receiver is looked for.
  ProtocolStatus SendStreamed(const std::vector<std::uint8_t>& block) {
    const ProtocolStatus status = link_.Write(block);
    if (status != ProtocolStatus::kOk) return status;
    return DropStaleAnswers();
  }

  // Drops answers that have arrived unasked (a late ACK or NAK for a block
  // already settled), watching only for a cancel.
  ProtocolStatus DropStaleAnswers() {
    for (;;) {
      std::uint8_t byte = 0;
      const ProtocolStatus got = link_.ReadByte(byte, 0);
      if (got == ProtocolStatus::kTimeout) return ProtocolStatus::kOk;
      if (got != ProtocolStatus::kOk) return got;
      if (byte == kCan && link_.SecondCancel()) return ProtocolStatus::kCancelledByPeer;
    }
  }

  // A block sent until it is ACKed. Before the first ACK of a file a 'C'
  // is the receiver still asking to start: the block is sent again.
  ProtocolStatus SendConfirmed(const std::vector<std::uint8_t>& block, bool acked_any) {
    for (;;) {
      ProtocolStatus status = DropStaleAnswers();
      if (status != ProtocolStatus::kOk) return status;
      status = link_.Write(block);
      if (status != ProtocolStatus::kOk) return status;
      for (;;) {
        std::uint8_t reply = 0;
        status = link_.ReadByte(reply, ack_wait_ms_);
        if (status == ProtocolStatus::kTimeout) break;
        if (status != ProtocolStatus::kOk) return status;
        if (reply == kAck) return ProtocolStatus::kOk;
        if (reply == kNak || (reply == kCrcStart && !acked_any)) break;
        if (reply == kCan && link_.SecondCancel()) return ProtocolStatus::kCancelledByPeer;
      }
      link_.CountError();
      if (link_.status().block_errors >= kRetryLimit) return ProtocolStatus::kTooManyErrors;
    }
  }

  // EOT until it is ACKed: a receiver may NAK the first one to be sure it
  // was no noise.
  ProtocolStatus SendEot() {
    for (int attempt = 0; attempt < kRetryLimit; ++attempt) {
      ProtocolStatus status = link_.WriteByte(kEot);
      if (status != ProtocolStatus::kOk) return status;
      for (;;) {
        std::uint8_t reply = 0;
        status = link_.ReadByte(reply, ack_wait_ms_);
        if (status == ProtocolStatus::kTimeout) break;
        if (status != ProtocolStatus::kOk) return status;
        if (reply == kAck) return ProtocolStatus::kOk;
        if (reply == kNak) break;
        if (reply == kCan && link_.SecondCancel()) return ProtocolStatus::kCancelledByPeer;
      }
    }
    return ProtocolStatus::kTooManyErrors;
  }

  const EngineOptions& options_;
  const KindTraits traits_;
  BlockLink link_;
  // The receiver drives the recovery: it answers a bad or missing block
  // within a block wait and a purge. The sender waits longer than that, so
  // that its own resend does not cross the receiver's NAK and leave an
  // extra ACK that would be taken for the next block's.
  const std::int64_t ack_wait_ms_;
  BlockCheck check_ = BlockCheck::kCrc16;
  bool streaming_ = false;
  std::vector<std::string> files_done_;
};

}  // namespace

EngineResult XmodemSend(Line& line, Clock& clock, const EngineOptions& options,
                        TransferObserver& observer) {
  Sender sender(line, clock, options, observer);
  return sender.Run();
}

}  // namespace ostrel
