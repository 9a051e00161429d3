// The command menu on a real DoorIo: commands whose switch is off, the
// stop keys of the menu screen, the packing-method keys and the pointer
// entry of command M.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "door/session/menu.hpp"
#include "door/session/options.hpp"
#include "door/session/pointer_tools.hpp"
#include "tests/door/session_fixture.hpp"

namespace ostrel {
namespace {

class MenuTest : public test::SessionFixture {
 protected:
  // What the door sent since the last call, raw.
  std::string CallerBytes() {
    std::string bytes;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(caller_fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
      parser_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    return bytes;
  }
  bool CallerScreenHas(std::string_view text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (caller_screen_.RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The caller's record as the only one of a scratch OSUSER.DAT.
  void GiveCallerRecord() {
    session_->user_file_path = drive_ / "OSUSER.DAT";
    DoorUserFile(session_->user_file_path).CreateEmptyIfMissing();
    session_->user = NewDoorUser("Ann Caller", session_->config);
    session_->user_index = DoorUserFile(session_->user_file_path).Append(session_->user);
  }
  DoorUser StoredRecord() const {
    return DoorUserFile(session_->user_file_path).ReadAt(session_->user_index);
  }
};

TEST_F(MenuTest, CommandsSwitchedOffOrNotYetThereWriteNothing) {
  // P, L, S, N and F with their switches off (a fresh configuration has
  // them off), Enter and Q.
  ASSERT_FALSE(session_->config.EnablePage());
  ASSERT_FALSE(session_->conf_setup_pending);
  (void)CallerBytes();
  for (char key : std::string("PLSNFQ\r")) {
    DispatchMenuCommand(*session_, key);
    EXPECT_EQ(CallerBytes(), "") << key;
  }
}

TEST_F(MenuTest, ACommandKeyTypedDuringTheMenuScreenStopsItAndIsTaken) {
  session_->text_path = "C:\\";
  session_->offered_protocols = {"IX", "IZ"};
  io_->SetStopKeys(kMenuStopKeys, true);
  // A small t while the screen is going out, then Enter at the protocol
  // question.
  CallerTypes("t\r");
  RunMenuPass(*session_);
  EXPECT_EQ(session_->menu_command, 'T');
  (void)CallerBytes();
  EXPECT_FALSE(CallerScreenHas("Ostrel Command?"));
  EXPECT_TRUE(CallerScreenHas("Choose a protocol (Enter for no change): "));
}

TEST_F(MenuTest, PackingMethodKeysFollowTheHighestListedMethod) {
  struct Case {
    const char* second;
    const char* third;
    std::string keys;
    char stored;
  };
  const Case cases[] = {
      {"", "", "23Q1", '1'},        // only method 1: 2 and 3 are no answers
      {"", "ARJ", "2", '2'},        // 1 and 3 listed: 2 is taken, unlisted or not
      {"LHA", "", "32", '2'},       // 1 and 2 listed
      {"LHA", "ARJ", "x3", '3'},
  };
  GiveCallerRecord();
  for (const Case& c : cases) {
    PackerDef zip, second, third;
    zip.SetName("ZIP");
    second.SetName(c.second);
    third.SetName(c.third);
    session_->config.SetPacker(1, zip);
    session_->config.SetPacker(2, second);
    session_->config.SetPacker(3, third);
    CallerTypes(c.keys);
    ChoosePacker(*session_);
    (void)CallerBytes();
    EXPECT_EQ(StoredRecord().Packer(), c.stored) << c.keys;
    EXPECT_TRUE(CallerScreenHas("1) ZIP"));
    EXPECT_EQ(CallerScreenHas("2) "), *c.second != 0) << c.keys;
    EXPECT_EQ(CallerScreenHas("3) "), *c.third != 0) << c.keys;
  }
}

TEST(PointerEntry, NumbersAndEverythingElse) {
  const std::pair<const char*, std::uint16_t> cases[] = {
      {"0", 0},     {"300", 300}, {" 42 ", 42}, {"00007", 7}, {"65535", 65535},
      {"65536", 0}, {"99999", 0}, {"abc", 0},   {"12a", 0},   {"-1", 0},
      {"+5", 0},    {"", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParsePointerEntry(text), value) << text;
}

}  // namespace
}  // namespace ostrel
