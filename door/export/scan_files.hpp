// The files a message scan writes: MESSAGES.DAT, the conference index files
// nnn.NDX and PERSONAL.NDX in the work directory, and the received marks in
// MSGHDR.BBS.
//
// A write call costs far more than the bytes it carries, so everything is
// gathered in memory and written in large pieces: MESSAGES.DAT in pieces of
// 256 KB, each index file once at the end, the marks in batches of 2048
// under one lock each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "door/session/session.hpp"
#include "formats/board.hpp"
#include "formats/message_base.hpp"
#include "formats/ndx.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

class ScanFiles {
 public:
  // Creates MESSAGES.DAT and PERSONAL.NDX in `work_host` (a host directory
  // path ending in '/'); `base` is where the marks go, and each mark is
  // listed in `marked` once it has been written (so that taking the marks
  // back never touches a header that was not marked). Index files already
  // in the directory (in any case) are appended to.
  ScanFiles(std::string work_host, const MessageBase& base, std::vector<ReceivedMark>& marked);
  ScanFiles(const ScanFiles&) = delete;
  ScanFiles& operator=(const ScanFiles&) = delete;

  // Where the next bytes of MESSAGES.DAT go: whole messages are appended to
  // it (what it holds may be written out before the call returns).
  std::string& Messages();
  void AddIndex(int board, const NdxRecord& record);
  void AddPersonal(const NdxRecord& record);
  // A header to be marked received (positions in ascending order).
  void AddMark(const MessageBase::HeaderMark& mark);

  // Writes what is still to be written and closes the files; PERSONAL.NDX
  // is deleted again when it got no record.
  void Close();
  // Drops what has not been written and closes the files (an abort).
  void Abandon();

 private:
  void WriteMarks();
  void WriteIndex(int board);

  std::string work_host_;
  const MessageBase& base_;
  RecordFile messages_;
  std::string messages_pending_;
  RecordFile personal_;
  std::string personal_pending_;
  std::int64_t personal_count_ = 0;
  std::array<std::string, kHudsonBoards + 1> index_pending_;
  std::array<std::string, kHudsonBoards + 1> index_names_;  // files found at the start
  std::vector<MessageBase::HeaderMark> marks_pending_;
  std::vector<ReceivedMark>& marked_;
};

}  // namespace ostrel
