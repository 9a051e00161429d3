// CONTROL.DAT written from the values the caller hands in; the text is
// built whole in memory before the file is written.
#include "formats/control_dat.hpp"

#include <fmt/format.h>

#include "formats/product.hpp"
#include "platform/ascii_case.hpp"
#include "platform/day_number.hpp"
#include "platform/dos_error.hpp"
#include "platform/record_file.hpp"

namespace ostrel {
namespace {

std::string TrimTrailingSpaces(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// "MM-DD-YY" becomes "MM-DD-YYYY": the first six characters, the century,
// then the last two. The century is that of FullYear (80..99 are 19xx,
// 00..79 are 20xx); a date whose last two characters are no number gets
// "19". A short (damaged) date gives what it has, never more.
std::string PacketDate(std::string_view date) {
  std::string_view head = date.substr(0, 6);
  std::string_view tail = date.size() >= 2 ? date.substr(date.size() - 2) : date;
  const bool two_digits = tail.size() == 2 && tail[0] >= '0' && tail[0] <= '9' &&
                          tail[1] >= '0' && tail[1] <= '9';
  const int century =
      two_digits ? FullYear((tail[0] - '0') * 10 + (tail[1] - '0')) / 100 : 19;
  return fmt::format("{}{}{}", head, century, tail);
}

}  // namespace

std::string BuildControlDat(const ControlDatInput& in) {
  std::string out;
  auto line = [&out](std::string_view text) {
    out.append(text);
    out.append("\r\n");
  };
  auto number = [&line](std::int64_t value) { line(fmt::format("{}", value)); };

  const std::string caller_name = TrimTrailingSpaces(ProperCase(in.caller_name));

  line(in.board_name);
  line(in.board_location);
  line("000-000-0000");
  line(ProperCase(in.sysop_name) + ", Sysop");
  line("00000," + UpperCase(in.qwk_bbs_id));
  line(fmt::format("{},{}:00", PacketDate(in.logon_date), in.logon_time));
  line(caller_name);
  line("QMENU");
  line("0");
  line("0");
  // Counts the listed conferences, conference 0 not included.
  number(static_cast<std::int64_t>(in.conferences.size()));
  line("0");
  line(kEmptyConferenceName);
  for (const ControlDatConference& conf : in.conferences) {
    number(conf.number);
    line(conf.name);
  }
  line(in.ansi ? "WELCOMEG" : "WELCOME");
  line(in.ansi ? "NEWSG" : "NEWS");
  line(in.ansi ? "SCRIPT0G" : "SCRIPT0");
  line("0");
  line("0");
  line(caller_name);
  line(ProperCase(in.caller_first_name));
  line(ProperCase(in.caller_location));
  line(in.data_phone);
  line(in.home_phone);
  number(in.security_level);
  line("00-00-00");
  line(in.last_call_date);
  line(in.last_call_time);
  number(in.times_called);
  line("0");
  line("0");
  number(in.downloads);
  line("0");
  number(in.uploads);
  number(in.time_limit);
  number(in.minutes_left);
  for (int i = 0; i < 4; ++i) line("0");
  line(in.logon_time);
  line(in.logon_date);
  line(in.system_name);
  number(in.total_calls);
  return out;
}

void WriteControlDat(const std::string& path, const ControlDatInput& input,
                     std::source_location where) {
  if (std::uint16_t err = WriteWholeFile(path, BuildControlDat(input)); err != 0) {
    throw RunTimeError(err, where);
  }
}

}  // namespace ostrel
