// `MessageBase`: the door's access layer to the board's Hudson message base.
//
// The six base files lie in one host directory (`MsgBasePath`, resolved by
// the caller). The board, its mail tossers and the door on other nodes use
// them at the same time, so:
//   - every file is found whatever its case on disk and opened read/write
//     with deny-none sharing (a plain open), and is closed again when the
//     operation is over; nothing read from MSGINFO.BBS is kept between
//     operations;
//   - every write of a header and every append of a message happens under
//     the one-byte lock on MSGINFO.BBS when `LockingAvailable` is true; an
//     append whose lock cannot be had within its retries writes nothing
//     (two writers unlocked would share message numbers). The retries wait
//     real time with the machine's clock, whatever its pause scale: a lock
//     wait is no pause the caller sees;
//   - reads take no lock.
// A failed open, seek, read or write throws RunTimeError (the run-time error
// path). Damaged contents never crash a reader: counted lengths are clamped,
// a text that runs past the end of MSGTXT.BBS ends there, and scans pass
// over index entries whose board is outside 1..200.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/msg_records.hpp"
#include "platform/clock.hpp"
#include "platform/directory_watch.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

class RegionLock;

inline constexpr std::string_view kMsgInfoFile = "MSGINFO.BBS";
inline constexpr std::string_view kMsgIdxFile = "MSGIDX.BBS";
inline constexpr std::string_view kMsgToIdxFile = "MSGTOIDX.BBS";
inline constexpr std::string_view kMsgHdrFile = "MSGHDR.BBS";
inline constexpr std::string_view kMsgTxtFile = "MSGTXT.BBS";
inline constexpr std::string_view kLastReadFile = "LASTREAD.BBS";
inline constexpr std::string_view kEchomailFile = "ECHOMAIL.BBS";
inline constexpr std::string_view kNetmailFile = "NETMAIL.BBS";

// The most text records the door writes for one message.
inline constexpr std::size_t kMaxWrittenBlocks = 255;
// The highest message number an int16 `MsgNum` can carry.
inline constexpr std::uint16_t kHighestMsgNum = 32767;

// The host path of a file of the base directory: the spelling found on disk
// when the file exists in any case, else `name` as given.
[[nodiscard]] std::string BaseFilePath(const std::string& host_dir, std::string_view name);

// Makes an empty base in an existing directory: MSGINFO.BBS holds one
// record of zeros, every other file of the base is empty. Existing files
// (in any case) are overwritten. Throws RunTimeError on failure.
void CreateEmptyBase(const std::string& host_dir);

// Records of one file read ahead: a piece of records from `first` on, read
// in one go.
template <typename Record>
struct RecordPiece {
  std::vector<Record> records;  // `count` of them hold what was read
  std::int64_t first = 0;
  std::size_t count = 0;
};

// Reads headers and texts with MSGHDR.BBS and MSGTXT.BBS held open, for a
// step that reads many messages front to back (the export scan). Both
// files are read ahead in pieces of kReadAheadBytes (or a whole text when
// it is longer), so that such a scan reads each file about once, in large
// reads: a header or text inside the piece read last comes from memory. A
// change that another program makes to a record after its piece was read
// is seen when a later request needs that piece again. Closes both files
// when it goes.
class MessageReader {
 public:
  static constexpr std::size_t kReadAheadBytes = 64 * 1024;

  explicit MessageReader(const std::string& host_dir);

  [[nodiscard]] std::int64_t HeaderCount() const { return hdr_.RecordCount(); }
  [[nodiscard]] MsgHdrRecord ReadHeader(std::int64_t position);
  // The same header where it lies in the reader's piece, valid until the
  // next header read.
  [[nodiscard]] const MsgHdrRecord& HeaderAt(std::int64_t position);
  // For a damaged base whose MSGIDX.BBS runs longer than MSGHDR.BBS: the
  // DOS number of a failed read (0 = read) instead of a run-time error.
  [[nodiscard]] std::uint16_t TryReadHeader(std::int64_t position, MsgHdrRecord& out);
  // The records StartBlock .. StartBlock + NumBlocks - 1 (the whole 16-bit
  // count); a run that reaches past the end of MSGTXT.BBS ends there.
  [[nodiscard]] std::vector<MsgTxtRecord> ReadTextRecords(const MsgHdrRecord& header);
  // The same records where they lie in the reader's piece, valid until the
  // next text read; the second form for a run given by its numbers.
  [[nodiscard]] std::span<const MsgTxtRecord> TextRecords(const MsgHdrRecord& header);
  [[nodiscard]] std::span<const MsgTxtRecord> TextRecords(std::uint16_t start_block,
                                                          std::uint16_t num_blocks);
  [[nodiscard]] std::string ReadText(const MsgHdrRecord& header);

 private:
  RecordFile hdr_;
  RecordFile txt_;
  RecordPiece<MsgHdrRecord> headers_;
  RecordPiece<MsgTxtRecord> texts_;
};

// Outcome of reading the caller's LASTREAD.BBS record at start-up, where
// each failure has its own message.
enum class LastReadStatus {
  kOk,
  kBadPosition,  // the record number cannot be positioned to (negative)
  kShortRead,    // the file holds no whole record there
};

enum class AppendStatus {
  kAppended,
  kBaseFull,  // no message number or text record number is left
  kBadBoard,  // the header's Board is outside 1..200; nothing written
  kLockBusy,  // the base's lock could not be had; nothing written
};

struct AppendResult {
  AppendStatus status = AppendStatus::kBaseFull;
  std::int16_t msg_num = 0;
  std::int64_t header_record = 0;  // where the header landed in MSGHDR.BBS
  std::uint16_t start_block = 0;
  std::uint16_t num_blocks = 0;
};

enum class MailKind { kEchomail, kNetmail };

class MessageBase {
 public:
  // Visits one index entry with its 0-based position; returns false to stop.
  using IndexVisitor = std::function<bool(std::int64_t position, const MsgIdxRecord& entry)>;

  MessageBase(std::string host_dir, Clock& clock);
  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;
  ~MessageBase();

  // While a FileHold lives, appends keep MSGINFO.BBS, MSGTXT.BBS,
  // MSGHDR.BBS, MSGTOIDX.BBS, MSGIDX.BBS, the lock's own descriptor of
  // MSGINFO.BBS and the mail processor's ECHOMAIL.BBS / NETMAIL.BBS open
  // from one message to the next (a packet of replies then costs a few
  // calls per message). Each append still takes the lock first and, under
  // it, makes sure every held descriptor is still the file of its name; a
  // file another program has replaced, renamed or removed meanwhile is
  // opened again. The files close when it goes; a hold inside another
  // leaves them to the outer one. A Lock taken during a hold goes before it.
  class FileHold {
   public:
    explicit FileHold(const MessageBase& base);
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    ~FileHold();

   private:
    const MessageBase& base_;
    bool owner_ = false;
  };

  // Inside a FileHold, an AppendRun keeps the lock from one append to the
  // next: the run's first append takes it and makes its checks as ever,
  // and the appends after it find the files as that one left them (no
  // writer that keeps the lock can have moved anything meanwhile), so they
  // take neither the lock nor a look again. The lock is released when the
  // run ends. A run is kept short, and nothing slow (no output to the
  // caller) happens while it lives: other nodes wait for it. Outside a
  // FileHold, or where locking is not available, it changes nothing.
  class AppendRun {
   public:
    explicit AppendRun(const MessageBase& base);
    AppendRun(const AppendRun&) = delete;
    AppendRun& operator=(const AppendRun&) = delete;
    ~AppendRun();

   private:
    const MessageBase& base_;
  };

  [[nodiscard]] const std::string& Directory() const { return dir_; }
  [[nodiscard]] std::string FilePath(std::string_view name) const {
    return BaseFilePath(dir_, name);
  }

  [[nodiscard]] bool LockingAvailable() const { return locking_available_; }
  void SetLockingAvailable(bool on) { locking_available_ = on; }

  // The start-up test: lock byte 407 of MSGINFO.BBS with 15 retries. DOS
  // failure 1 (no locking on this file system) turns locking off; success
  // releases the test lock and turns it on; anything else leaves it off.
  // Returns `LockingAvailable`. Opening MSGINFO.BBS fails as a run-time error.
  bool RunLockTest();

  // The lock around a write. While it exists the MSGINFO.BBS byte is held
  // (when locking is available and the lock could be had); it is released,
  // with the same retry rule, when it goes.
  class Lock {
   public:
    Lock(Lock&&) noexcept;
    Lock& operator=(Lock&&) = delete;
    ~Lock();
    [[nodiscard]] bool Held() const;

   private:
    friend class MessageBase;
    explicit Lock(const MessageBase& base);
    std::unique_ptr<RegionLock> own_;  // the lock's own descriptor, when none is held
    RegionLock* region_ = nullptr;     // own_ or the one a FileHold keeps
    Clock* clock_;
  };
  [[nodiscard]] Lock TakeLock() const { return Lock(*this); }

  [[nodiscard]] MsgInfoRecord ReadInfo() const;
  // The same for a caller with a message of its own: the DOS number of a
  // failed open or read (0 = read).
  [[nodiscard]] std::uint16_t TryReadInfo(MsgInfoRecord& out) const;

  // The whole of MSGIDX.BBS in one read; element i is the entry at
  // position i (entries of any board, deleted ones included).
  [[nodiscard]] std::vector<MsgIdxRecord> ReadIndex() const;
  // MSGIDX.BBS front to back / back to front, passing over entries whose
  // board is outside 1..200.
  void ScanIndex(const IndexVisitor& visit) const;
  void ScanIndexBackward(const IndexVisitor& visit) const;

  [[nodiscard]] MessageReader OpenReader() const { return MessageReader(dir_); }
  [[nodiscard]] MsgHdrRecord ReadHeader(std::int64_t position) const;
  [[nodiscard]] std::vector<MsgTxtRecord> ReadTextRecords(const MsgHdrRecord& header) const;
  [[nodiscard]] std::string ReadText(const MsgHdrRecord& header) const;

  // The caller's pointers at `user_record` (the signed 16-bit user record
  // number of the drop file, widened). Opening LASTREAD.BBS fails as a
  // run-time error; the two start-up failures come back as a status.
  [[nodiscard]] LastReadStatus TryReadLastRead(std::int32_t user_record,
                                               LastReadRecord& out) const;
  [[nodiscard]] LastReadRecord ReadLastRead(std::int32_t user_record) const;
  void WriteLastRead(std::int32_t user_record, const LastReadRecord& record) const;

  // Sets or clears `AttrReceived` of the header at `position` under the
  // lock: read, change bit 4 of MsgAttr, write back. Nothing else changes.
  // With `only_msg_num`, a header that no longer carries that number (the
  // base was rebuilt since the position was taken) is left alone. Returns
  // whether the header was written.
  bool SetReceived(std::int64_t position, bool received,
                   std::optional<std::int16_t> only_msg_num = std::nullopt) const;

  // A header to mark: its position and the number it must still carry.
  struct HeaderMark {
    std::int64_t position = 0;
    std::int16_t msg_num = 0;
  };
  // SetReceived with `only_msg_num` for many headers (in ascending position
  // order) under one lock: the headers are read in pieces of up to
  // MessageReader::kReadAheadBytes, changed in memory, and of each piece the
  // run from its first to its last changed header is written back in one
  // write. Headers inside that run that were not to be changed go back as
  // they were read, under the same lock, so no writer that keeps the lock
  // can be overwritten; a scan that marks thousands of messages then costs
  // a few writes instead of one per message. Returns how many headers were
  // changed.
  std::size_t SetReceivedMany(std::span<const HeaderMark> marks, bool received) const;

  // Appends one message. The header carries everything but the numbers:
  // MsgNum, StartBlock and NumBlocks are set here, SeeAlso, TimesRead, Cost
  // and NetAttr are written 0. The lock is taken before MSGINFO.BBS is read,
  // so that two nodes posting at once never share a number or a text run;
  // when locking is available and the lock cannot be had within its
  // retries, nothing is written (kLockBusy). Text beyond 255 records is cut (the door never writes more). `numbered`,
  // when given, is told the new number under the lock before anything is
  // written. Returns where the message went, or why nothing was written.
  AppendResult AppendMessage(MsgHdrRecord header, std::span<const MsgTxtRecord> text,
                             const std::function<void(std::int16_t)>& numbered = {}) const;
  AppendResult AppendMessage(MsgHdrRecord header, std::string_view text,
                             const std::function<void(std::int16_t)>& numbered = {}) const;

  // Appends the MSGHDR.BBS record number of a new message, as a word, to
  // ECHOMAIL.BBS or NETMAIL.BBS for the mail processor, creating the file
  // when it does not exist.
  void AppendMailWord(MailKind kind, std::int64_t header_record) const;

 private:
  struct AppendFiles;
  struct HeldFiles;
  std::string dir_;
  Clock& clock_;
  bool locking_available_ = false;
  mutable DirectoryWatch watch_;              // on from the first FileHold on
  mutable std::unique_ptr<HeldFiles> held_;  // while a FileHold lives
};

}  // namespace ostrel
