// 3.0 configuration record -> current DoorConfig record.
#include "convert/config_convert.hpp"

namespace ostrel {

namespace {

// Entries are rebuilt text by text, so that the bytes past each text's
// length are zero like the rest of the new record.
PackerDef ConvertPacker(const PackerDef& old) {
  // Each setter is given the text as read, so the capacity limits of the 3.0 entry carry straight
  // into the new one, since both sides use the same PackerDef layout.
  PackerDef def;
  def.SetName(old.Name());
  def.SetPackProgram(old.PackProgram());
  def.SetUnpackProgram(old.UnpackProgram());
  def.SetPackOptions(old.PackOptions());
  def.SetUnpackOptions(old.UnpackOptions());
  return def;
}

ProtocolDef ConvertProtocol(const ProtocolDef& old) {
  ProtocolDef def;
  def.SetName(old.Name());
  def.SetProgram(old.Program());
  def.SetSendCmd(old.SendCmd());
  def.SetReceiveCmd(old.ReceiveCmd());
  return def;
}

// Each of the ten limits goes through its own DoorConfig setter, so the copy does not depend on
// where the current layout stores them.
void CopyLimits(const Config30& old, DoorConfig& cfg) {
  cfg.SetMaxMsgsLocal(old.MaxMsgsLocal());
  cfg.SetMaxMsgs300(old.MaxMsgs300());
  cfg.SetMaxMsgs1200(old.MaxMsgs1200());
  cfg.SetMaxMsgs2400(old.MaxMsgs2400());
  cfg.SetMaxMsgs9600(old.MaxMsgs9600());
  cfg.SetMaxConfMsgsLocal(old.MaxConfMsgsLocal());
  cfg.SetMaxConfMsgs300(old.MaxConfMsgs300());
  cfg.SetMaxConfMsgs1200(old.MaxConfMsgs1200());
  cfg.SetMaxConfMsgs2400(old.MaxConfMsgs2400());
  cfg.SetMaxConfMsgs9600(old.MaxConfMsgs9600());
}

void CopyFeatureFlags(const Config30& old, DoorConfig& cfg) {
  cfg.SetEnableFiles(old.EnableFiles());
  cfg.SetEnablePage(old.EnablePage());
  cfg.SetEnableListMsgs(old.EnableListMsgs());
  cfg.SetEnableListFiles(old.EnableListFiles());
  cfg.SetEnableSysInfo(old.EnableSysInfo());
  cfg.SetShowMsgCounts(old.ShowMsgCounts());
}

// The 3.0 layout had no choice of built-in protocols: all six were offered.
void EnableBuiltInProtocols(DoorConfig& cfg) {
  cfg.SetEnableXmodem(true);
  cfg.SetEnableYmodem(true);
  cfg.SetEnableZmodem(true);
  cfg.SetEnableXmodem1K(true);
  cfg.SetEnableYmodemG(true);
  cfg.SetEnableXmodem1KG(true);
}

}  // namespace

// The steps only write fields of the zeroed record, so their order does not matter. A field that
// no setter reaches stays zero.
DoorConfig ConvertConfig(const Config30& old) {
  DoorConfig cfg;  // all zero bytes
  cfg.SetVersion("3.1");
  cfg.SetSysopName(old.SysopName());
  cfg.SetReserved(old.Reserved());
  cfg.SetQwkBbsId(old.QwkBbsId());
  cfg.SetRaSystemPath(old.RaSystemPath());
  cfg.SetExitInfoPath(old.ExitInfoPath());
  cfg.SetUserFilePath(old.UserFilePath());
  cfg.SetLocalMailPath(old.LocalMailPath());
  // The 3.0 layout has no work drive, so a fixed drive is supplied rather than leaving the text
  // empty.
  cfg.SetWorkDrive("C:");
  cfg.SetRequiredConfs(old.RequiredConfs());
  cfg.SetDefaultFileExt(old.DefaultFileExt());
  CopyLimits(old, cfg);
  CopyFeatureFlags(old, cfg);
  cfg.SetTearLineName(true);
  // Config30::Packer takes n from 1 to 3 and ExtProtocol n from 1 to 4. The static_asserts tie
  // those counts to the 3.0 offsets, so the loop bounds must not go past them.
  for (int n = 1; n <= kPackerCount; ++n) cfg.SetPacker(n, ConvertPacker(old.Packer(n)));
  EnableBuiltInProtocols(cfg);
  for (int n = 1; n <= kExtProtocolCount; ++n) {
    cfg.SetExtProtocol(n, ConvertProtocol(old.ExtProtocol(n)));
  }
  // The old ConfShortName for board b sits at 1921 + (b - 1) x 11. Board 200 gives 4110, whose 11
  // bytes end exactly at 4121, so the board count must stay at most 200.
  for (int b = 1; b <= kMaxBoards; ++b) {
    cfg.SetLoBitFilter(b, old.LoBitFilter(b));
    cfg.SetHiBitFilter(b, old.HiBitFilter(b));
    cfg.SetStripTaglines(b, old.StripTaglines(b));
    cfg.SetConfShortName(b, old.ConfShortName(b));
  }
  return cfg;
}

}  // namespace ostrel
