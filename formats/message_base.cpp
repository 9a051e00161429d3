// `MessageBase`: reading and writing the board's Hudson message base.
#include "formats/message_base.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#include "platform/directory_watch.hpp"
#include "platform/dos_error.hpp"
#include "platform/dos_path.hpp"
#include "platform/region_lock.hpp"
#include "platform/unique_fd.hpp"

namespace ostrel {

namespace {

// Creates ECHOMAIL.BBS / NETMAIL.BBS when missing. Creating without
// truncation lets two nodes do it at once without one wiping the other's
// word.
void CreateIfMissing(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw RunTimeError(ErrnoToDos(errno));
  ::close(fd);
}

// How a BaseFile is opened.
enum class BaseOpen {
  kReadWrite,      // MSGINFO.BBS: read and written at 0
  kAppend,         // a file of records appended to
  kCreateAppend,   // the same, created when missing (ECHOMAIL.BBS, NETMAIL.BBS)
};

// A base file open for appends: in append mode the kernel places each
// write at the end atomically, whoever else is appending, in fewer calls
// than a RecordFile append (which opens a second descriptor each time).
// MSGINFO.BBS is opened without append mode and read and written at 0. A
// damaged file with a partial record at its end is left to RecordFile's
// append, which writes over the partial tail.
class BaseFile {
 public:
  BaseFile(std::string path, std::size_t record_size, BaseOpen how)
      : path_(std::move(path)), record_size_(static_cast<std::int64_t>(record_size)) {
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    if (how == BaseOpen::kReadWrite) flags = O_RDWR | O_CLOEXEC;
    if (how == BaseOpen::kCreateAppend) flags |= O_CREAT;
    fd_.Reset(::open(path_.c_str(), flags, 0666));
    if (!fd_.Valid()) throw RunTimeError(ErrnoToDos(errno));
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0) throw RunTimeError(ErrnoToDos(errno));
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = static_cast<std::int64_t>(st.st_size);
  }

  // Whether the name still leads to the file this descriptor has open.
  [[nodiscard]] bool NameLeadsHere() const {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
  }

  // Brings the size up to date. The end is asked with a seek, not fstat:
  // asking a file's times makes the kernel stamp the next write with a
  // fresh time of its own, which costs that write an inode update.
  void Refresh() {
    const off_t end = ::lseek(fd_.Get(), 0, SEEK_END);
    if (end < 0) throw RunTimeError(kCritSeekError);
    size_ = static_cast<std::int64_t>(end);
  }

  [[nodiscard]] std::int64_t Size() const { return size_; }
  [[nodiscard]] std::int64_t RecordCount() const { return size_ / record_size_; }

  void ReadFront(std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_.Get(), out.data() + done, out.size() - done,
                                static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw RunTimeError(ErrnoToDos(errno));
      if (n == 0) throw RunTimeError(kIoReadPastEof);
      done += static_cast<std::size_t>(n);
    }
  }

  void WriteFront(std::span<const std::uint8_t> data) const {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::pwrite(fd_.Get(), data.data() + done, data.size() - done,
                                 static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw RunTimeError(kIoDiskWrite);
      done += static_cast<std::size_t>(n);
    }
  }

  // Appends `data` (whole records) to a file whose size is current, and
  // returns the record number where it landed. With `size_is_end` the size
  // is where the write lands (the base's lock keeps other writers out) and
  // the number follows from it; otherwise it is where the write ended.
  std::int64_t Append(std::span<const std::uint8_t> data, bool size_is_end) {
    if (size_ % record_size_ != 0) {
      RecordFile file;
      file.Open(path_, static_cast<std::size_t>(record_size_), OpenMode::kReadWrite);
      const std::int64_t record = file.Append(data);
      size_ = (record * record_size_) + static_cast<std::int64_t>(data.size());
      return record;
    }
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(fd_.Get(), data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw RunTimeError(kIoDiskWrite);
      done += static_cast<std::size_t>(n);
    }
    if (size_is_end) {
      size_ += static_cast<std::int64_t>(data.size());
    } else {
      const off_t end = ::lseek(fd_.Get(), 0, SEEK_CUR);
      if (end < 0) throw RunTimeError(kCritSeekError);
      size_ = static_cast<std::int64_t>(end);
    }
    return (size_ - static_cast<std::int64_t>(data.size())) / record_size_;
  }

 private:
  std::string path_;
  std::int64_t record_size_;
  std::int64_t size_ = 0;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  UniqueFd fd_;
};

// The clock the lock's retries wait on. The machine's clock may be told to
// skip pauses (OSTREL_PAUSE_SCALE), but a lock wait is no pause the caller
// sees: skipping it would run through the retries while the other writer
// still holds the lock. So with the machine's clock the wait is real time;
// a test's ManualClock moves on as ever.
class LockWaitClock final : public Clock {
 public:
  explicit LockWaitClock(Clock& inner) : inner_(inner) {}
  DateTime Now() override { return inner_.Now(); }
  std::int64_t MonotonicMs() override { return inner_.MonotonicMs(); }
  void Sleep(std::int64_t ms) override {
    if (dynamic_cast<SystemClock*>(&inner_) == nullptr) {
      inner_.Sleep(ms);
      return;
    }
    if (ms <= 0) return;
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1'000'000)};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }

 private:
  Clock& inner_;
};

}  // namespace

std::string BaseFilePath(const std::string& host_dir, std::string_view name) {
  std::string dir = host_dir;
  if (dir.empty()) dir = ".";
  if (dir.back() != '/') dir += '/';
  if (auto found = FindEntryNoCase(host_dir.empty() ? "." : host_dir, name)) return dir + *found;
  return dir + std::string(name);
}

void CreateEmptyBase(const std::string& host_dir) {
  MsgInfoRecord info;
  std::string info_bytes(info.bytes.begin(), info.bytes.end());
  auto write = [&](std::string_view name, std::string_view data) {
    if (std::uint16_t err = WriteWholeFile(BaseFilePath(host_dir, name), data); err != 0) {
      throw RunTimeError(err);
    }
  };
  write(kMsgInfoFile, info_bytes);
  for (std::string_view name :
       {kMsgIdxFile, kMsgToIdxFile, kMsgHdrFile, kMsgTxtFile, kLastReadFile}) {
    write(name, "");
  }
}

// ---------------------------------------------------------------- reader

MessageReader::MessageReader(const std::string& host_dir) {
  hdr_.Open(BaseFilePath(host_dir, kMsgHdrFile), MsgHdrRecord::kSize, OpenMode::kReadWrite);
  txt_.Open(BaseFilePath(host_dir, kMsgTxtFile), MsgTxtRecord::kSize, OpenMode::kReadWrite);
}

namespace {

// Makes `piece` hold records `record` .. `record` + `wanted` - 1 of `file`
// (or as many of them as the file has) when it does not hold them all yet:
// it is read again from `record` on, with as many records after them as fit
// in the read-ahead size. Returns 0 or the DOS number of a failed read.
template <typename Record>
std::uint16_t FillPiece(const RecordFile& file, RecordPiece<Record>& piece, std::int64_t record,
                        std::int64_t wanted) {
  if (record >= piece.first &&
      record + wanted <= piece.first + static_cast<std::int64_t>(piece.count)) {
    return 0;
  }
  const auto size = static_cast<std::int64_t>(Record::kSize);
  const std::int64_t ahead = static_cast<std::int64_t>(MessageReader::kReadAheadBytes) / size;
  const auto records = static_cast<std::size_t>(std::max(wanted, ahead));
  if (piece.records.size() < records) piece.records.resize(records);
  piece.first = record;
  piece.count = 0;
  // The records are read straight into their byte images.
  auto* bytes = reinterpret_cast<unsigned char*>(piece.records.data());
  const std::size_t room = records * Record::kSize;
  std::size_t got = 0;
  while (got < room) {
    const ssize_t n = ::pread(file.Fd(), bytes + got, room - got,
                              static_cast<off_t>(record * size) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrnoToDos(errno);
    if (n == 0) break;  // the end of the file
    got += static_cast<std::size_t>(n);
  }
  piece.count = got / Record::kSize;
  return 0;
}

}  // namespace

std::uint16_t MessageReader::TryReadHeader(std::int64_t position, MsgHdrRecord& out) {
  if (position < 0) return kIoReadPastEof;
  if (std::uint16_t err = FillPiece(hdr_, headers_, position, 1); err != 0) return err;
  const std::int64_t at = position - headers_.first;
  if (at >= static_cast<std::int64_t>(headers_.count)) return kIoReadPastEof;
  out = headers_.records[static_cast<std::size_t>(at)];
  return 0;
}

MsgHdrRecord MessageReader::ReadHeader(std::int64_t position) { return HeaderAt(position); }

const MsgHdrRecord& MessageReader::HeaderAt(std::int64_t position) {
  if (position < 0) ThrowIfFailed(kIoReadPastEof);
  ThrowIfFailed(FillPiece(hdr_, headers_, position, 1));
  const std::int64_t at = position - headers_.first;
  if (at >= static_cast<std::int64_t>(headers_.count)) ThrowIfFailed(kIoReadPastEof);
  return headers_.records[static_cast<std::size_t>(at)];
}

std::span<const MsgTxtRecord> MessageReader::TextRecords(const MsgHdrRecord& header) {
  // Other software writes texts of more than 255 records, so the whole word
  // counts.
  return TextRecords(header.StartBlock(), header.NumBlocks());
}

std::span<const MsgTxtRecord> MessageReader::TextRecords(std::uint16_t start_block,
                                                         std::uint16_t num_blocks) {
  // A damaged header may point past the end of the file: the text then
  // ends with the last record there is.
  const std::int64_t start = start_block;
  const std::int64_t wanted = num_blocks;
  if (wanted == 0) return {};
  ThrowIfFailed(FillPiece(txt_, texts_, start, wanted));
  const std::int64_t have = std::clamp<std::int64_t>(
      texts_.first + static_cast<std::int64_t>(texts_.count) - start, 0, wanted);
  if (have == 0) return {};
  return std::span<const MsgTxtRecord>(texts_.records)
      .subspan(static_cast<std::size_t>(start - texts_.first), static_cast<std::size_t>(have));
}

std::vector<MsgTxtRecord> MessageReader::ReadTextRecords(const MsgHdrRecord& header) {
  const std::span<const MsgTxtRecord> records = TextRecords(header);
  return std::vector<MsgTxtRecord>(records.begin(), records.end());
}

std::string MessageReader::ReadText(const MsgHdrRecord& header) {
  return JoinText(ReadTextRecords(header));
}

// ------------------------------------------------------------ held files

// The five files an append writes, opened in the order they are first
// needed.
struct MessageBase::AppendFiles {
  explicit AppendFiles(const MessageBase& base)
      : info(base.FilePath(kMsgInfoFile), MsgInfoRecord::kSize, BaseOpen::kReadWrite),
        txt(base.FilePath(kMsgTxtFile), MsgTxtRecord::kSize, BaseOpen::kAppend),
        hdr(base.FilePath(kMsgHdrFile), MsgHdrRecord::kSize, BaseOpen::kAppend),
        to(base.FilePath(kMsgToIdxFile), MsgToIdxRecord::kSize, BaseOpen::kAppend),
        idx(base.FilePath(kMsgIdxFile), MsgIdxRecord::kSize, BaseOpen::kAppend) {}

  [[nodiscard]] bool NamesLeadHere() const {
    return info.NameLeadsHere() && txt.NameLeadsHere() && hdr.NameLeadsHere() &&
           to.NameLeadsHere() && idx.NameLeadsHere();
  }

  // The sizes of the files appended to, as other writers left them.
  // Writers append to all four together, text and header first: when
  // MSGTXT.BBS and MSGHDR.BBS end where this writer left them, nobody has
  // appended since and the two indexes end where it left them too.
  void Refresh() {
    const std::int64_t txt_before = txt.Size();
    const std::int64_t hdr_before = hdr.Size();
    txt.Refresh();
    hdr.Refresh();
    if (txt.Size() == txt_before && hdr.Size() == hdr_before) return;
    to.Refresh();
    idx.Refresh();
  }

  BaseFile info;
  BaseFile txt;
  BaseFile hdr;
  BaseFile to;
  BaseFile idx;
};

// What a FileHold keeps open. With the base's watch on its directory, one
// look tells whether any name may lead elsewhere now (everything is then
// opened again); without it each file's name is looked up before use, and
// the lock gets a descriptor of its own each time, as without a hold.
struct MessageBase::HeldFiles {
  explicit HeldFiles(DirectoryWatch& base_watch) : watch(base_watch) {}

  DirectoryWatch& watch;
  std::unique_ptr<RegionLock> lock;  // MSGINFO.BBS opened for the lock
  std::unique_ptr<AppendFiles> files;
  std::array<std::unique_ptr<BaseFile>, 2> mail;  // ECHOMAIL.BBS, NETMAIL.BBS
  // An append has looked at the names since the last mail word.
  bool looked_since_word = false;
  // While an AppendRun lives: the lock an append of the run took, kept for
  // the next, and MSGINFO.BBS as the last append wrote it.
  bool in_run = false;
  std::optional<Lock> run_lock;
  MsgInfoRecord run_info;

  // With the watch: whether a name of the directory changed since the
  // last look.
  bool NamesChanged() { return watch.Watching() && watch.Changed(); }

  // Closes everything (no Lock may be using the lock's descriptor).
  void Drop() {
    run_lock.reset();  // it locks through `lock`
    lock.reset();
    files.reset();
    mail = {};
  }
};

// ------------------------------------------------------------------ lock

MessageBase::Lock::Lock(const MessageBase& base) : clock_(&base.clock_) {
  if (!base.locking_available_) return;
  // While files are held under a watch, the lock's descriptor is held too,
  // so that each lock costs no more than the lock itself.
  const bool held = base.held_ && base.held_->watch.Watching();
  std::unique_ptr<RegionLock>& slot = held ? base.held_->lock : own_;
  if (!slot) {
    auto fresh = std::make_unique<RegionLock>();
    if (std::uint16_t err = fresh->Open(base.FilePath(kMsgInfoFile)); err != 0) {
      throw RunTimeError(err);
    }
    slot = std::move(fresh);
  }
  region_ = slot.get();
  // Whether it was had is asked by Held(): a writer that needs the lock
  // writes nothing without it.
  LockWaitClock wait(*clock_);
  (void)region_->Lock(wait, kLockRetries);
}

MessageBase::Lock::Lock(Lock&& other) noexcept
    : own_(std::move(other.own_)),
      region_(std::exchange(other.region_, nullptr)),
      clock_(other.clock_) {}

MessageBase::Lock::~Lock() {
  if (region_ != nullptr && region_->Held()) {
    LockWaitClock wait(*clock_);
    (void)region_->Unlock(wait, kLockRetries);
  }
}

bool MessageBase::Lock::Held() const { return region_ != nullptr && region_->Held(); }

// ------------------------------------------------------------ MessageBase

MessageBase::MessageBase(std::string host_dir, Clock& clock)
    : dir_(std::move(host_dir)), clock_(clock) {}

MessageBase::~MessageBase() = default;

MessageBase::FileHold::FileHold(const MessageBase& base) : base_(base) {
  if (base_.held_) return;  // an outer hold keeps the files
  owner_ = true;
  // The watch is on before any file is opened, so that no change after an
  // open goes unseen. It stays on between holds (ending a watch makes the
  // kernel wait for its readers, which takes milliseconds): what it saw
  // since the last hold concerns no file held now.
  DirectoryWatch& watch = base_.watch_;
  if (watch.Watching()) {
    (void)watch.Changed();
  } else {
    (void)watch.Start(base_.dir_.empty() ? "." : base_.dir_);
  }
  base_.held_ = std::make_unique<HeldFiles>(watch);
}

MessageBase::FileHold::~FileHold() {
  if (owner_) base_.held_.reset();
}

MessageBase::AppendRun::AppendRun(const MessageBase& base) : base_(base) {
  if (base_.held_) base_.held_->in_run = true;
}

MessageBase::AppendRun::~AppendRun() {
  if (!base_.held_) return;
  base_.held_->in_run = false;
  base_.held_->run_lock.reset();  // released here
}

bool MessageBase::RunLockTest() {
  RegionLock test;
  if (std::uint16_t err = test.Open(FilePath(kMsgInfoFile)); err != 0) throw RunTimeError(err);
  std::uint16_t result = test.Lock(clock_, kLockTestRetries);
  locking_available_ = false;
  if (result == kDosOk) {
    (void)test.Unlock(clock_, kLockTestRetries);
    locking_available_ = true;
  }
  return locking_available_;
}

MsgInfoRecord MessageBase::ReadInfo() const {
  RecordFile file;
  file.Open(FilePath(kMsgInfoFile), MsgInfoRecord::kSize, OpenMode::kReadWrite);
  MsgInfoRecord info;
  file.Read(info.span());
  return info;
}

std::uint16_t MessageBase::TryReadInfo(MsgInfoRecord& out) const {
  RecordFile file;
  if (std::uint16_t err = file.TryOpen(FilePath(kMsgInfoFile), MsgInfoRecord::kSize,
                                       OpenMode::kReadWrite);
      err != 0) {
    return err;
  }
  return file.TryRead(out.span());
}

std::vector<MsgIdxRecord> MessageBase::ReadIndex() const {
  RecordFile file;
  file.Open(FilePath(kMsgIdxFile), MsgIdxRecord::kSize, OpenMode::kReadWrite);
  std::int64_t count = file.RecordCount();
  std::vector<std::uint8_t> data(static_cast<std::size_t>(count) * MsgIdxRecord::kSize);
  if (!data.empty()) file.Read(data);
  return RecordsFrom<MsgIdxRecord>(data);
}

void MessageBase::ScanIndex(const IndexVisitor& visit) const {
  std::vector<MsgIdxRecord> index = ReadIndex();
  for (std::size_t i = 0; i < index.size(); ++i) {
    if (!IsHudsonBoard(index[i].Board())) continue;
    if (!visit(static_cast<std::int64_t>(i), index[i])) return;
  }
}

void MessageBase::ScanIndexBackward(const IndexVisitor& visit) const {
  std::vector<MsgIdxRecord> index = ReadIndex();
  for (std::size_t i = index.size(); i-- > 0;) {
    if (!IsHudsonBoard(index[i].Board())) continue;
    if (!visit(static_cast<std::int64_t>(i), index[i])) return;
  }
}

MsgHdrRecord MessageBase::ReadHeader(std::int64_t position) const {
  return OpenReader().ReadHeader(position);
}

std::vector<MsgTxtRecord> MessageBase::ReadTextRecords(const MsgHdrRecord& header) const {
  return OpenReader().ReadTextRecords(header);
}

std::string MessageBase::ReadText(const MsgHdrRecord& header) const {
  return OpenReader().ReadText(header);
}

LastReadStatus MessageBase::TryReadLastRead(std::int32_t user_record,
                                            LastReadRecord& out) const {
  RecordFile file;
  file.Open(FilePath(kLastReadFile), LastReadRecord::kSize, OpenMode::kReadWrite);
  if (user_record < 0 || file.TrySeek(user_record) != 0) return LastReadStatus::kBadPosition;
  if (file.TryRead(out.span()) != 0) return LastReadStatus::kShortRead;
  return LastReadStatus::kOk;
}

LastReadRecord MessageBase::ReadLastRead(std::int32_t user_record) const {
  RecordFile file;
  file.Open(FilePath(kLastReadFile), LastReadRecord::kSize, OpenMode::kReadWrite);
  LastReadRecord record;
  file.Seek(user_record);
  file.Read(record.span());
  return record;
}

void MessageBase::WriteLastRead(std::int32_t user_record, const LastReadRecord& record) const {
  RecordFile file;
  file.Open(FilePath(kLastReadFile), LastReadRecord::kSize, OpenMode::kReadWrite);
  file.Seek(user_record);
  file.Write(record.span());
}

bool MessageBase::SetReceived(std::int64_t position, bool received,
                              std::optional<std::int16_t> only_msg_num) const {
  Lock lock = TakeLock();
  RecordFile file;
  file.Open(FilePath(kMsgHdrFile), MsgHdrRecord::kSize, OpenMode::kReadWrite);
  MsgHdrRecord header;
  file.Seek(position);
  file.Read(header.span());
  if (only_msg_num && header.MsgNum() != *only_msg_num) return false;
  std::uint8_t attr = header.MsgAttr();
  header.SetMsgAttr(received ? static_cast<std::uint8_t>(attr | AttrReceived)
                             : static_cast<std::uint8_t>(attr & ~AttrReceived));
  file.Seek(position);
  file.Write(header.span());
  return true;
}

std::size_t MessageBase::SetReceivedMany(std::span<const HeaderMark> marks, bool received) const {
  if (marks.empty()) return 0;
  Lock lock = TakeLock();
  RecordFile file;
  file.Open(FilePath(kMsgHdrFile), MsgHdrRecord::kSize, OpenMode::kReadWrite);
  const auto per_piece =
      static_cast<std::int64_t>(MessageReader::kReadAheadBytes / MsgHdrRecord::kSize);
  std::vector<MsgHdrRecord> piece;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < marks.size();) {
    // The marks of this piece: from the first one on, those within reach.
    const std::int64_t first = marks[i].position;
    std::size_t end = i + 1;
    while (end < marks.size() && marks[end].position >= first &&
           marks[end].position < first + per_piece) {
      ++end;
    }
    const std::int64_t last = marks[end - 1].position;
    piece.resize(static_cast<std::size_t>(last - first + 1));
    auto bytes = std::span(reinterpret_cast<std::uint8_t*>(piece.data()),
                           piece.size() * MsgHdrRecord::kSize);
    file.Seek(first);
    file.Read(bytes);
    std::int64_t low = -1;
    std::int64_t high = -1;
    for (std::size_t k = i; k < end; ++k) {
      const std::int64_t at = marks[k].position - first;
      MsgHdrRecord& header = piece[static_cast<std::size_t>(at)];
      if (header.MsgNum() != marks[k].msg_num) continue;
      const std::uint8_t attr = header.MsgAttr();
      header.SetMsgAttr(received ? static_cast<std::uint8_t>(attr | AttrReceived)
                                 : static_cast<std::uint8_t>(attr & ~AttrReceived));
      if (low < 0) low = at;
      high = at;
      ++changed;
    }
    if (low >= 0) {
      file.Seek(first + low);
      file.Write(bytes.subspan(static_cast<std::size_t>(low) * MsgHdrRecord::kSize,
                               static_cast<std::size_t>(high - low + 1) * MsgHdrRecord::kSize));
    }
    i = end;
  }
  return changed;
}

AppendResult MessageBase::AppendMessage(MsgHdrRecord header, std::string_view text,
                                        const std::function<void(std::int16_t)>& numbered) const {
  std::vector<MsgTxtRecord> records = SplitText(text);
  return AppendMessage(header, records, numbered);
}

AppendResult MessageBase::AppendMessage(MsgHdrRecord header, std::span<const MsgTxtRecord> text,
                                        const std::function<void(std::int16_t)>& numbered) const {
  AppendResult result;
  const int board = header.Board();
  if (!IsHudsonBoard(board)) {
    result.status = AppendStatus::kBadBoard;
    return result;
  }
  if (text.size() > kMaxWrittenBlocks) text = text.first(kMaxWrittenBlocks);

  // The lock comes first: MSGINFO.BBS and the end of MSGTXT.BBS are only
  // worth reading while no other writer can move them. Held files are
  // looked at under the lock: when a name changed, the lock is taken again
  // on MSGINFO.BBS as it is now and everything is opened afresh (once: what
  // was opened after the look needs no second one).
  // In a run whose lock an earlier append took, the files are as that
  // append left them.
  const bool continuing = held_ && held_->in_run && held_->run_lock &&
                          held_->run_lock->Held() && held_->files;
  std::optional<Lock> lock;
  if (!continuing && held_) held_->run_lock.reset();
  for (int attempt = 0; !continuing; ++attempt) {
    lock.emplace(TakeLock());
    if (locking_available_ && !lock->Held()) {
      result.status = AppendStatus::kLockBusy;
      return result;
    }
    if (!held_ || attempt > 0 || !held_->NamesChanged()) break;
    lock.reset();
    held_->Drop();
  }
  if (held_) held_->looked_since_word = true;

  // Files held from the last append are used while their names still lead
  // to them; otherwise they are opened (again) now, under the lock.
  std::unique_ptr<AppendFiles> own;
  AppendFiles* files = nullptr;
  if (continuing) {
    files = held_->files.get();
  } else if (held_) {
    if (held_->files && !held_->watch.Watching() && !held_->files->NamesLeadHere()) {
      held_->files.reset();
    }
    if (held_->files) {
      held_->files->Refresh();
    } else {
      held_->files = std::make_unique<AppendFiles>(*this);
    }
    files = held_->files.get();
  } else {
    own = std::make_unique<AppendFiles>(*this);
    files = own.get();
  }
  // Under the lock no other writer appends, so where a record lands
  // follows from the sizes just taken.
  const bool locked = continuing || lock->Held();

  MsgInfoRecord info;
  if (continuing) {
    info = held_->run_info;
  } else {
    files->info.ReadFront(info.span());
  }
  const std::int64_t txt_count = files->txt.RecordCount();

  // A number above 32767 would read as a deleted message, and a text that
  // starts beyond record 65535 cannot be pointed at: the base is full.
  if (info.HighMsg() >= kHighestMsgNum || txt_count > 0xFFFF) return result;

  const auto msg_num = static_cast<std::uint16_t>(info.HighMsg() + 1);
  info.SetHighMsg(msg_num);
  info.SetTotalMsgs(static_cast<std::uint16_t>(info.TotalMsgs() + 1));
  info.SetTotalOnBoard(board, static_cast<std::uint16_t>(info.TotalOnBoard(board) + 1));
  if (numbered) numbered(static_cast<std::int16_t>(msg_num));

  // All text records go out in one write, so they stay together even on a
  // file system without locking; the header points where they landed.
  std::int64_t start = txt_count;
  if (!text.empty()) {
    // The records lie in memory as they go to disk (256 bytes each).
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(text.data()),
                                             text.size() * MsgTxtRecord::kSize);
    start = files->txt.Append(data, locked);
    if (start > 0xFFFF) return result;
  }

  header.SetMsgNum(static_cast<std::int16_t>(msg_num));
  header.SetStartBlock(static_cast<std::uint16_t>(start));
  header.SetNumBlocks(static_cast<std::uint16_t>(text.size()));
  header.SetSeeAlso(0);
  header.SetTimesRead(0);
  header.SetCost(0);
  header.SetNetAttr(0);

  const std::int64_t header_record = files->hdr.Append(header.span(), locked);

  files->info.WriteFront(info.span());

  // The addressee goes to MSGTOIDX.BBS byte for byte as the header holds it.
  MsgToIdxRecord to;
  std::copy_n(header.bytes.begin() + 42, MsgToIdxRecord::kSize, to.bytes.begin());
  (void)files->to.Append(to.span(), locked);

  MsgIdxRecord entry;
  entry.SetMsgNum(static_cast<std::int16_t>(msg_num));
  entry.SetBoard(static_cast<std::uint8_t>(board));
  (void)files->idx.Append(entry.span(), locked);

  // A run keeps the lock (and what MSGINFO.BBS now holds) for its next
  // append.
  if (held_ && held_->in_run) {
    held_->run_info = info;
    if (!continuing && lock && lock->Held()) held_->run_lock.emplace(std::move(*lock));
  }

  result.status = AppendStatus::kAppended;
  result.msg_num = static_cast<std::int16_t>(msg_num);
  result.header_record = header_record;
  result.start_block = static_cast<std::uint16_t>(start);
  result.num_blocks = static_cast<std::uint16_t>(text.size());
  return result;
}

void MessageBase::AppendMailWord(MailKind kind, std::int64_t header_record) const {
  const bool echomail = kind == MailKind::kEchomail;
  std::uint8_t word[2];
  PutU16(word, 0, static_cast<std::uint16_t>(header_record));
  const std::string_view name = echomail ? kEchomailFile : kNetmailFile;
  if (!held_) {
    const std::string path = FilePath(name);
    CreateIfMissing(path);
    RecordFile file;
    file.Open(path, sizeof word, OpenMode::kReadWrite);
    (void)file.Append(word);
    return;
  }
  // The mail processor may take the file away between two words: a file
  // whose name leads elsewhere now is opened (or created) again. A word
  // follows the append of its message, which has just looked at the names;
  // a word on its own looks itself.
  if (!held_->looked_since_word && held_->NamesChanged()) held_->Drop();
  held_->looked_since_word = false;
  std::unique_ptr<BaseFile>& file = held_->mail[echomail ? 0 : 1];
  if (file && !held_->watch.Watching() && !file->NameLeadsHere()) file.reset();
  // A file that ends in half a word is mended when it is opened; other
  // nodes append whole words, so it stays whole from one word to the next.
  if (!file) file = std::make_unique<BaseFile>(FilePath(name), sizeof word, BaseOpen::kCreateAppend);
  // Where the word lands is not needed.
  (void)file->Append(word, true);
}

}  // namespace ostrel
