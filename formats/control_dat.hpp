// CONTROL.DAT: the text file that describes a mail packet to the reader.
//
// Lines end with CR LF; numbers are plain decimal. The writer reads no file
// of its own: every value it prints comes in `ControlDatInput`, and it
// applies only the forms the file asks for (proper case of names, upper case
// of the packet id, the four-digit year of the packet date). Which name a
// conference is listed under ("*-Empty-*" for a board the caller may not
// read) is the caller's decision.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// The name every conference is listed under when the caller may not read it
// (and the name of conference 0).
inline constexpr std::string_view kEmptyConferenceName = "*-Empty-*";

struct ControlDatConference {
  std::uint8_t number = 0;  // board number 1..200
  std::string name;         // reader name, or kEmptyConferenceName
};

struct ControlDatInput {
  std::string board_name;       // as the door kit reports it
  std::string board_location;   // CONFIG.RA
  std::string sysop_name;       // put in proper case
  std::string qwk_bbs_id;       // put in upper case
  std::string logon_date;       // ExitInfo, "MM-DD-YY"
  std::string logon_time;       // ExitInfo, "HH:MM"
  std::string caller_name;      // put in proper case, trailing spaces removed
  std::string caller_first_name;  // put in proper case
  std::string caller_location;    // put in proper case
  // Every board with a name, in ascending board number.
  std::vector<ControlDatConference> conferences;
  bool ansi = false;  // the ANSI (G) screen names
  std::string data_phone;
  std::string home_phone;
  std::int32_t security_level = 0;
  std::string last_call_date;
  std::string last_call_time;
  std::int32_t times_called = 0;
  std::int32_t downloads = 0;
  std::int32_t uploads = 0;
  std::int32_t time_limit = 0;
  std::int32_t minutes_left = 0;  // may be negative
  std::string system_name;        // CONFIG.RA
  std::int32_t total_calls = 0;   // the board's, from ExitInfo
};

// The whole file as text.
[[nodiscard]] std::string BuildControlDat(const ControlDatInput& input);

// Writes the file at a host path; a failure is a run-time error.
void WriteControlDat(const std::string& path, const ControlDatInput& input,
                     std::source_location where = std::source_location::current());

}  // namespace ostrel
