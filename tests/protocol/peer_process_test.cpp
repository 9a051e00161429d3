#include "peer_process.hpp"

#include <gtest/gtest.h>

#include <array>

namespace ostrel::test {
namespace {

// The harness itself: bytes go through a child and come back on both wires.
TEST(PeerProcessTest, EchoesThroughAChildOnBothWires) {
  for (PeerWire wire : {PeerWire::kSocketPair, PeerWire::kPty}) {
    PeerProcess cat({"head", "-c", "3"}, "/", wire);
    ASSERT_EQ(cat.line().Write("abc"), LineStatus::kOk);
    std::string got;
    std::array<std::uint8_t, 16> buffer{};
    while (got.size() < 3) {
      const ReadResult r = cat.line().Read(buffer, 5000);
      ASSERT_EQ(r.status, LineStatus::kOk) << static_cast<int>(wire) << " " << LineStatusName(r.status);
      got.append(reinterpret_cast<const char*>(buffer.data()), r.count);
    }
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(cat.Wait(), 0);
  }
}

}  // namespace
}  // namespace ostrel::test
