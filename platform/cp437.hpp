// Code page 437, the PC's character set, and its Unicode equivalents.
//
// Every byte the programs store, send to a caller or show on the screen is a
// CP437 code. The local console draws each code as the Unicode character the
// PC's text mode shows for it, control codes 0x01..0x1F and 0x7F included (a
// 0x03 is a heart on the PC screen), and the keyboard's Unicode input is
// turned back into codes. The table is one to one for the codes 0x01..0xFF;
// code 0x00 shows as a blank.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// The character that the PC screen shows for `code`.
[[nodiscard]] char32_t Cp437ToUnicode(std::uint8_t code);

// The CP437 code of a typed character: ASCII (controls included) is itself;
// any other character is looked up in the display table. No code: nullopt.
[[nodiscard]] std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// Appends `ch` to `out` in UTF-8 (characters beyond U+10FFFF as U+FFFD).
void AppendUtf8(std::string& out, char32_t ch);

// `text` (CP437 codes) as UTF-8, each code as the screen shows it.
[[nodiscard]] std::string Cp437ToUtf8(std::string_view text);

}  // namespace ostrel
