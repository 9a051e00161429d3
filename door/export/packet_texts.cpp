// Screens and new bulletins copied into the mail packet.
#include "door/export/packet_texts.hpp"

#include <sys/stat.h>

#include <ctime>
#include <string_view>

#include "door/export/copy_file.hpp"
#include "platform/day_number.hpp"

namespace ostrel {

namespace {

// A bulletin's name with its extension is cut to this length before it is
// looked up, so a long path is not found at all.
constexpr std::size_t kBulletinNameLength = 30;

bool DosFileExists(const Session& session, std::string_view dos_path) {
  std::string host;
  return session.paths.TryResolve(dos_path, host) == 0 && FileExists(host);
}

struct PacketScreen {
  std::string source;  // path without extension
  const char* ansi_name;
  const char* plain_name;
};

}  // namespace

std::int32_t FileDay(const std::string& host_path) {
  struct stat info {};
  if (::stat(host_path.c_str(), &info) != 0) return kInvalidDay;
  std::tm local{};
  if (::localtime_r(&info.st_mtime, &local) == nullptr) return kInvalidDay;
  return DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void CopyPacketScreens(Session& session) {
  const DoorConfig& config = session.config;
  const PacketScreen screens[] = {
      {config.WelcomeScreen(), "WELCOMEG", "WELCOME"},
      {config.NewsScreen(), "NEWSG", "NEWS"},
      {config.GoodbyeScreen(), "SCRIPT0G", "SCRIPT0"},
  };
  const bool ansi = session.io.Ansi();
  for (const PacketScreen& screen : screens) {
    // An ANSI caller gets the .ANS version or nothing: the reader would
    // show a plain screen where it expects colour codes.
    const std::string source = screen.source + (ansi ? ".ANS" : ".ASC");
    if (!DosFileExists(session, source)) continue;
    (void)CopyFile(session, source,
                   session.work_dir + "\\" + (ansi ? screen.ansi_name : screen.plain_name));
  }
}

std::string BulletinFileName(const Session& session, int n) {
  const std::string base = session.config.Bulletin(n);
  std::string name = base + ".ASC";
  if (session.io.Ansi() && DosFileExists(session, base + ".ANS")) name = base + ".ANS";
  if (name.size() > kBulletinNameLength) name.resize(kBulletinNameLength);
  return name;
}

void CopyNewBulletins(Session& session) {
  const std::int32_t previous_call = DayFromText(session.exit_info.LastCallDate(), "MM-DD-YY");
  int found = 0;
  for (int n = 1; n <= kBulletinCount; ++n) {
    if (session.config.Bulletin(n).empty()) continue;
    const std::string name = BulletinFileName(session, n);
    std::string host;
    if (session.paths.TryResolve(name, host) != 0 || !FileExists(host)) continue;
    ++found;
    if (FileDay(host) >= previous_call) {
      (void)CopyFile(session, name, session.work_dir + "\\BLT-1." + std::to_string(found));
    }
  }
}

}  // namespace ostrel
