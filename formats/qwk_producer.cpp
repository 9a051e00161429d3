// Block 1 of MESSAGES.DAT, built from the product's name; always exactly
// one block.
#include "formats/qwk_producer.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "formats/product.hpp"

namespace ostrel {
namespace {

constexpr std::string_view kNetStatusPrefix = "ZuzaRivo <- NetStatus use only - ";
constexpr std::string_view kNotice = " - QWK offline mail door for RemoteAccess";

}  // namespace

QwkBlock ProducerBlock(bool net_status) {
  std::string text = fmt::format("{}Produced by {} {}{}", net_status ? kNetStatusPrefix : "",
                                 kProductName, kProductVersion, kNotice);
  // Prefix, name and notice together stay under one block.
  QwkBlock block;
  block.fill(static_cast<std::uint8_t>(' '));
  std::copy_n(text.begin(), std::min(text.size(), block.size() - 1), block.begin());
  return block;
}

}  // namespace ostrel
