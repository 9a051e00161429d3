// A scratch drive for the child-program tests: a temporary host directory
// mapped as drive C:, with the host PATH kept so that real programs are
// found.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/dos_path.hpp"

namespace ostrel::testing {

class ScratchDrive {
 public:
  ScratchDrive() {
    std::string templ = (std::filesystem::temp_directory_path() / "ostrel_xfer_XXXXXX").string();
    root_ = mkdtemp(templ.data());
  }
  ~ScratchDrive() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchDrive(const ScratchDrive&) = delete;
  ScratchDrive& operator=(const ScratchDrive&) = delete;

  [[nodiscard]] const std::string& Root() const { return root_; }
  [[nodiscard]] std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  [[nodiscard]] DosPaths Paths() const {
    const std::string root = root_;
    return DosPaths([root](const std::string& name) -> std::optional<std::string> {
      if (name == "OSTREL_DRIVE_C") return root;
      if (const char* value = std::getenv(name.c_str())) return std::string(value);
      return std::nullopt;
    });
  }

  void MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(Host(relative));
  }
  void WriteFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  [[nodiscard]] std::string ReadFile(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A shell script that the tests run as a child program.
  [[nodiscard]] std::string Script(const std::string& name, const std::string& body) const {
    const std::string path = Host(name);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

 private:
  std::string root_;
};

}  // namespace ostrel::testing
