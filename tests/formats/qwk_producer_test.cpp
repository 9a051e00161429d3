// Block 1 of MESSAGES.DAT.
#include "formats/qwk_producer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

std::string Text(const QwkBlock& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

std::string Padded(std::string text) {
  text.resize(kQwkBlockSize, ' ');
  return text;
}

TEST(QwkProducerTest, PlainAndNetStatusBlocks) {
  EXPECT_EQ(Text(ProducerBlock(false)),
            Padded("Produced by Ostrel 3.2 - QWK offline mail door for RemoteAccess"));
  EXPECT_EQ(Text(ProducerBlock(true)),
            Padded("ZuzaRivo <- NetStatus use only - "
                   "Produced by Ostrel 3.2 - QWK offline mail door for RemoteAccess"));
  // Under 128 characters of text: the block ends in padding either way.
  EXPECT_EQ(ProducerBlock(true).back(), ' ');
}

}  // namespace
}  // namespace ostrel
