// Test helpers: a TextScreen's grid as text rows, and cell comparisons with a
// readable difference.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/text_screen.hpp"

namespace ostrel::testing {

// Rows `first`..`last` as UTF-8, each code as the screen shows it, trailing
// blanks cut.
inline std::vector<std::string> DumpRows(const TextScreen& screen, int first = 1,
                                         int last = kScreenRows) {
  std::vector<std::string> rows;
  for (int r = first; r <= last; ++r) {
    std::string row = screen.RowText(r);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(Cp437ToUtf8(row));
  }
  return rows;
}

// Rows `first`..`last` of attributes, two hex digits a cell.
inline std::vector<std::string> DumpAttributes(const TextScreen& screen, int first, int last,
                                               int left = 1, int right = kScreenColumns) {
  std::vector<std::string> rows;
  for (int r = first; r <= last; ++r) {
    std::string row;
    for (int c = left; c <= right; ++c) row += fmt::format("{:02X}", screen.At(c, r).attribute);
    rows.push_back(row);
  }
  return rows;
}

// "" when both grids are equal, else the first differing cells.
inline std::string GridDifference(const TextScreen& a, const TextScreen& b) {
  std::string out;
  int shown = 0;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      Cell x = a.At(c, r);
      Cell y = b.At(c, r);
      if (x == y) continue;
      if (++shown > 8) return out + "...";
      out += fmt::format("({},{}): {:02X}/{:02X} vs {:02X}/{:02X}\n", c, r, x.code, x.attribute,
                         y.code, y.attribute);
    }
  }
  return out;
}

}  // namespace ostrel::testing
