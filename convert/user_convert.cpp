// 3.0 door user record -> current DoorUser record.
#include "convert/user_convert.hpp"

#include <algorithm>

#include "platform/day_number.hpp"

namespace ostrel {

static_assert(DoorUser::kSelected == User30::kBoardFlagsOffset);
static_assert(DoorUser::kOwnMail + kMaxBoards == DoorUser::kSelected + User30::kBoardFlagsSize);

DoorUser ConvertUser(const User30& old) {
  DoorUser user;  // all zero bytes: SavedPointers 0, NetStatus off
  user.SetUserName(old.UserName());
  // Selected, AllMail, PersonalOnly and OwnMail lie in the same places in
  // both layouts and are carried over as stored.
  std::ranges::copy(old.BoardFlags(), user.bytes.begin() + DoorUser::kSelected);
  user.SetIncludeBulletins(old.IncludeBulletins() != 0);
  user.SetIncludeNewFiles(old.IncludeNewFiles() != 0);
  user.SetProtocol(old.Protocol());
  user.SetPacker(old.Packer());
  user.SetLastQwkDate(kDay01011980);
  return user;
}

}  // namespace ostrel
