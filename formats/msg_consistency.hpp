// A consistency check of a whole Hudson message base, for tests and tools:
// it reads the base's files and lists every way they disagree with each
// other. An empty list means the base is sound.
//
// What a sound base holds:
//   - every file exists and is a whole number of records; MSGINFO.BBS holds
//     its one record;
//   - MSGIDX.BBS, MSGTOIDX.BBS and MSGHDR.BBS have the same record count,
//     and record i of each describes the same message (number, board,
//     addressee);
//   - every board is 1..200 and no active number appears twice; active
//     numbers rise along MSGIDX.BBS;
//   - every text run lies inside MSGTXT.BBS and no two runs overlap;
//   - HighMsg is the highest number in the base, TotalMsgs the count of
//     active (non-negative) entries and TotalOnBoard each board's count.
#pragma once

#include <string>
#include <vector>

namespace ostrel {

[[nodiscard]] std::vector<std::string> CheckBaseConsistency(const std::string& host_dir);

}  // namespace ostrel
