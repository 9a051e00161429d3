// CFGCONV: converts a 3.0 configuration file to the current layout in place.
#include <iostream>
#include <string>
#include <vector>

#include "convert/cfgconv.hpp"
#include "convert/run_report.hpp"
#include "platform/dos_path.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    ostrel::DosPaths paths;
    return ostrel::RunCfgConv(args, std::cout, paths);
  } catch (const ostrel::RunTimeError& error) {
    return ostrel::ReportRunTimeError(std::cout, error);
  }
}
