// The board selection marks: what a record shows, and what the marks store.
#include "useredit/board_marks.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

constexpr int kBoard = 7;

struct Flags {
  bool selected, all_mail, personal_only, own_mail;
};

DoorUser WithBoard(Flags f) {
  DoorUser user;
  // Set the bytes directly: a record may hold any combination.
  user.bytes[DoorUser::kSelected + kBoard - 1] = f.selected;
  user.bytes[DoorUser::kAllMail + kBoard - 1] = f.all_mail;
  user.bytes[DoorUser::kPersonalOnly + kBoard - 1] = f.personal_only;
  user.bytes[DoorUser::kOwnMail + kBoard - 1] = f.own_mail;
  return user;
}

TEST(BoardMarks, LoadShowsTheScanModeOfTheRecord) {
  struct Case {
    Flags record;
    BoardMarks shown;
  } cases[] = {
      {{false, true, true, false}, {false, false, false, false}},
      {{true, false, true, false}, {true, false, false, false}},
      {{true, true, true, false}, {true, false, false, false}},  // PersonalOnly wins
      {{true, true, false, false}, {false, false, true, false}},
      {{true, false, false, false}, {true, true, false, false}},
      {{false, false, false, true}, {false, false, false, true}},
      {{true, true, false, true}, {false, false, true, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadBoardMarks(WithBoard(c.record), kBoard), c.shown)
        << c.record.selected << c.record.all_mail << c.record.personal_only << c.record.own_mail;
  }
}

TEST(BoardMarks, StoreFollowsTheStoringTableForEveryCombination) {
  for (int bits = 0; bits < 16; ++bits) {
    BoardMarks marks{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
    const BoardMarks typed = marks;
    // Start from a record with every flag of the board on, so that each
    // flag the table turns off is seen to be written.
    DoorUser user = WithBoard({true, true, true, true});
    StoreBoardMarks(user, kBoard, marks);
    SCOPED_TRACE(bits);

    EXPECT_EQ(marks.mail_to_you, typed.mail_to_you || typed.mail_to_all);
    bool any = typed.mail_to_you || typed.mail_to_all || typed.all_mail;
    EXPECT_EQ(user.Selected(kBoard), any);
    EXPECT_EQ(user.AllMail(kBoard), typed.all_mail);
    EXPECT_EQ(user.PersonalOnly(kBoard),
              typed.mail_to_you && !typed.mail_to_all && !typed.all_mail);
    EXPECT_EQ(user.OwnMail(kBoard), any && typed.mail_from_you);
    // Every flag byte is 0 or 1.
    for (std::size_t array : {DoorUser::kSelected, DoorUser::kAllMail, DoorUser::kPersonalOnly,
                              DoorUser::kOwnMail}) {
      EXPECT_LE(user.bytes[array + kBoard - 1], 1);
    }
  }
}

TEST(BoardMarks, NamedCasesOfTheStoringTable) {
  // Only "Mail From You" on an unselected board: the board stays unselected
  // and OwnMail becomes 0.
  DoorUser user = WithBoard({false, false, false, false});
  BoardMarks from_you{false, false, false, true};
  StoreBoardMarks(user, kBoard, from_you);
  EXPECT_EQ(user.ScanModeOf(kBoard), ScanMode::kNotSelected);
  EXPECT_FALSE(user.OwnMail(kBoard));

  // "Mail To All" alone gives mail to the caller and to ALL.
  BoardMarks to_all{false, true, false, false};
  StoreBoardMarks(user, kBoard, to_all);
  EXPECT_EQ(user.ScanModeOf(kBoard), ScanMode::kPersonalAndAll);
  EXPECT_EQ(LoadBoardMarks(user, kBoard), (BoardMarks{true, true, false, false}));
}

TEST(BoardMarks, StoreTouchesNoOtherByte) {
  DoorUser before;
  for (std::size_t i = 0; i < DoorUser::kSize; ++i) {
    before.bytes[i] = static_cast<std::uint8_t>(i % 3);
  }
  DoorUser after = before;
  BoardMarks marks{true, false, false, true};
  StoreBoardMarks(after, kBoard, marks);
  for (std::size_t i = 0; i < DoorUser::kSize; ++i) {
    bool board_byte = false;
    for (std::size_t array : {DoorUser::kSelected, DoorUser::kAllMail, DoorUser::kPersonalOnly,
                              DoorUser::kOwnMail}) {
      board_byte = board_byte || i == array + kBoard - 1;
    }
    if (!board_byte) {
      EXPECT_EQ(after.bytes[i], before.bytes[i]) << "offset " << i;
    }
  }
}

}  // namespace
}  // namespace ostrel
