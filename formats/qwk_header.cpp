// The 128-byte QWK header block composed from fields and read back. Text
// fields are always padded with spaces; numbers that are not plain decimal
// read as 0, never as a guess.
#include "formats/qwk_header.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/ascii_case.hpp"

namespace ostrel {
namespace {

// Writes the first `size` characters of `text`, padding with spaces.
void PutPadded(Bytes b, std::size_t off, std::size_t size, std::string_view text) {
  std::size_t n = std::min(text.size(), size);
  std::copy_n(text.data(), n, reinterpret_cast<char*>(b.data() + off));
  std::fill_n(b.data() + off + n, size - n, static_cast<std::uint8_t>(' '));
}

// The same, upper case.
void PutPaddedUpper(Bytes b, std::size_t off, std::size_t size, std::string_view text) {
  PutPadded(b, off, size, text);
  for (std::size_t i = 0; i < size; ++i) {
    b[off + i] = static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(b[off + i])));
  }
}

// A number in decimal, left-justified and padded with spaces.
void PutNumber(Bytes b, std::size_t off, std::size_t size, std::uint32_t value) {
  std::array<char, 12> digits{};
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  PutPadded(b, off, size, std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

std::string GetField(ConstBytes b, std::size_t off, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(b.data() + off), size);
}

std::string TrimTrailingSpaces(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Reads a run of decimal digits with blanks or control characters around it;
// anything else (an empty field, a sign, a letter inside) is not a number.
bool ParseDecimal(std::string_view text, std::uint32_t max, std::uint32_t& value) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > max) return false;
  }
  value = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

QwkHeader QwkHeader::Compose(const QwkHeaderFields& fields) {
  if (fields.block_count > kMaxBlockCount) {
    throw std::out_of_range(fmt::format("QWK block count {} does not fit", fields.block_count));
  }
  QwkHeader h;
  Bytes b = h.span();
  std::fill(b.begin(), b.end(), static_cast<std::uint8_t>(' '));
  b[kStatusOffset] = fields.is_private ? '+' : ' ';
  PutNumber(b, kMsgNumberOffset, kMsgNumberSize, fields.msg_number);
  PutPadded(b, kDateOffset, kDateSize, fields.date);
  PutPadded(b, kTimeOffset, kTimeSize, fields.time);
  PutPaddedUpper(b, kToOffset, kNameSize, fields.to);
  PutPaddedUpper(b, kFromOffset, kNameSize, fields.from);
  PutPadded(b, kSubjectOffset, kNameSize, fields.subject);
  // The password stays blank (the fill above).
  if (fields.reply_to != 0) PutNumber(b, kRefNumberOffset, kRefNumberSize, fields.reply_to);
  PutNumber(b, kBlockCountOffset, kBlockCountSize, fields.block_count);
  b[kActiveFlagOffset] = kActiveFlag;
  b[kConfNumberOffset] = fields.conference;
  // Zero, not a space: readers take bytes 123-124 as one 16-bit number and
  // would see conference 0x20nn otherwise.
  b[kConfHighOffset] = 0x00;
  return h;
}

QwkHeader QwkHeader::FromBlock(const QwkBlock& block) {
  QwkHeader h;
  h.bytes = block;
  return h;
}

bool QwkHeader::IsPrivate() const { return Status() == '*' || Status() == '+'; }

std::string QwkHeader::To() const {
  return TrimTrailingSpaces(GetField(span(), kToOffset, kNameSize));
}

std::string QwkHeader::From() const {
  return TrimTrailingSpaces(GetField(span(), kFromOffset, kNameSize));
}

std::string QwkHeader::Subject() const {
  return TrimTrailingSpaces(GetField(span(), kSubjectOffset, kNameSize));
}

std::string QwkHeader::Date() const { return GetField(span(), kDateOffset, kDateSize); }

std::string QwkHeader::Time() const { return GetField(span(), kTimeOffset, kTimeSize); }

std::uint16_t QwkHeader::RefNumber() const {
  std::uint32_t v = 0;
  if (!ParseDecimal(GetField(span(), kRefNumberOffset, kRefNumberSize), 0xFFFF, v)) return 0;
  return static_cast<std::uint16_t>(v);
}

std::uint32_t QwkHeader::BlockCount() const {
  std::uint32_t v = 0;
  if (!ParseDecimal(GetField(span(), kBlockCountOffset, kBlockCountSize), kMaxBlockCount, v)) {
    return 0;
  }
  return v;
}

}  // namespace ostrel
