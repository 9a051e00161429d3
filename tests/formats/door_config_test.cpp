// The configuration record: field offsets, defaults, derived values, reading
// and writing the file.
#include "formats/door_config.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/formats/field_tables.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using test::ByteVec;
using test::CheckTextFields;
using test::CheckWordFields;
using test::ReadBytes;
using test::TempDir;
using test::TextField;
using test::WordField;
using test::WriteBytes;

// The counted string at `off` as raw bytes: length byte, then the text.
std::string RawCounted(const DoorConfig& c, std::size_t off) {
  // Reads the length byte and that many bytes after it straight from the image, bypassing the
  // getters under test.
  return std::string(reinterpret_cast<const char*>(c.bytes.data() + off + 1), c.bytes[off]);
}

// Writes a counted string straight into a byte buffer, independent of the
// accessors under test.
void PutRaw(std::vector<std::uint8_t>& buf, std::size_t off, std::string_view text) {
  // Builds the expected image for the defaults test by hand. The length is taken from the text, so
  // callers keep each text within the field's capacity.
  buf[off] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), buf.begin() + static_cast<std::ptrdiff_t>(off) + 1);
}

// Offsets are those of the length bytes, and each field spans capacity + 1 bytes. For example,
// Version takes 0 to 5, and SysopName takes 6 to 31. Bytes 32 to 35 between SysopName and QwkBbsId
// hold Reserved. WorkDrive takes 209 to 211, and RequiredConfs starts at 212.
TEST(DoorConfigTest, TextFieldsLieAtTheirOffsetsAndHoldFullCapacity) {
  const TextField<DoorConfig> fields[] = {
      {"Version", 0, 5, &DoorConfig::SetVersion, &DoorConfig::Version},
      {"SysopName", 6, 25, &DoorConfig::SetSysopName, &DoorConfig::SysopName},
      {"QwkBbsId", 36, 8, &DoorConfig::SetQwkBbsId, &DoorConfig::QwkBbsId},
      {"RaSystemPath", 45, 40, &DoorConfig::SetRaSystemPath, &DoorConfig::RaSystemPath},
      {"ExitInfoPath", 86, 40, &DoorConfig::SetExitInfoPath, &DoorConfig::ExitInfoPath},
      {"UserFilePath", 127, 40, &DoorConfig::SetUserFilePath, &DoorConfig::UserFilePath},
      {"LocalMailPath", 168, 40, &DoorConfig::SetLocalMailPath, &DoorConfig::LocalMailPath},
      {"WorkDrive", 209, 2, &DoorConfig::SetWorkDrive, &DoorConfig::WorkDrive},
      {"RequiredConfs", 212, 40, &DoorConfig::SetRequiredConfs, &DoorConfig::RequiredConfs},
      {"DefaultFileExt", 253, 3, &DoorConfig::SetDefaultFileExt, &DoorConfig::DefaultFileExt},
      {"WelcomeScreen", 4133, 40, &DoorConfig::SetWelcomeScreen, &DoorConfig::WelcomeScreen},
      {"NewsScreen", 4174, 40, &DoorConfig::SetNewsScreen, &DoorConfig::NewsScreen},
      {"GoodbyeScreen", 4215, 40, &DoorConfig::SetGoodbyeScreen, &DoorConfig::GoodbyeScreen},
  };
  CheckTextFields<DoorConfig>(fields);
}

// Two bytes each, low first. 32000 = 0x7D00 stores 00 7D, so a swapped byte order is caught. The
// gap from 277 to 283 between MaxConfMsgs9600 and NewUserSubtract holds seven one-byte flags.
TEST(DoorConfigTest, IntegerFieldsAreLittleEndianAtTheirOffsets) {
  const WordField<DoorConfig, std::int16_t> fields[] = {
      {"MaxMsgsLocal", 257, &DoorConfig::SetMaxMsgsLocal, &DoorConfig::MaxMsgsLocal},
      {"MaxMsgs300", 259, &DoorConfig::SetMaxMsgs300, &DoorConfig::MaxMsgs300},
      {"MaxMsgs1200", 261, &DoorConfig::SetMaxMsgs1200, &DoorConfig::MaxMsgs1200},
      {"MaxMsgs2400", 263, &DoorConfig::SetMaxMsgs2400, &DoorConfig::MaxMsgs2400},
      {"MaxMsgs9600", 265, &DoorConfig::SetMaxMsgs9600, &DoorConfig::MaxMsgs9600},
      {"MaxConfMsgsLocal", 267, &DoorConfig::SetMaxConfMsgsLocal, &DoorConfig::MaxConfMsgsLocal},
      {"MaxConfMsgs300", 269, &DoorConfig::SetMaxConfMsgs300, &DoorConfig::MaxConfMsgs300},
      {"MaxConfMsgs1200", 271, &DoorConfig::SetMaxConfMsgs1200, &DoorConfig::MaxConfMsgs1200},
      {"MaxConfMsgs2400", 273, &DoorConfig::SetMaxConfMsgs2400, &DoorConfig::MaxConfMsgs2400},
      {"MaxConfMsgs9600", 275, &DoorConfig::SetMaxConfMsgs9600, &DoorConfig::MaxConfMsgs9600},
      {"NewUserSubtract", 284, &DoorConfig::SetNewUserSubtract, &DoorConfig::NewUserSubtract},
  };
  CheckWordFields<DoorConfig, std::int16_t>(fields, 32000);  // 0x7D00
}

// Pairs a flag's byte offset with its setter and getter, so that one loop checks all of them.
struct FlagField {
  const char* name;
  std::size_t offset;
  void (DoorConfig::*set)(bool);
  bool (DoorConfig::*get)() const;
};

// Setting a flag on writes exactly 1 and leaves every other byte of the zeroed record at 0. The
// getter treats any nonzero byte, here 0x80, as on, and clearing the flag writes 0.
TEST(DoorConfigTest, FlagsAreOneByteAndAnyNonzeroIsOn) {
  const FlagField fields[] = {
      {"EnableFiles", 277, &DoorConfig::SetEnableFiles, &DoorConfig::EnableFiles},
      {"EnablePage", 278, &DoorConfig::SetEnablePage, &DoorConfig::EnablePage},
      {"EnableListMsgs", 279, &DoorConfig::SetEnableListMsgs, &DoorConfig::EnableListMsgs},
      {"EnableListFiles", 280, &DoorConfig::SetEnableListFiles, &DoorConfig::EnableListFiles},
      {"EnableSysInfo", 281, &DoorConfig::SetEnableSysInfo, &DoorConfig::EnableSysInfo},
      {"ShowMsgCounts", 282, &DoorConfig::SetShowMsgCounts, &DoorConfig::ShowMsgCounts},
      {"TearLineName", 283, &DoorConfig::SetTearLineName, &DoorConfig::TearLineName},
      {"EnableXmodem", 703, &DoorConfig::SetEnableXmodem, &DoorConfig::EnableXmodem},
      {"EnableYmodem", 704, &DoorConfig::SetEnableYmodem, &DoorConfig::EnableYmodem},
      {"EnableZmodem", 705, &DoorConfig::SetEnableZmodem, &DoorConfig::EnableZmodem},
      {"EnableXmodem1K", 706, &DoorConfig::SetEnableXmodem1K, &DoorConfig::EnableXmodem1K},
      {"EnableYmodemG", 707, &DoorConfig::SetEnableYmodemG, &DoorConfig::EnableYmodemG},
      {"EnableXmodem1KG", 708, &DoorConfig::SetEnableXmodem1KG, &DoorConfig::EnableXmodem1KG},
  };
  for (const FlagField& f : fields) {
    SCOPED_TRACE(f.name);
    DoorConfig c;
    (c.*f.set)(true);
    EXPECT_EQ(c.bytes[f.offset], 1);
    EXPECT_EQ(std::count(c.bytes.begin(), c.bytes.end(), 0), DoorConfig::kSize - 1);
    c.bytes[f.offset] = 0x80;
    EXPECT_TRUE((c.*f.get)());
    (c.*f.set)(false);
    EXPECT_EQ(c.bytes[f.offset], 0);
  }
}

// The three filter arrays are 200 one-byte entries each, with board b at base + b - 1: LoBitFilter
// from 1333, HiBitFilter from 1533, StripTaglines from 1733. Short names take 11 bytes each from
// 1933, so board 200's is at 4122 and ends just before WelcomeScreen at 4133.
TEST(DoorConfigTest, ArraysAndEntriesLieAtTheirOffsets) {
  DoorConfig c;
  c.SetReserved({1, 2, 3, 4});
  EXPECT_EQ(c.bytes[32], 1);
  EXPECT_EQ(c.bytes[35], 4);
  EXPECT_EQ(c.Reserved(), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));

  c.SetLoBitFilter(1, true);
  c.SetHiBitFilter(200, true);
  c.SetStripTaglines(100, true);
  EXPECT_EQ(c.bytes[1333], 1);
  EXPECT_EQ(c.bytes[1533 + 199], 1);
  EXPECT_EQ(c.bytes[1733 + 99], 1);
  EXPECT_TRUE(c.HiBitFilter(200));
  EXPECT_FALSE(c.HiBitFilter(199));

  c.SetConfShortName(200, "LastBoardXX");  // cut to 10
  EXPECT_EQ(RawCounted(c, 1933 + 11 * 199), "LastBoardX");
  EXPECT_EQ(c.ConfShortName(200), "LastBoardX");

  // Bulletins take 41 bytes each from 4256, so bulletin 30 starts at 4256 + 1189 = 5445 and ends
  // at 5486, the record size.
  c.SetBulletin(30, "C:\\RA\\TXT\\BULL30");
  EXPECT_EQ(RawCounted(c, 4256 + 41 * 29), "C:\\RA\\TXT\\BULL30");
  EXPECT_EQ(c.Bulletin(30), "C:\\RA\\TXT\\BULL30");

  // Packers take 139 bytes each from 286, so packer 3 starts at 564. Its unpack options sit 98
  // bytes in, at 662.
  PackerDef p;
  p.SetName("ZOO");
  p.SetUnpackOptions("x");
  c.SetPacker(3, p);
  EXPECT_EQ(RawCounted(c, 564), "ZOO");
  EXPECT_EQ(RawCounted(c, 662), "x");
  EXPECT_EQ(c.Packer(3), p);

  // External protocols take 156 bytes each from 709, so protocol 4 starts at 1177. Its receive
  // command sits 105 bytes in, at 1282, and the block ends at 1333 where the filter arrays begin.
  ProtocolDef q;
  q.SetName("Kermit");
  q.SetReceiveCmd("rk #F");
  c.SetExtProtocol(4, q);
  EXPECT_EQ(RawCounted(c, 1177), "Kermit");
  EXPECT_EQ(RawCounted(c, 1282), "rk #F");
  EXPECT_EQ(c.ExtProtocol(4), q);
}

// Every byte is 1 first, so a setter for a number out of range that wrote false, an empty name or
// a default definition would show. Valid ranges are boards 1 to 200, bulletins 1 to 30, packers 1
// to 3 and protocols 1 to 4. Reads outside these ranges give false, empty or default values.
TEST(DoorConfigTest, NumbersOutOfRangeNeitherReadNorWrite) {
  DoorConfig c;
  c.bytes.fill(1);
  DoorConfig before = c;
  for (int bad : {0, -1, 201, 100000}) {
    c.SetLoBitFilter(bad, false);
    c.SetConfShortName(bad, "x");
    EXPECT_FALSE(c.StripTaglines(bad));
    EXPECT_EQ(c.ConfShortName(bad), "");
  }
  c.SetBulletin(0, "x");
  c.SetBulletin(31, "x");
  c.SetPacker(4, PackerDef{});
  c.SetExtProtocol(0, ProtocolDef{});
  EXPECT_EQ(c, before);
  EXPECT_EQ(c.Bulletin(31), "");
  EXPECT_EQ(c.Packer(0), PackerDef{});
}

// Defaults are 5486 zero bytes except version "3.1", three packers, four external protocols, all
// three filter arrays set to 1, and short names taken from board names. names[0] is board 1, and
// "General Chit Chat" is cut to 10 characters.
TEST(DoorConfigTest, DefaultsAreByteExact) {
  std::vector<std::string> names(200);
  names[0] = "General Chit Chat";  // longer than 10: cut
  names[1] = "Sysop";
  names[199] = "Last";

  std::vector<std::uint8_t> want(5486, 0);
  const std::pair<std::size_t, const char*> texts[] = {
      {0, "3.1"},
      {286, "PKZIP"}, {317, "PKZIP.EXE"}, {330, "PKUNZIP.EXE"}, {343, "-esm"}, {384, "-o"},
      {425, "LHA"}, {456, "LHA.EXE"}, {469, "LHA.EXE"}, {482, "a -m"}, {523, "e -m"},
      {564, "ARJ"}, {595, "ARJ.EXE"}, {608, "ARJ.EXE"}, {621, "a"}, {662, "e -y"},
      {709, "Zmodem (featuring MobyTurbo!)"}, {750, "DSZ.COM"},
      {763, "port #P handshake both sz -m #F"}, {814, "port #P handshake both rz -m #F"},
      {865, "Ymodem (Xmodem-1K)"}, {906, "DSZ.COM"},
      {919, "port #P handshake both sx -k #F"}, {970, "port #P handshake both rx -c -k #F"},
      {1021, "Xmodem/CRC (Slow!)"}, {1062, "DSZ.COM"},
      {1075, "port #P handshake both sx #F"}, {1126, "port #P handshake both rx -c #F"},
      {1177, "Ymodem-G (Error Correcting Modem Req'd)"}, {1218, "DSZ.COM"},
      {1231, "port #P handshake both sb -k -g #F"}, {1282, "port #P handshake both rb -k -g #F"},
      {1933, "General Ch"}, {1944, "Sysop"}, {1933 + 11 * 199, "Last"},
  };
  for (const auto& [off, text] : texts) PutRaw(want, off, text);
  // Bytes 1333 to 1932 are 600 bytes, the three 200-entry filter arrays back to back.
  std::fill(want.begin() + 1333, want.begin() + 1933, 1);  // three filter arrays

  DoorConfig c = DoorConfig::Defaults(names);
  EXPECT_EQ(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()), want);

  // Without board names every short name is empty.
  DoorConfig bare = DoorConfig::Defaults({});
  for (int b = 1; b <= 200; ++b) ASSERT_EQ(bare.ConfShortName(b), "");
  EXPECT_TRUE(bare.OfferedProtocols() == (std::vector<std::string>{"E1", "E2", "E3", "E4"}));
}

// Only whole numbers separated by spaces match. "5" matches neither 15 nor 50, "1,5" does not
// match 5, and "05" does not count as 5. An empty list matches nothing.
TEST(DoorConfigTest, RequiredConfsMatchWholeNumbersOnly) {
  struct Case {
    const char* text;
    int board;
    bool required;
  };
  const Case cases[] = {
      {"5", 5, true},        {"5", 15, false},      {"5", 50, false},
      {"  5  ", 5, true},    {"1 5 10", 10, true},  {"1 5 10", 1, true},
      {"15 50", 5, false},   {"", 0, false},        {"1,5", 5, false},
      {"200", 200, true},    {"05", 5, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("\"") + k.text + "\" board " + std::to_string(k.board));
    DoorConfig c;
    c.SetRequiredConfs(k.text);
    EXPECT_EQ(c.IsRequiredConf(k.board), k.required);
  }
}

// Speeds 0, 300, 1200 and 2400 select their own limits, and every other speed gets the 9600 pair.
// That includes 110 and 4800, which are below 9600. Each pair is the total limit and then the
// per-conference limit.
TEST(DoorConfigTest, SpeedSelectsMessageLimits) {
  DoorConfig c;
  c.SetMaxMsgsLocal(1);
  c.SetMaxMsgs300(2);
  c.SetMaxMsgs1200(3);
  c.SetMaxMsgs2400(4);
  c.SetMaxMsgs9600(5);
  c.SetMaxConfMsgsLocal(11);
  c.SetMaxConfMsgs300(12);
  c.SetMaxConfMsgs1200(13);
  c.SetMaxConfMsgs2400(14);
  c.SetMaxConfMsgs9600(15);
  const std::pair<std::uint32_t, MessageLimits> cases[] = {
      {0, {1, 11}},     {300, {2, 12}},   {1200, {3, 13}},  {2400, {4, 14}},
      {9600, {5, 15}},  {19200, {5, 15}}, {110, {5, 15}},   {4800, {5, 15}},
      {38400, {5, 15}}, {115200, {5, 15}},
  };
  for (const auto& [speed, limits] : cases) {
    EXPECT_EQ(c.LimitsForSpeed(speed), limits) << "speed " << speed;
  }
}

// The list follows a fixed order, IX, IXK, IXG, IY, IYG, IZ, then E1 to E4, whatever order the
// flags were set in. An external protocol is offered only when it has a name. A program alone, as
// in slot 1 here, is not enough.
TEST(DoorConfigTest, OfferedProtocolsFollowTheFixedOrder) {
  DoorConfig c;
  EXPECT_TRUE(c.OfferedProtocols().empty());
  c.SetEnableZmodem(true);
  c.SetEnableXmodem(true);
  c.SetEnableYmodemG(true);
  ProtocolDef named;
  named.SetName("Mine");
  c.SetExtProtocol(3, named);
  ProtocolDef unnamed;  // program set, no name: not offered
  unnamed.SetProgram("DSZ.COM");
  c.SetExtProtocol(1, unnamed);
  EXPECT_EQ(c.OfferedProtocols(), (std::vector<std::string>{"IX", "IYG", "IZ", "E3"}));

  for (auto set : {&DoorConfig::SetEnableXmodem, &DoorConfig::SetEnableYmodem,
                   &DoorConfig::SetEnableZmodem, &DoorConfig::SetEnableXmodem1K,
                   &DoorConfig::SetEnableYmodemG, &DoorConfig::SetEnableXmodem1KG}) {
    (c.*set)(true);
  }
  for (int p = 1; p <= 4; ++p) c.SetExtProtocol(p, named);
  EXPECT_EQ(c.OfferedProtocols(), (std::vector<std::string>{"IX", "IXK", "IXG", "IY", "IYG",
                                                            "IZ", "E1", "E2", "E3", "E4"}));
}

// ReadDoorConfig needs at least 5486 bytes and ignores anything after them, so the 5600-byte file
// still equals the source. The user-editor read accepts files down to 5474 bytes and rejects 5473.
// A short file returns 100 and a missing file returns 2.
TEST(DoorConfigTest, ReadNeedsAWholeRecord) {
  TempDir dir;
  DoorConfig source = DoorConfig::Defaults({});
  source.SetUserFilePath("C:\\RA\\DOORS\\OSTREL\\");
  std::vector<std::uint8_t> image(source.bytes.begin(), source.bytes.end());

  struct Case {
    std::size_t length;
    std::uint16_t door;         // ReadDoorConfig
    std::uint16_t user_editor;  // ReadDoorConfigForUserEditor
  };
  const Case cases[] = {
      {5486, 0, 0}, {5600, 0, 0}, {5485, 100, 0}, {5474, 100, 0}, {5473, 100, 100}, {0, 100, 100},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("length " + std::to_string(k.length));
    std::vector<std::uint8_t> data = image;
    // Either cuts the image short or pads it past 5486 with 0x55, which must not reach the record.
    data.resize(k.length, 0x55);
    WriteBytes(dir / "OSTREL.CFG", data);

    DoorConfig untouched;
    // The 0xAA fill shows whether a rejected read wrote any byte.
    untouched.bytes.fill(0xAA);
    DoorConfig got = untouched;
    EXPECT_EQ(ReadDoorConfig(dir / "OSTREL.CFG", got), k.door);
    if (k.door == 0) {
      EXPECT_EQ(got, source);
    } else {
      EXPECT_EQ(got, untouched);  // never half filled
    }

    got = untouched;
    EXPECT_EQ(ReadDoorConfigForUserEditor(dir / "OSTREL.CFG", got), k.user_editor);
    if (k.user_editor == 0) {
      EXPECT_EQ(got.UserFilePath(), "C:\\RA\\DOORS\\OSTREL\\");
    } else {
      EXPECT_EQ(got, untouched);
    }
  }
  DoorConfig got;
  EXPECT_EQ(ReadDoorConfig(dir / "MISSING.CFG", got), 2);
}

// CreateDoorConfigFile stamps "3.1" into the caller's record as well as the file, and writes
// exactly one 5486-byte record. Reserved and a full 25-character sysop name survive the trip.
TEST(DoorConfigTest, WritingStampsVersionAndWritesOneRecord) {
  TempDir dir;
  DoorConfig c = DoorConfig::Defaults({});
  c.SetVersion("3.0");
  c.SetReserved({9, 8, 7, 6});
  c.SetSysopName(std::string(25, 'S'));
  ASSERT_EQ(CreateDoorConfigFile(dir / "OSTREL.CFG", c), 0);
  EXPECT_EQ(c.Version(), "3.1");
  std::vector<std::uint8_t> on_disk = ReadBytes(dir / "OSTREL.CFG").value_or(ByteVec{});
  ASSERT_EQ(on_disk.size(), 5486u);
  EXPECT_TRUE(std::equal(on_disk.begin(), on_disk.end(), c.bytes.begin()));

  // The editor's rewrite of record 0 on a file it keeps open.
  RecordFile file;
  ASSERT_EQ(file.TryOpen(dir / "OSTREL.CFG", DoorConfig::kSize, OpenMode::kReadWrite), 0);
  // Blanking the version shows that WriteDoorConfig stamps it again. Since back equals c and reads
  // "3.1", the stamp was also made in c. Writing twice rewrites record 0, so the file stays 5486
  // bytes.
  c.SetVersion("");
  c.SetQwkBbsId("MYBBS");
  ASSERT_EQ(WriteDoorConfig(file, c), 0);
  ASSERT_EQ(WriteDoorConfig(file, c), 0);  // twice: still one record
  file.Close();
  DoorConfig back;
  ASSERT_EQ(ReadDoorConfig(dir / "OSTREL.CFG", back), 0);
  EXPECT_EQ(back, c);
  EXPECT_EQ(back.Version(), "3.1");
  EXPECT_EQ(back.Reserved(), (std::array<std::uint8_t, 4>{9, 8, 7, 6}));
  EXPECT_EQ(fs::file_size(dir / "OSTREL.CFG"), 5486u);
}

}  // namespace
}  // namespace ostrel
