// Test support: reply files (.MSG) composed block by block, reply packets
// made from them with the real zip, and hand-made hostile archives (a
// stored zip whose entry names and kinds are chosen freely, a level-0 lzh)
// for what an archiver must not do with them.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/qwk_header.hpp"
#include "platform/protocol/crc.hpp"
#include "tests/platform/run_command.hpp"
#include "tests/platform/temp_dir.hpp"

namespace ostrel::test {

struct ReplySpec {
  std::string to = "ALL";
  std::string from = "ANN CALLER";
  std::string subject = "Hello";
  std::uint8_t conference = 1;
  std::vector<std::string> lines;  // each ends with 0xE3 in the file
  // Stored in place of the true BlockCount ("0", "abc", "99").
  std::optional<std::string> block_count_text;
};

// The text blocks of a reply: lines joined by 0xE3, padded to whole blocks.
inline std::string ReplyTextBlocks(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + static_cast<char>(0xE3);
  if (text.size() % kQwkBlockSize != 0) text.append(kQwkBlockSize - text.size() % kQwkBlockSize, ' ');
  return text;
}

// A whole .MSG file: block 1 (the board's id, not interpreted), then each
// reply's header and text blocks.
inline std::string ReplyFile(const std::vector<ReplySpec>& replies, const std::string& bbs_id) {
  std::string file = bbs_id;
  file.resize(kQwkBlockSize, ' ');
  for (const ReplySpec& r : replies) {
    const std::string text = ReplyTextBlocks(r.lines);
    QwkHeaderFields f;
    f.to = r.to;
    f.from = r.from;
    f.subject = r.subject;
    f.conference = r.conference;
    f.date = "07-04-26";
    f.time = "09:05";
    f.block_count = static_cast<std::uint32_t>(1 + text.size() / kQwkBlockSize);
    QwkHeader header = QwkHeader::Compose(f);
    if (r.block_count_text) {
      std::string field = *r.block_count_text;
      field.resize(QwkHeader::kBlockCountSize, ' ');
      for (std::size_t i = 0; i < field.size(); ++i) {
        header.bytes[QwkHeader::kBlockCountOffset + i] = static_cast<std::uint8_t>(field[i]);
      }
    }
    file.append(header.bytes.begin(), header.bytes.end());
    file += text;
  }
  return file;
}

// Packs `files` (name -> bytes) with the real zip into `archive` (a host
// path; an existing one is replaced). True when zip succeeded.
inline bool ZipFiles(const std::string& archive,
                     const std::vector<std::pair<std::string, std::string>>& files) {
  TempDir staging;
  std::string names;
  for (const auto& [name, bytes] : files) {
    MakeFile(staging / name, bytes);
    names += " " + ShellQuote(name);
  }
  std::filesystem::remove(archive);
  return RunCommand("cd " + ShellQuote(staging.Path()) + " && zip -q -j " + ShellQuote(archive) +
                    names + " 2>&1")
             .exit_code == 0;
}

// An entry of a hand-made archive: any name, plain file or symbolic link
// (`data` is then the link's target).
struct RawEntry {
  std::string name;
  std::string data;
  bool symlink = false;
};

inline void PutU16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// A zip with stored entries named exactly as given, written without zip's
// own cleaning of names ("../x", "/tmp/x", links).
inline std::string RawZip(const std::vector<RawEntry>& entries) {
  std::string out;
  std::string central;
  for (const RawEntry& e : entries) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(e.data.data());
    const std::uint32_t crc = Crc32(std::span<const std::uint8_t>(data, e.data.size()));
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto size = static_cast<std::uint32_t>(e.data.size());
    const auto name_size = static_cast<std::uint32_t>(e.name.size());
    PutU32(out, 0x04034b50);
    PutU16(out, 10);  // version needed
    PutU16(out, 0);   // flags
    PutU16(out, 0);   // stored
    PutU16(out, 0);   // time
    PutU16(out, 0x5A21);  // date
    PutU32(out, crc);
    PutU32(out, size);
    PutU32(out, size);
    PutU16(out, name_size);
    PutU16(out, 0);
    out += e.name + e.data;

    const std::uint32_t mode = e.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
    PutU32(central, 0x02014b50);
    PutU16(central, (3 << 8) | 20);  // made by: Unix
    PutU16(central, 10);
    PutU16(central, 0);
    PutU16(central, 0);
    PutU16(central, 0);
    PutU16(central, 0x5A21);
    PutU32(central, crc);
    PutU32(central, size);
    PutU32(central, size);
    PutU16(central, name_size);
    PutU16(central, 0);  // extra
    PutU16(central, 0);  // comment
    PutU16(central, 0);  // disk
    PutU16(central, 0);  // internal attributes
    PutU32(central, mode << 16);
    PutU32(central, offset);
    central += e.name;
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  PutU32(out, 0x06054b50);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, static_cast<std::uint32_t>(entries.size()));
  PutU16(out, static_cast<std::uint32_t>(entries.size()));
  PutU32(out, static_cast<std::uint32_t>(central.size()));
  PutU32(out, central_offset);
  PutU16(out, 0);
  return out;
}

// A level-0 lzh with stored ("-lh0-") plain entries named exactly as given.
inline std::string RawLzh(const std::vector<RawEntry>& entries) {
  auto crc16 = [](const std::string& data) {
    std::uint32_t crc = 0;
    for (unsigned char b : data) {
      crc ^= b;
      for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
  };
  std::string out;
  for (const RawEntry& e : entries) {
    std::string body = "-lh0-";
    PutU32(body, static_cast<std::uint32_t>(e.data.size()));
    PutU32(body, static_cast<std::uint32_t>(e.data.size()));
    PutU16(body, 0);       // time
    PutU16(body, 0x5A21);  // date
    body += static_cast<char>(0x20);  // attribute
    body += static_cast<char>(0);     // level 0
    body += static_cast<char>(e.name.size());
    body += e.name;
    PutU16(body, crc16(e.data));
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    out += static_cast<char>(body.size());
    out += static_cast<char>(sum & 0xFF);
    out += body + e.data;
  }
  out += '\0';
  return out;
}

}  // namespace ostrel::test
