// The entries of the 3.0 configuration record that share the current layout.
#include "convert/config30.hpp"

#include <algorithm>

namespace ostrel {

// n counts from 1: packer n is copied from kPackersOffset + (n - 1) * kPackerSize, so packer 1
// starts at kPackersOffset.
PackerDef Config30::Packer(int n) const {
  PackerDef def;
  auto from = bytes.begin() + static_cast<std::ptrdiff_t>(
                                  kPackersOffset + static_cast<std::size_t>(n - 1) * kPackerSize);
  std::copy_n(from, kPackerSize, def.bytes.begin());
  return def;
}

// Same as Packer, for the protocol entries: protocol n starts at kProtocolsOffset + (n - 1) *
// kProtocolSize.
ProtocolDef Config30::ExtProtocol(int n) const {
  ProtocolDef def;
  auto from = bytes.begin() + static_cast<std::ptrdiff_t>(
                                  kProtocolsOffset + static_cast<std::size_t>(n - 1) * kProtocolSize);
  std::copy_n(from, kProtocolSize, def.bytes.begin());
  return def;
}

}  // namespace ostrel
