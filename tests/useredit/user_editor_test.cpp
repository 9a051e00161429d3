// The user editor's screens run headless with scripted keys: paging, the
// status lines, editing and writing back, the board selection flow,
// deletion, and the start-up and flow failures that show a message.
#include "useredit/user_editor.hpp"

#include <gtest/gtest.h>

#include "platform/day_number.hpp"
#include "tests/useredit/editor_fixture.hpp"

namespace ostrel {
namespace {

using test::EditorBoard;
using test::HeadlessEditor;
using test::SampleUser;
using test::SampleUsers;

const Key kPgUp{KeyCode::kPageUp};
const Key kPgDn{KeyCode::kPageDown};
const Key kEsc{KeyCode::kEscape};
const Key kEnter{KeyCode::kEnter};
const Key kTab{KeyCode::kTab};
const Key kUp{KeyCode::kUp};
const Key kDown{KeyCode::kDown};

// The record counter on row 25 and the user name field (window row 5,
// column 33 = screen row 6, column 34) as shown when key i was read.
std::string StatusAt(const HeadlessEditor& e, std::size_t i) {
  return e.RowAt(i, 25).substr(59, 20);
}
std::string NameAt(const HeadlessEditor& e, std::size_t i) { return e.RowAt(i, 6).substr(33, 6); }

TEST(UserEditorScreen, PagingWrapsAroundAndShowsTheRecordCounter) {
  EditorBoard board;
  board.WriteUsers(SampleUsers(5));
  test::ByteVec before = board.UserBytes();
  HeadlessEditor e(board);
  for (Key k : {kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgUp, kPgUp, kEsc}) e.keys.Add(k);
  EditorEnd end = e.Run();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.line, "");

  const char* counters[] = {"0001", "0002", "0003", "0004", "0005", "0001", "0005", "0004"};
  for (std::size_t i = 0; i < std::size(counters); ++i) {
    EXPECT_EQ(StatusAt(e, i), std::string(" User ") + counters[i] + " of 0005  ") << "key " << i;
    EXPECT_EQ(NameAt(e, i), std::string("User ") + counters[i][3]) << "key " << i;
  }
  EXPECT_EQ(e.RowAt(0, 24).substr(1, 78), " ESC=Exit " + std::string(68, ' '));
  EXPECT_EQ(e.keys.CellAt(0, 60, 25).attribute, MakeAttribute(kYellow, kRed));
  EXPECT_EQ(e.keys.CellAt(0, 79, 24).attribute, MakeAttribute(kWhite, kRed));
  // Records left unchanged are written back as they were.
  EXPECT_EQ(board.UserBytes(), before);
}

TEST(UserEditorScreen, EditedFieldsReachTheFileWhenTheRecordIsLeft) {
  EditorBoard board;
  std::vector<DoorUser> users = SampleUsers(3);
  users[0].SetProtocol('1');
  users[0].SetPacker('1');
  users[0].SetIncludeBulletins(true);
  board.WriteUsers(users);
  HeadlessEditor e(board);
  e.keys.Type("zed sysop\t");  // "x": a letter after a blank is upper case
  e.keys.Type("n\t\t");        // Include New Bulletins? N
  e.keys.Type("0\t");          // protocol 0 is taken
  e.keys.Type("4\t");          // packer 4 is refused: message window
  e.keys.Type(" ");            // any key removes it
  e.keys.Type("2\t");
  e.keys.Type("y\t");          // NetStatus
  e.keys.Type("07041999\t");
  e.keys.Add(kPgDn);
  e.keys.Add(kEsc);
  e.Run();

  // The message window of the refused packer, waiting for its key.
  std::size_t waiting = 10 + 3 + 2 + 2;  // keys typed before the window's key
  EXPECT_NE(e.RowAt(waiting, 22).find("Error: "), std::string::npos) << e.RowAt(waiting, 22);
  EXPECT_NE(e.RowAt(waiting, 23).find("Press Any Key"), std::string::npos);

  users[0].SetUserName("zed Sysop");
  users[0].SetIncludeBulletins(false);
  users[0].SetProtocol('0');
  users[0].SetPacker('2');
  users[0].SetNetStatus(true);
  users[0].SetLastQwkDate(DayNumber(1999, 7, 4));
  EXPECT_EQ(board.UserBytes(), test::Concat(users));
}

// The marks window of board `b` of the pick list: Up goes from the first
// field to "Board Selections", Enter opens the pick list, Down moves the
// bar to board b, Enter opens the window; `marks` are its keys; then ESC
// leaves the window, the pick list and the editor.
void EditBoardMarks(HeadlessEditor& e, int b, std::string_view marks) {
  e.keys.Add(kUp);
  e.keys.Add(kEnter);
  for (int i = 1; i < b; ++i) e.keys.Add(kDown);
  e.keys.Add(kEnter);
  e.keys.Type(marks);
  for (int i = 0; i < 3; ++i) e.keys.Add(kEsc);
}

struct MarksCase {
  const char* name;
  ScanMode start;
  bool own_start;
  const char* keys;  // in the marks window
  ScanMode mode;     // stored
  bool own;
  const char* shown;  // the four marks as the window shows them at the end
};

TEST(UserEditorScreen, BoardSelectionStoresTheMarksByTheTable) {
  const MarksCase cases[] = {
      {"only Mail From You", ScanMode::kNotSelected, false, "\t\t\t ", ScanMode::kNotSelected,
       false, "---\xFE"},
      {"Mail To All brings Mail To You", ScanMode::kNotSelected, false, "\t+\t",
       ScanMode::kPersonalAndAll, false, "\xFE\xFE--"},
      {"Mail To You alone", ScanMode::kNotSelected, true, " ", ScanMode::kPersonalOnly, true,
       "\xFE--\xFE"},
      {"All Mail over the rest", ScanMode::kPersonalAndAll, false, "\t\t \t+",
       ScanMode::kAllMail, true, "\xFE\xFE\xFE\xFE"},
      {"All Mail off leaves nothing", ScanMode::kAllMail, true, "\t\t-",
       ScanMode::kNotSelected, false, "---\xFE"},
  };
  for (const MarksCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditorBoard board;
    std::vector<DoorUser> users = SampleUsers(2);
    for (int b = 1; b <= kMaxBoards; ++b) users[0].SetScanMode(b, ScanMode::kNotSelected);
    users[0].SetScanMode(3, c.start);
    users[0].SetOwnMail(3, c.own_start);
    board.WriteUsers(users);
    HeadlessEditor e(board);
    EditBoardMarks(e, 3, c.keys);
    e.Run();

    DoorUser stored;
    test::ByteVec bytes = board.UserBytes();
    ASSERT_EQ(bytes.size(), 2 * DoorUser::kSize);
    std::copy_n(bytes.begin(), DoorUser::kSize, stored.bytes.begin());
    EXPECT_EQ(stored.ScanModeOf(3), c.mode);
    EXPECT_EQ(stored.OwnMail(3), c.own);
    // Only board 3's bytes changed.
    for (std::size_t array : {DoorUser::kSelected, DoorUser::kAllMail, DoorUser::kPersonalOnly,
                              DoorUser::kOwnMail}) {
      stored.bytes[array + 2] = users[0].bytes[array + 2];
    }
    EXPECT_EQ(stored, users[0]);

    // The window (marks at screen column 69, rows 11 to 14) as the sysop
    // saw it when he pressed the ESC that closed it.
    std::size_t esc = e.keys.Seen().size() - 3;
    std::string shown;
    for (int row = 11; row <= 14; ++row) shown += e.RowAt(esc, row)[68];
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(e.RowAt(esc, 11).substr(54, 13), "  Mail To You");
    EXPECT_EQ(e.RowAt(esc, 14).substr(54, 13), "Mail From You");
  }
}

TEST(UserEditorScreen, ThePickListNamesBoardsAndMarksTheUnusedOnes) {
  EditorBoard board;
  test::WriteBytes(board.MessagesFile(), test::MessagesRa(3, {2}));  // a short MESSAGES.RA
  board.WriteUsers(SampleUsers(1));
  HeadlessEditor e(board);
  e.keys.Add(kUp);
  e.keys.Add(kEnter);
  e.keys.Add(kEsc);
  e.keys.Add(kEsc);
  e.Run();
  // The list's inside starts at screen row 3, column 5.
  EXPECT_EQ(e.RowAt(2, 3).substr(4, 40), "Board 1" + std::string(33, ' '));
  EXPECT_EQ(e.RowAt(2, 4).substr(4, 9), "[NotUsed]");
  EXPECT_EQ(e.RowAt(2, 5).substr(4, 7), "Board 3");
  EXPECT_EQ(e.RowAt(2, 6).substr(4, 9), "[NotUsed]");
}

TEST(UserEditorScreen, AMessagesRaGoneWhenTheFlowStartsIsReported) {
  EditorBoard board;
  std::vector<DoorUser> users = SampleUsers(2);
  board.WriteUsers(users);
  HeadlessEditor e(board);
  e.keys.Add(kUp);
  e.keys.Add(kEnter);
  e.keys.Before(1, [&] { std::filesystem::remove(board.MessagesFile()); });
  e.keys.Type(" ");  // the message window's key
  e.keys.Add(kEsc);
  EditorEnd end = e.Run();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_NE(e.RowAt(2, 22).find("ERROR: Unable to open C:\\RA\\MESSAGES.RA"), std::string::npos)
      << e.RowAt(2, 22);
  EXPECT_EQ(board.UserBytes(), test::Concat(users));
}

struct DeleteCase {
  const char* name;
  std::vector<Key> keys;  // before Alt-D
  const char* counter;    // shown afterwards
  const char* user;
  std::vector<int> left;  // records left, by their old numbers from 1
};

TEST(UserEditorScreen, AltDDeletesTheShownRecord) {
  const DeleteCase cases[] = {
      {"record 3 of 5", {kPgDn, kPgDn}, " User 0003 of 0004  ", "User 4", {1, 2, 4, 5}},
      {"the last of 5", {kPgUp}, " User 0004 of 0004  ", "User 4", {1, 2, 3, 4}},
      {"the first of 5", {}, " User 0001 of 0004  ", "User 2", {2, 3, 4, 5}},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditorBoard board;
    std::vector<DoorUser> users = SampleUsers(5);
    board.WriteUsers(users);
    HeadlessEditor e(board);
    for (Key k : c.keys) e.keys.Add(k);
    e.keys.Add(Key::Alt('D'));
    e.keys.Add(kEsc);
    EditorEnd end = e.Run();
    EXPECT_EQ(end.exit_code, 0);
    std::size_t esc = c.keys.size() + 1;
    EXPECT_EQ(StatusAt(e, esc), c.counter);
    EXPECT_EQ(NameAt(e, esc), c.user);
    std::vector<DoorUser> left;
    for (int n : c.left) left.push_back(users[static_cast<std::size_t>(n - 1)]);
    EXPECT_EQ(board.UserBytes(), test::Concat(left));
    EXPECT_FALSE(std::filesystem::exists(board.Root() + "/OSTREL/OSU.TMP"));
  }
}

TEST(UserEditorScreen, DeletingTheOnlyRecordSaysSoAndEnds) {
  EditorBoard board;
  board.WriteUsers(SampleUsers(1));
  HeadlessEditor e(board);
  e.keys.Add(Key::Alt('D'));
  e.keys.Type(" ");
  EditorEnd end = e.Run();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_NE(e.RowAt(1, 22).find("OSUSER.DAT is now empty"), std::string::npos) << e.RowAt(1, 22);
  EXPECT_EQ(e.keys.Seen().size(), 2u);  // nothing is read after the message
  EXPECT_TRUE(board.UserBytes().empty());
}

TEST(UserEditorScreen, AnEmptyUserFileIsReportedAndLeftAlone) {
  EditorBoard board;
  test::WriteBytes(board.UserFile(), test::ByteVec(100, 7));  // not even one record
  HeadlessEditor e(board);
  e.keys.Type(" ");
  EditorEnd end = e.Run();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.line, "");
  EXPECT_NE(e.RowAt(0, 22).find("There are no users in C:\\OSTREL\\OSUSER.DAT"), std::string::npos)
      << e.RowAt(0, 22);
  EXPECT_EQ(board.UserBytes(), test::ByteVec(100, 7));
}

TEST(UserEditorScreen, StartUpFailuresAfterTheConfiguration) {
  EditorBoard board;
  // OSUSER.DAT missing: a line, nothing created.
  {
    HeadlessEditor e(board);
    EditorEnd end = e.Run();
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(end.line, "Can't open C:\\OSTREL\\OSUSER.DAT!");
    EXPECT_FALSE(std::filesystem::exists(board.UserFile()));
  }
  // MESSAGES.RA nowhere: the notice, until a key.
  board.WriteUsers(SampleUsers(1));
  test::ByteVec before = board.UserBytes();
  {
    HeadlessEditor e(board);
    e.keys.Type(" ");
    EditorEnd end = e.Run("C:\\OSTREL\\OSTREL.CFG", "C:\\NOWHERE\\MESSAGES.RA");
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(end.line, "");
    // Centred in 74 columns from column 3: 22 blanks before the text.
    EXPECT_EQ(e.RowAt(0, 9).substr(2, 22 + 29),
              std::string(22, ' ') + "Unable to locate MESSAGES.RA!");
    EXPECT_NE(e.RowAt(0, 12).find("and name of MESSAGES.RA on the OSTUSRED commandline, e.g."),
              std::string::npos);
    EXPECT_NE(e.RowAt(0, 14).find("OSTUSRED OSTREL.CFG C:\\RA\\MESSAGES.RA"), std::string::npos);
    EXPECT_NE(e.RowAt(0, 17).find("Press Any Key"), std::string::npos);
    EXPECT_FALSE(e.keys.CursorVisibleAt(0));
  }
  EXPECT_EQ(board.UserBytes(), before);
}

}  // namespace
}  // namespace ostrel
