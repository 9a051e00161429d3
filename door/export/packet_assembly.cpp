// The packet's files besides the messages, and its compression.
#include "door/export/packet_assembly.hpp"

#include "door/export/copy_file.hpp"
#include "door/export/file_flags.hpp"
#include "door/export/file_lists.hpp"
#include "door/export/packet_control.hpp"
#include "door/export/packet_texts.hpp"
#include "door/session/program_search.hpp"
#include "door/transfer/windowed_runner.hpp"
#include "platform/text_screen.hpp"

namespace ostrel {

namespace {

// DOOR.ID comes from the directory in the RA environment variable. The copy's result is ignored,
// so a failed copy leaves DOOR.ID out of the packet.
void CopyDoorId(Session& session) {
  const std::string ra = session.paths.Env("RA").value_or("");
  (void)CopyFile(session, WithTrailingBackslash(ra) + "DOOR.ID", session.work_dir + "\\DOOR.ID");
}

// The caller sees a generic phrase when the packing method names no program. The console line
// names the program or "(none)", with the method character.
void ReportMissingPacker(Session& session, const std::string& program) {
  DoorIo& io = session.io;
  const std::string shown = program.empty() ? "for your packing method" : program;
  io.NewLine();
  io.WriteLine(kBlack, kLightRed, false, "\aThe packing program " + shown + " was not found!");
  io.WriteLine(kBlack, kLightRed, true, "Please notify SysOp!");
  session.console.WriteLine("Packing program " + (program.empty() ? "(none)" : program) +
                            " of method " + std::string(1, session.user.Packer()) +
                            " not found");
}

}  // namespace

std::string PacketPath(const Session& session) {
  return session.work_dir + "\\" + session.config.QwkBbsId() + ".QWK";
}

// The new-files list needs both the caller's choice and the configuration switch. CONTROL.DAT, the
// download list, the screens and DOOR.ID are added on every call.
void AssemblePacket(Session& session) {
  DoorIo& io = session.io;
  if (session.user.IncludeNewFiles() && session.config.EnableListFiles()) {
    io.WriteLine(kBlack, kLightGreen, false, "Scanning for new Files...");
    WriteNewFilesDat(session);
  }
  if (session.user.IncludeBulletins()) {
    io.WriteLine(kBlack, kLightGreen, false, "Scanning for new Bulletins...");
    CopyNewBulletins(session);
  }
  io.WriteLine(kBlack, kLightCyan, false, "Compressing Messages for Download...");
  WritePacketControlDat(session);
  WriteDownloadList(session);
  CopyPacketScreens(session);
  CopyDoorId(session);
}

void CompressPacket(Session& session) {
  // Preset to failure so that the early return for a missing packer leaves 1.
  session.packet.transfer_result = 1;
  // The method character as a number, for example '2' gives method 2.
  const int method = session.user.Packer() - '0';
  const PackerDef packer = session.config.Packer(method);
  const std::string program =
      FindExternalProgram(session.paths, packer.PackProgram(), session.own_dir);
  if (program.empty()) {
    ReportMissingPacker(session, packer.PackProgram());
    return;
  }
  ArchiverRun run;
  run.use = ArchiverUse::kCompress;
  run.program = program;
  run.command_line = CompressCommandLine(packer, session.work_dir, session.config.QwkBbsId());
  run.work_dir = session.paths.Resolve(session.work_dir);
  session.packet.transfer_result = RunArchiver(session.io.Screen(), session.paths, run);
  session.io.NewLine();
  // An archiver that says it worked but left no packet has not worked.
  std::string packet;
  // A packet path that cannot be resolved is treated the same as a missing packet file.
  if (session.packet.transfer_result == 0 &&
      (session.paths.TryResolve(PacketPath(session), packet) != 0 || !FileExists(packet))) {
    session.console.WriteLine("The packing program made no " + session.config.QwkBbsId() +
                              ".QWK");
    session.packet.transfer_result = 1;
  }
}

}  // namespace ostrel
