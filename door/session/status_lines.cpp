// Composing the sysop's two status lines.
#include "door/session/status_lines.hpp"

#include <fmt/core.h>

#include "formats/product.hpp"
#include "platform/day_number.hpp"

namespace ostrel {

namespace {

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Only spaces are trimmed; an all-space text becomes empty.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string PadRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string CutTo(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

}  // namespace

StatusLines ComposeStatusLines(const StatusLineFacts& facts) {
  StatusLines lines;
  const std::string who = Trim(facts.caller_name) + " from " + Trim(facts.location);
  // The caller part is padded to 48 so that "Sec:" starts in a fixed column. A longer part pushes
  // it right, and the cut to 78 may drop the hot-key text.
  lines.line1 = CutTo(PadRight(who, 48) + "  Sec: " +
                          PadRight(std::to_string(facts.security), 6) + "   ALT-H = HangUp",
                      kStatusLineWidth);
  const std::string call =
      fmt::format("{} {}   {} Baud   Last QWK: {}   Times On: {}", kProductName, kProductVersion,
                  facts.baud, TextFromDay(facts.last_qwk_day, "MM-DD-YY"), facts.calls);
  // Padding to 64 plus the 12 characters of "ALT-C = Chat" makes 76 characters when the facts fit.
  lines.line2 = CutTo(PadRight(call, 64) + "ALT-C = Chat", kStatusLineWidth);
  return lines;
}

}  // namespace ostrel
