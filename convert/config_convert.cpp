#include "convert/config_convert.hpp"

#include <algorithm>
#include <array>

namespace ostrel {

namespace {

// Entries are rebuilt text by text, so that the bytes past each text's
// length are zero like the rest of the new record.
PackerDef ConvertPacker(const PackerDef& old) {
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

void CopyLimits(const Config30& old, DoorConfig& cfg) {
  cfg.SetMaxMsgsLocal(old.Limit(0));
  cfg.SetMaxMsgs300(old.Limit(1));
  cfg.SetMaxMsgs1200(old.Limit(2));
  cfg.SetMaxMsgs2400(old.Limit(3));
  cfg.SetMaxMsgs9600(old.Limit(4));
  cfg.SetMaxConfMsgsLocal(old.Limit(5));
  cfg.SetMaxConfMsgs300(old.Limit(6));
  cfg.SetMaxConfMsgs1200(old.Limit(7));
  cfg.SetMaxConfMsgs2400(old.Limit(8));
  cfg.SetMaxConfMsgs9600(old.Limit(9));
}

void CopyFeatureFlags(const Config30& old, DoorConfig& cfg) {
  cfg.SetEnableFiles(old.Flag(Config30Flag::kFiles) != 0);
  cfg.SetEnablePage(old.Flag(Config30Flag::kPage) != 0);
  cfg.SetEnableListMsgs(old.Flag(Config30Flag::kListMsgs) != 0);
  cfg.SetEnableListFiles(old.Flag(Config30Flag::kListFiles) != 0);
  cfg.SetEnableSysInfo(old.Flag(Config30Flag::kSysInfo) != 0);
  cfg.SetShowMsgCounts(old.Flag(Config30Flag::kMsgCounts) != 0);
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

DoorConfig ConvertConfig(const Config30& old) {
  DoorConfig cfg;  // all zero bytes
  cfg.SetVersion("3.1");
  cfg.SetSysopName(old.SysopName());
  std::array<std::uint8_t, 4> reserved{};
  std::ranges::copy(old.Reserved(), reserved.begin());
  cfg.SetReserved(reserved);
  cfg.SetQwkBbsId(old.QwkBbsId());
  cfg.SetRaSystemPath(old.RaSystemPath());
  cfg.SetExitInfoPath(old.ExitInfoPath());
  cfg.SetUserFilePath(old.UserFilePath());
  cfg.SetLocalMailPath(old.LocalMailPath());
  cfg.SetWorkDrive("C:");
  cfg.SetRequiredConfs(old.RequiredConfs());
  cfg.SetDefaultFileExt(old.DefaultFileExt());
  CopyLimits(old, cfg);
  CopyFeatureFlags(old, cfg);
  cfg.SetTearLineName(true);
  for (int n = 1; n <= kPackerCount; ++n) cfg.SetPacker(n, ConvertPacker(old.Packer(n)));
  EnableBuiltInProtocols(cfg);
  for (int n = 1; n <= kExtProtocolCount; ++n) {
    cfg.SetExtProtocol(n, ConvertProtocol(old.ExtProtocol(n)));
  }
  for (int b = 1; b <= kBoardCount; ++b) {
    cfg.SetLoBitFilter(b, old.LoBitFilter(b) != 0);
    cfg.SetHiBitFilter(b, old.HiBitFilter(b) != 0);
    cfg.SetStripTaglines(b, old.StripTaglines(b) != 0);
    cfg.SetConfShortName(b, old.ConfShortName(b));
  }
  return cfg;
}

}  // namespace ostrel
