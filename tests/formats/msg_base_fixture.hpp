// A scratch directory holding an empty Hudson message base, for the message
// base tests. Removed with everything in it when the fixture goes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "formats/message_base.hpp"
#include "platform/record_file.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel::test {

class MsgBaseDir {
 public:
  MsgBaseDir() { CreateEmptyBase(dir_.Path()); }

  [[nodiscard]] const std::string& Path() const { return dir_.Path(); }
  [[nodiscard]] std::string File(std::string_view name) const { return dir_ / name; }

  [[nodiscard]] std::string Read(std::string_view name) const {
    std::string data;
    EXPECT_EQ(ReadWholeFile(BaseFilePath(dir_.Path(), name), data), 0) << name;
    return data;
  }
  void Write(std::string_view name, std::string_view data) const {
    ASSERT_EQ(WriteWholeFile(BaseFilePath(dir_.Path(), name), data), 0) << name;
  }
  // Appends whole records given as byte images.
  template <typename T>
  void AppendRecord(std::string_view name, const T& record) const {
    std::string data = Read(name);
    data.append(record.bytes.begin(), record.bytes.end());
    Write(name, data);
  }

 private:
  TempDir dir_;
};

// A header with the fields a poster fills in; the numbers are left to the
// append.
inline MsgHdrRecord PostedHeader(int board, std::string_view to, std::string_view from,
                                 std::string_view subject) {
  MsgHdrRecord h;
  h.SetBoard(static_cast<std::uint8_t>(board));
  h.SetWhoTo(to);
  h.SetWhoFrom(from);
  h.SetSubject(subject);
  h.SetPostDate("06-15-94");
  h.SetPostTime("21:07");
  h.SetMsgAttr(AttrLocal);
  return h;
}

}  // namespace ostrel::test
