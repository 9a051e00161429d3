// USRCONV: converts OSUSER.DAT in the current directory from the 3.0 layout,
// keeping the old file as OSUSER.OLD.
#include <unistd.h>

#include <iostream>

#include "convert/key_input.hpp"
#include "convert/run_report.hpp"
#include "convert/usrconv.hpp"
#include "platform/clock.hpp"

int main() {
  try {
    ostrel::SystemClock clock;
    return ostrel::RunUsrConv(
        std::cout, [] { return ostrel::ReadKeyNoEcho(STDIN_FILENO); }, clock);
  } catch (const ostrel::RunTimeError& error) {
    return ostrel::ReportRunTimeError(std::cout, error);
  }
}
