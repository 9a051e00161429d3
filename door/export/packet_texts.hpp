// The texts that travel in a mail packet besides the messages: the door's
// welcome, news and goodbye screens and the board's bulletins that changed
// since the caller's previous call.
//
// The sysop names each as a path without extension; the file exists as an
// ANSI version (.ANS) and a plain one (.ASC). In the work directory:
//
//   source          ANSI caller               other caller
//   WelcomeScreen   WELCOMEG  (.ANS only)     WELCOME  (.ASC)
//   NewsScreen      NEWSG     (.ANS only)     NEWS     (.ASC)
//   GoodbyeScreen   SCRIPT0G  (.ANS only)     SCRIPT0  (.ASC)
//   bulletin n      BLT-1.k   (.ANS, else .ASC)   BLT-1.k (.ASC)
//
// k counts the configured bulletins that exist, in the order 1 to 30: the
// third bulletin found is BLT-1.3 whether or not the first two were new.
#pragma once

#include <cstdint>
#include <string>

#include "door/session/session.hpp"

namespace ostrel {

// Copies the three screens into the work directory (a missing one is left
// out silently).
void CopyPacketScreens(Session& session);

// Copies every existing bulletin dated on or after the caller's previous
// call (EXITINFO.BBS, "MM-DD-YY") into the work directory as BLT-1.k.
void CopyNewBulletins(Session& session);

// The file name a bulletin is looked up under: the configured path with
// ".ANS" (ANSI caller, when that file exists) or ".ASC", cut to 30
// characters.
[[nodiscard]] std::string BulletinFileName(const Session& session, int n);

// The local date of a host file's last change as a day number; kInvalidDay
// when it cannot be read.
[[nodiscard]] std::int32_t FileDay(const std::string& host_path);

}  // namespace ostrel
