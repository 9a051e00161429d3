// One record of a QWK index file (nnn.NDX, PERSONAL.NDX): 5 bytes per
// message, in the order the messages were written to MESSAGES.DAT.
//
//   OFFSET  SIZE  FIELD        CONTENT
//        0     4  BlockNumber  number (from 1) of the message's header block
//                              in MESSAGES.DAT, an MBF single (mbf.hpp)
//        4     1  Conference   the conference (board) number
#pragma once

#include <cstdint>

#include "formats/mbf.hpp"
#include "platform/bytes.hpp"

namespace ostrel {

class NdxRecord : public ByteImage<5> {
 public:
  static constexpr std::size_t kBlockNumberOffset = 0;
  static constexpr std::size_t kConferenceOffset = 4;

  [[nodiscard]] static NdxRecord Make(std::uint32_t block_number, std::uint8_t conference);

  // As stored; a damaged file may hold a fraction or a negative number.
  [[nodiscard]] double BlockNumber() const;
  void SetBlockNumber(std::uint32_t block_number);
  [[nodiscard]] std::uint8_t Conference() const { return bytes[kConferenceOffset]; }
  void SetConference(std::uint8_t conference) { bytes[kConferenceOffset] = conference; }
};
static_assert(sizeof(NdxRecord::bytes) == 5);

}  // namespace ostrel
