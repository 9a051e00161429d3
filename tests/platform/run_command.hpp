// Test support: shell command lines run to the end, with what they wrote on
// standard output and how they ended.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace ostrel::test {

// Quotes a text for sh.
inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

struct CommandOutput {
  int exit_code = -1;  // -1 when the shell did not end normally
  std::string text;    // its standard output
};

// Runs a shell command line and gives back what it wrote and how it ended.
inline CommandOutput RunCommand(const std::string& command) {
  CommandOutput out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  const int status = ::pclose(pipe);
  out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace ostrel::test
