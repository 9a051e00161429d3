// The QWK index record: a block number as an MBF single and the
// conference byte.
#include "formats/ndx.hpp"

#include <algorithm>

namespace ostrel {

NdxRecord NdxRecord::Make(std::uint32_t block_number, std::uint8_t conference) {
  NdxRecord r;
  r.SetBlockNumber(block_number);
  r.SetConference(conference);
  return r;
}

double NdxRecord::BlockNumber() const {
  MbfSingle mbf{};
  std::copy_n(bytes.begin() + kBlockNumberOffset, mbf.size(), mbf.begin());
  return DecodeMbf(mbf);
}

void NdxRecord::SetBlockNumber(std::uint32_t block_number) {
  MbfSingle mbf = EncodeMbf(block_number);
  std::copy(mbf.begin(), mbf.end(), bytes.begin() + kBlockNumberOffset);
}

}  // namespace ostrel
