// The new-mail listing on a real DoorIo: which boards are listed, their
// counts against a count the test makes itself from the index it wrote, the
// total, the colours, and the S abort.
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "door/export/new_mail.hpp"
#include "tests/door/session_fixture.hpp"

namespace ostrel {
namespace {

struct IndexEntry {
  std::int16_t msg_num;
  std::uint8_t board;
};

// The new messages of `board` the plain way: from the last entry backwards,
// the board's entries newer than its pointer, up to the first that is not.
int ExpectedNew(const std::vector<IndexEntry>& index, int board, const LastReadRecord& last_read) {
  int count = 0;
  for (auto it = index.rbegin(); it != index.rend(); ++it) {
    if (it->board != board) continue;
    if (it->msg_num <= static_cast<int>(last_read.LastRead(board))) break;
    ++count;
  }
  return count;
}

std::string BoardName(int board) { return fmt::format("{:<29}", fmt::format("Area {}", board)); }

class NewMailTest : public test::SessionFixture {
 protected:
  NewMailTest() {
    base_dir_ = drive_ / "MSGBASE";
    test::MakeDir(base_dir_);
    CreateEmptyBase(base_dir_);
    session_->message_base = std::make_unique<MessageBase>(base_dir_, clock_);
  }

  void WriteIndex(const std::vector<IndexEntry>& index) {
    test::ByteVec bytes;
    for (const IndexEntry& e : index) {
      const auto num = static_cast<std::uint16_t>(e.msg_num);
      bytes.push_back(static_cast<std::uint8_t>(num & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(num >> 8));
      bytes.push_back(e.board);
    }
    test::WriteBytes(BaseFilePath(base_dir_, kMsgIdxFile), bytes);
  }

  // A named board, selected or not; `readable` false puts its read and
  // sysop levels above the caller's 50.
  void DefineBoard(int board, bool selected, bool readable = true) {
    BoardEntry& entry = session_->boards[board];
    entry.name = BoardName(board);
    if (!readable) {
      entry.read_security = 100;
      entry.sysop_security = 200;
    }
    session_->user.SetSelected(board, selected);
  }

  // Runs the listing with the caller answering "<Press Enter>" when it
  // comes; returns everything the caller received, which is also decoded
  // into the caller's screen.
  std::string RunListing() {
    std::atomic<bool> done{false};
    std::string received;
    std::thread caller([&] {
      bool answered = false;
      char buf[4096];
      while (!done) {
        pollfd ready{caller_fd_, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(caller_fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) received.append(buf, static_cast<std::size_t>(n));
        if (!answered && received.find("<Press Enter>") != std::string::npos) {
          answered = true;
          [[maybe_unused]] const auto sent = ::send(caller_fd_, "\r", 1, 0);
        }
      }
    });
    ListNewMail(*session_);
    done = true;
    caller.join();
    char buf[4096];
    for (ssize_t n; (n = ::recv(caller_fd_, buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
      received.append(buf, static_cast<std::size_t>(n));
    }
    parser_.Feed(received);
    return received;
  }

  int RowWith(std::string_view text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (caller_screen_.RowText(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }

  std::string base_dir_;
};

TEST_F(NewMailTest, CountsEachSelectedReadableBoardAndTheTotal) {
  // Board 1: every message new (pointer 0), its first message is the first
  //          entry of the file.
  // Board 2: pointer 20; a deleted entry newer than the read ones stops the
  //          count there.
  // Board 3: pointer 30; a message with a lower number appended late hides
  //          the new ones before it.
  // Board 4: pointer at its newest message: nothing new.
  // Board 5: selected but not readable; board 6 readable but not selected;
  // board 7 selected but without a name. Entries of boards 0 and 201 are
  // damage and count for nobody.
  const std::vector<IndexEntry> index = {
      {1, 1},   {2, 2},   {3, 5},  {10, 2}, {20, 2}, {21, 3},  {22, 1}, {25, 6},
      {30, 3},  {31, 3},  {-32, 2}, {33, 2}, {34, 4}, {35, 7},  {36, 0}, {37, 3},
      {38, 1},  {29, 3},  {39, 3},  {40, 5}, {41, 2}, {42, 201}, {43, 1},
  };
  WriteIndex(index);
  LastReadRecord& pointers = session_->last_read;
  pointers.SetLastRead(2, 20);
  pointers.SetLastRead(3, 30);
  pointers.SetLastRead(4, 34);
  for (int board = 1; board <= 4; ++board) DefineBoard(board, true);
  DefineBoard(5, true, false);
  DefineBoard(6, false);
  session_->user.SetSelected(7, true);

  RunListing();

  EXPECT_GT(RowWith("Press 'S' to abort listing."), 0);
  const int heading = RowWith(" #  Board Name                       New Msgs");
  ASSERT_GT(heading, 0);
  EXPECT_EQ(caller_screen_.RowText(heading + 1).substr(0, 46), std::string(45, '-') + " ");
  int total = 0;
  int row = heading + 2;
  for (int board = 1; board <= 4; ++board, ++row) {
    const int expected = ExpectedNew(index, board, pointers);
    total += expected;
    EXPECT_EQ(caller_screen_.TextAt(1, row, 43),
              fmt::format("{:>3} {}     {:>5}", board, BoardName(board), expected))
        << "board " << board;
  }
  EXPECT_EQ(ExpectedNew(index, 1, pointers), 4);
  EXPECT_EQ(ExpectedNew(index, 2, pointers), 2);
  EXPECT_EQ(ExpectedNew(index, 3, pointers), 1);
  EXPECT_EQ(ExpectedNew(index, 4, pointers), 0);
  EXPECT_EQ(RowWith("Area 5 "), 0);
  EXPECT_EQ(RowWith("Area 6 "), 0);
  EXPECT_EQ(caller_screen_.TextAt(1, row, 45), std::string(45, '\xCD'));
  EXPECT_EQ(caller_screen_.TextAt(1, row + 1, 43),
            fmt::format("    Total New Messages               {:>6}", total));
  EXPECT_EQ(caller_screen_.TextAt(1, row + 2, 13), "<Press Enter>");

  // Colours: number light cyan, name yellow, count white; the total's text
  // light cyan and its figure yellow.
  const int first = heading + 2;
  EXPECT_EQ(caller_screen_.At(3, first).attribute, MakeAttribute(kLightCyan));
  EXPECT_EQ(caller_screen_.At(5, first).attribute, MakeAttribute(kYellow));
  EXPECT_EQ(caller_screen_.At(39, first).attribute, MakeAttribute(kWhite));
  EXPECT_EQ(caller_screen_.At(1, heading).attribute, MakeAttribute(kLightGreen));
  EXPECT_EQ(caller_screen_.At(1, heading + 1).attribute, MakeAttribute(kLightMagenta));
  EXPECT_EQ(caller_screen_.At(5, row + 1).attribute, MakeAttribute(kLightCyan));
  EXPECT_EQ(caller_screen_.At(43, row + 1).attribute, MakeAttribute(kYellow));
}

TEST_F(NewMailTest, EmptyIndexListsZeroForEveryListedBoard) {
  WriteIndex({});
  DefineBoard(3, true);
  DefineBoard(200, true);

  RunListing();

  EXPECT_GT(RowWith(fmt::format("  3 {}         0", BoardName(3))), 0);
  EXPECT_GT(RowWith(fmt::format("200 {}         0", BoardName(200))), 0);
  EXPECT_GT(RowWith("    Total New Messages                    0"), 0);
}

TEST_F(NewMailTest, TheListingChangesNothing) {
  WriteIndex({{1, 1}, {2, 1}});
  DefineBoard(1, true);
  const std::string index_before = test::ReadFile(BaseFilePath(base_dir_, kMsgIdxFile));
  const LastReadRecord pointers_before = session_->last_read;

  RunListing();

  EXPECT_EQ(test::ReadFile(BaseFilePath(base_dir_, kMsgIdxFile)), index_before);
  EXPECT_EQ(session_->last_read.bytes, pointers_before.bytes);
}

TEST_F(NewMailTest, SAbortsAtOnceOtherKeysAreDropped) {
  WriteIndex({{1, 1}, {2, 2}, {3, 3}});
  for (int board = 1; board <= 3; ++board) DefineBoard(board, true);
  for (const char* keys : {"xS", "qs"}) {
    SCOPED_TRACE(keys);
    caller_screen_.ClearWindow();
    // One waiting key is read before each board: the first is dropped while
    // board 1 is listed, the S ends the listing before board 2.
    CallerTypes(keys);
    const std::string received = RunListing();

    EXPECT_NE(received.find(BoardName(1)), std::string::npos);
    EXPECT_EQ(received.find(BoardName(2)), std::string::npos);
    EXPECT_EQ(received.find("Total New Messages"), std::string::npos);
    EXPECT_EQ(received.find("<Press Enter>"), std::string::npos);
  }
}

}  // namespace
}  // namespace ostrel
