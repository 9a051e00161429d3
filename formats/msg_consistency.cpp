// The whole-base consistency check.
#include "formats/msg_consistency.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "formats/message_base.hpp"
#include "formats/msg_records.hpp"
#include "platform/record_file.hpp"

namespace ostrel {

namespace {

// The records of one base file, or nullopt (with a problem noted) when the
// file cannot be read.
template <typename T>
std::optional<std::vector<T>> LoadRecords(const std::string& dir, std::string_view name,
                                          std::vector<std::string>& problems) {
  std::string data;
  // ReadWholeFile reports a failure as a nonzero number rather than by throwing, so each
  // unreadable file is noted and the caller still loads the others before it gives up.
  if (std::uint16_t err = ReadWholeFile(BaseFilePath(dir, name), data); err != 0) {
    problems.push_back(fmt::format("{} cannot be read (failure {})", name, err));
    return std::nullopt;
  }
  // A file with a trailing partial record is only reported. It still returns records, so the
  // cross-checks run over whatever RecordsFrom makes of the data.
  if (data.size() % T::kSize != 0) {
    problems.push_back(fmt::format("{} is {} bytes, not a whole number of {}-byte records", name,
                                   data.size(), T::kSize));
  }
  return RecordsFrom<T>(data);
}

void CheckInfo(const MsgInfoRecord& info, const std::vector<MsgIdxRecord>& idx,
               const std::vector<MsgHdrRecord>& hdr, std::vector<std::string>& problems) {
  // The start of 0 means that negative (deleted) numbers never raise the highest, so an empty base
  // expects HighMsg 0. A number held only in MSGHDR.BBS counts as well.
  int highest = 0;
  for (const MsgIdxRecord& e : idx) highest = std::max<int>(highest, e.MsgNum());
  for (const MsgHdrRecord& h : hdr) highest = std::max<int>(highest, h.MsgNum());
  if (info.HighMsg() != highest) {
    problems.push_back(
        fmt::format("HighMsg is {} but the highest number in the base is {}", info.HighMsg(),
                    highest));
  }
  // Only MSGIDX.BBS decides which messages are active. An active entry on a board outside 1..200
  // counts in TotalMsgs but on no board.
  int active = 0;
  std::array<int, kHudsonBoards> on_board{};
  for (const MsgIdxRecord& e : idx) {
    if (e.MsgNum() < 0) continue;
    ++active;
    if (IsHudsonBoard(e.Board())) ++on_board[e.Board() - 1];
  }
  if (info.TotalMsgs() != active) {
    problems.push_back(
        fmt::format("TotalMsgs is {} but {} messages are active", info.TotalMsgs(), active));
  }
  // Boards with no entries are compared too, so their TotalOnBoard must be 0.
  for (int b = 1; b <= kHudsonBoards; ++b) {
    if (info.TotalOnBoard(b) != on_board[b - 1]) {
      problems.push_back(fmt::format("TotalOnBoard of board {} is {} but it has {} messages", b,
                                     info.TotalOnBoard(b), on_board[b - 1]));
    }
  }
}

void CheckIndex(const std::vector<MsgIdxRecord>& idx, std::vector<std::string>& problems) {
  std::set<int> seen;
  // Starting at -1 lets the first active number (0 or more) follow it. Deleted entries get the
  // board check above but skip the duplicate and order checks, and they leave previous unchanged.
  int previous = -1;
  for (std::size_t i = 0; i < idx.size(); ++i) {
    const MsgIdxRecord& e = idx[i];
    if (!IsHudsonBoard(e.Board())) {
      problems.push_back(fmt::format("MSGIDX.BBS record {} has board {}", i, e.Board()));
    }
    if (e.MsgNum() < 0) continue;
    // A repeat of the number just before it, such as 5 then 5, is reported twice: here as a
    // duplicate and below as not following.
    if (!seen.insert(e.MsgNum()).second) {
      problems.push_back(fmt::format("message number {} appears twice (MSGIDX.BBS record {})",
                                     e.MsgNum(), i));
    }
    if (e.MsgNum() <= previous) {
      problems.push_back(fmt::format("MSGIDX.BBS record {} number {} does not follow {}", i,
                                     e.MsgNum(), previous));
    }
    previous = e.MsgNum();
  }
}

void CheckHeaders(const std::vector<MsgIdxRecord>& idx, const std::vector<MsgToIdxRecord>& to,
                  const std::vector<MsgHdrRecord>& hdr, std::int64_t txt_count,
                  std::vector<std::string>& problems) {
  // Differing counts are reported once. The per-record checks still walk all of MSGHDR.BBS and
  // compare against the other two files only where they have a record i.
  if (idx.size() != hdr.size() || to.size() != hdr.size()) {
    problems.push_back(fmt::format(
        "record counts differ: MSGIDX.BBS {}, MSGTOIDX.BBS {}, MSGHDR.BBS {}", idx.size(),
        to.size(), hdr.size()));
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;  // [start, end)
  for (std::size_t i = 0; i < hdr.size(); ++i) {
    const MsgHdrRecord& h = hdr[i];
    if (!IsHudsonBoard(h.Board())) {
      problems.push_back(fmt::format("MSGHDR.BBS record {} has board {}", i, h.Board()));
    }
    // A deleted (negative) index entry is not held to its header's number or board.
    if (i < idx.size() && idx[i].MsgNum() >= 0 &&
        (idx[i].MsgNum() != h.MsgNum() || idx[i].Board() != h.Board())) {
      problems.push_back(fmt::format(
          "record {}: MSGIDX.BBS has number {} board {}, MSGHDR.BBS number {} board {}", i,
          idx[i].MsgNum(), idx[i].Board(), h.MsgNum(), h.Board()));
    }
    if (i < to.size() && to[i].WhoTo() != h.WhoTo()) {
      problems.push_back(fmt::format("record {}: MSGTOIDX.BBS names \"{}\", MSGHDR.BBS \"{}\"",
                                     i, to[i].WhoTo(), h.WhoTo()));
    }
    // The sum is taken in 64 bits so it cannot wrap. For example, start 65530 with 10 blocks gives
    // end 65540, which is then reported against MSGTXT.BBS's count.
    std::int64_t start = h.StartBlock();
    std::int64_t end = start + h.NumBlocks();
    if (end > txt_count) {
      problems.push_back(fmt::format(
          "message {} text records {}..{} run past the end of MSGTXT.BBS ({} records)",
          h.MsgNum(), start, end - 1, txt_count));
    }
    // A run of 0 blocks holds no records and cannot overlap, so it is left out. Headers of deleted
    // messages keep their runs in the check.
    if (end > start) runs.emplace_back(start, end);
  }
  // Sorted by start, an overlap shows as a run that starts before the previous one ends. For
  // example, [10,13) then [12,15) reports records 12..12.
  std::sort(runs.begin(), runs.end());
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (runs[i].first < runs[i - 1].second) {
      problems.push_back(fmt::format("text records {}..{} are shared by two messages",
                                     runs[i].first, runs[i - 1].second - 1));
    }
  }
}

}  // namespace

std::vector<std::string> CheckBaseConsistency(const std::string& host_dir) {
  std::vector<std::string> problems;
  auto info = LoadRecords<MsgInfoRecord>(host_dir, kMsgInfoFile, problems);
  auto idx = LoadRecords<MsgIdxRecord>(host_dir, kMsgIdxFile, problems);
  auto to = LoadRecords<MsgToIdxRecord>(host_dir, kMsgToIdxFile, problems);
  auto hdr = LoadRecords<MsgHdrRecord>(host_dir, kMsgHdrFile, problems);
  auto txt = LoadRecords<MsgTxtRecord>(host_dir, kMsgTxtFile, problems);
  // The cross-checks need every file, so one unreadable file leaves only the load problems in the
  // list.
  if (!info || !idx || !to || !hdr || !txt) return problems;
  // An empty MSGINFO.BBS is reported here and skips CheckInfo. With several records, only the
  // first is checked.
  if (info->size() != 1) {
    problems.push_back(fmt::format("MSGINFO.BBS holds {} records, not 1", info->size()));
  }
  CheckIndex(*idx, problems);
  CheckHeaders(*idx, *to, *hdr, static_cast<std::int64_t>(txt->size()), problems);
  if (!info->empty()) CheckInfo(info->front(), *idx, *hdr, problems);
  return problems;
}

}  // namespace ostrel
