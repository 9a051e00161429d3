// ostrel-bench-reply-import: how fast a reply packet goes into a full-size
// message base, against appending the same records with plain writes.
//   ostrel-bench-reply-import [--messages N] [--replies R] [--runs K]
//
// It builds a demo board (31500 messages by default: with the 1000 replies
// the numbers stay below 32768, the highest a Hudson base holds), makes a
// reply packet of R replies (1000 by default) with zip, spread over the
// boards the demo caller may write to, and runs the door's start-up for a
// local logon in this process. Then, each run on a fresh copy of the base,
// it times:
//   - the whole reply processing (ProcessReplyPacket): unpacking with unzip,
//     the walk, every reply posted with its screen lines and log line, the
//     report, up to "<Press Enter>";
//   - the walk and the posting alone (ImportReplies, as the door runs them)
//     on the unpacked .MSG file: the import proper; and the walk by itself,
//     its share of that;
//   - the baseline: the records the import wrote (text, header, MSGIDX.BBS,
//     MSGTOIDX.BBS entries and MSGINFO.BBS) appended again to a fresh copy
//     of the base with plain writes on files opened once.
// It prints the medians, replies per second and each one's ratio to the
// baseline; the target for the import proper is at most 3. The import's
// ratio is also given in CPU time, which tells what it costs on a machine
// shared with other work.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "door/reply/reply_packet.hpp"
#include "door/reply/reply_walk.hpp"
#include "door/reply/take_reply.hpp"
#include "door/session/console.hpp"
#include "door/session/session.hpp"
#include "door/session/startup.hpp"
#include "formats/board_access.hpp"
#include "formats/msg_records.hpp"
#include "formats/qwk_header.hpp"
#include "platform/clock.hpp"
#include "platform/door_io.hpp"
#include "platform/local_console.hpp"
#include "tools/bench_util.hpp"
#include "tools/demo_board.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr double kTargetRatio = 3.0;
constexpr const char* kBaseFiles[] = {"MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS",
                                      "MSGTXT.BBS"};

struct BenchOptions {
  int messages = 31500;
  int replies = 1000;
  int runs = 5;
};

using bench::BenchClock;
using bench::Median;
using bench::MsSince;
using bench::ProcessCpuMs;
using bench::ScratchDir;

std::string Padded(std::string text, std::size_t size) {
  text.resize(size, ' ');
  return text;
}

// The .MSG file: R replies of a few lines each, to the boards in turn.
std::string ReplyFile(int replies, const std::vector<int>& boards) {
  std::string file = Padded("OSTDEMO", kQwkBlockSize);
  for (int i = 0; i < replies; ++i) {
    std::string text;
    const std::string e3(1, static_cast<char>(0xE3));
    text += fmt::format("Reply {} of the benchmark packet.", i + 1) + e3 + e3;
    for (int line = 0; line < 6; ++line) {
      text += "A line of an offline reply, as long as lines of replies usually are." + e3;
    }
    text = Padded(text, (text.size() + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize);
    QwkHeaderFields fields;
    fields.to = "ALL";
    fields.from = "ANN CALLER";
    fields.subject = fmt::format("Benchmark reply {}", i + 1);
    fields.date = "07-04-26";
    fields.time = "09:05";
    fields.conference = static_cast<std::uint8_t>(boards[static_cast<std::size_t>(i) % boards.size()]);
    fields.block_count = static_cast<std::uint32_t>(1 + text.size() / kQwkBlockSize);
    const QwkHeader header = QwkHeader::Compose(fields);
    file.append(header.bytes.begin(), header.bytes.end());
    file += text;
  }
  return file;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    throw std::runtime_error("cannot write " + path);
  }
  std::fclose(f);
}

std::string ReadWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// The base's files put back as they were before any import.
void RestoreBase(const std::string& pristine, const std::string& base) {
  for (const char* name : kBaseFiles) {
    fs::copy_file(pristine + "/" + name, base + "/" + name, fs::copy_options::overwrite_existing);
  }
  std::error_code ignored;
  fs::remove(base + "/ECHOMAIL.BBS", ignored);
  fs::remove(base + "/NETMAIL.BBS", ignored);
}

// What an import appended to each file of the base.
struct Appended {
  std::string idx, toidx, hdr, txt, info;
};

Appended WhatWasAppended(const std::string& pristine, const std::string& base) {
  auto tail = [&](const char* name) {
    const auto before = fs::file_size(pristine + "/" + name);
    return ReadWholeFile(base + "/" + name).substr(before);
  };
  return {tail("MSGIDX.BBS"), tail("MSGTOIDX.BBS"), tail("MSGHDR.BBS"), tail("MSGTXT.BBS"),
          ReadWholeFile(base + "/MSGINFO.BBS")};
}

// The baseline: the same records appended with plain writes on files opened
// once, a message at a time (its text, header, index entries and the info
// record rewritten), as little as a post can do.
double TimePlainWrites(const Appended& records, int replies, const std::string& base) {
  if (records.hdr.size() != static_cast<std::size_t>(replies) * MsgHdrRecord::kSize) {
    throw std::runtime_error("the import wrote another number of headers");
  }
  auto open = [&](const char* name) {
    const int fd = ::open((base + "/" + name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(std::string("cannot open ") + name);
    return fd;
  };
  const auto start = BenchClock::now();
  const int idx = open("MSGIDX.BBS");
  const int toidx = open("MSGTOIDX.BBS");
  const int hdr = open("MSGHDR.BBS");
  const int txt = open("MSGTXT.BBS");
  const int info = ::open((base + "/MSGINFO.BBS").c_str(), O_WRONLY | O_CLOEXEC);
  bool ok = info >= 0;
  std::size_t text_at = 0;
  for (int i = 0; i < replies && ok; ++i) {
    const auto n = static_cast<std::size_t>(i);
    MsgHdrRecord header;
    std::copy_n(records.hdr.begin() + static_cast<std::ptrdiff_t>(n * MsgHdrRecord::kSize),
                MsgHdrRecord::kSize, header.bytes.begin());
    const std::size_t text_size = header.NumBlocks() * MsgTxtRecord::kSize;
    ok = ::write(txt, records.txt.data() + text_at, text_size) >= 0 &&
         ::write(hdr, records.hdr.data() + n * MsgHdrRecord::kSize, MsgHdrRecord::kSize) >= 0 &&
         ::write(toidx, records.toidx.data() + n * MsgToIdxRecord::kSize, MsgToIdxRecord::kSize) >=
             0 &&
         ::write(idx, records.idx.data() + n * MsgIdxRecord::kSize, MsgIdxRecord::kSize) >= 0 &&
         ::pwrite(info, records.info.data(), records.info.size(), 0) >= 0;
    text_at += text_size;
  }
  for (int fd : {idx, toidx, hdr, txt, info}) ::close(fd);
  if (!ok) throw std::runtime_error("a plain write failed");
  return MsSince(start);
}

int Run(const BenchOptions& bench) {
  ScratchDir dir;
  DemoBoardOptions demo_options;
  demo_options.messages = bench.messages;
  demo_options.local = true;
  demo_options.known_caller = true;
  const DemoBoard demo = BuildDemoBoard(dir.Path(), demo_options);
  for (const auto& [name, value] : demo.env) ::setenv(name.c_str(), value.c_str(), 1);
  ::setenv("OSTREL_PAUSE_SCALE", "0", 1);

  // The door's start-up for a local logon; every wait for a key is answered
  // with Enter by the in-memory console.
  SystemClock clock;
  DoorIoOptions options;
  options.use_terminal = false;
  options.local_input_fd = -1;
  DoorIo* kit = nullptr;
  options.on_idle = [&kit] {
    if (auto* console = dynamic_cast<NullConsole*>(&kit->Console())) {
      console->PushKey(Key::Char('\r'));
    }
  };
  DoorIo io(clock, options);
  kit = &io;
  MemoryConsole console;
  Session session(io, clock, console, io.Paths(), {demo.config_path});
  StartUp(session);

  std::vector<int> boards;
  for (int b = 1; b <= kMaxBoards; ++b) {
    const BoardEntry& entry = session.boards[b];
    const BoardAccessResult access = CheckBoardAccess(session.boards, b, session.Access());
    if (entry.Defined() && access.MayRead && access.MayWrite && entry.kind != 3) boards.push_back(b);
  }
  if (boards.empty()) throw std::runtime_error("the demo caller may write to no board");

  const std::string base = dir.Path() + "/RA/MSGBASE";
  const std::string pristine = dir.Path() + "/PRISTINE";
  fs::create_directories(pristine);
  for (const char* name : kBaseFiles) fs::copy_file(base + "/" + name, pristine + "/" + name);
  const std::string packet = dir.Path() + "/OSTDEMO.REP";
  const std::string replies_file = dir.Path() + "/OSTDEMO.MSG";
  WriteWholeFile(replies_file, ReplyFile(bench.replies, boards));
  if (std::system(fmt::format("cd '{}' && zip -q -j OSTDEMO.REP OSTDEMO.MSG", dir.Path()).c_str()) !=
      0) {
    throw std::runtime_error("zip failed");
  }
  const std::string local_packet = dir.Path() + "/QWK/OSTDEMO.REP";

  std::vector<double> whole, walk, walk_only, plain, walk_cpu, plain_cpu;
  Appended records;
  for (int run = 0; run < bench.runs; ++run) {
    RestoreBase(pristine, base);
    fs::copy_file(packet, local_packet, fs::copy_options::overwrite_existing);
    auto start = BenchClock::now();
    ProcessReplyPacket(session);
    whole.push_back(MsSince(start));

    RestoreBase(pristine, base);
    start = BenchClock::now();
    double cpu_start = ProcessCpuMs();
    const ReplyWalkResult result = ImportReplies(session, replies_file);
    walk.push_back(MsSince(start));
    walk_cpu.push_back(ProcessCpuMs() - cpu_start);
    if (result.counts.normal != bench.replies) {
      throw std::runtime_error(fmt::format("{} of {} replies were posted", result.counts.normal,
                                           bench.replies));
    }
    records = WhatWasAppended(pristine, base);

    start = BenchClock::now();
    (void)WalkReplies(replies_file, [](const QwkReply&, ReplyCounts& counts) { ++counts.normal; });
    walk_only.push_back(MsSince(start));

    RestoreBase(pristine, base);
    cpu_start = ProcessCpuMs();
    plain.push_back(TimePlainWrites(records, bench.replies, base));
    plain_cpu.push_back(ProcessCpuMs() - cpu_start);
  }
  io.Release();

  const double plain_ms = Median(plain);
  const auto line = [&](std::string_view what, double ms) {
    fmt::print("  {:<44}{:9.2f} ms  {:9.0f} replies/s  ratio {:6.2f}\n", what, ms,
               ms > 0 ? bench.replies * 1000.0 / ms : 0.0, plain_ms > 0 ? ms / plain_ms : 0.0);
  };
  fmt::print("base: {} active and {} deleted messages; packet: {} replies to {} boards\n",
             demo.messages, demo.deleted, bench.replies, boards.size());
  fmt::print("medians of {} runs:\n", bench.runs);
  line("plain writes of the same records (baseline)", plain_ms);
  line("walk of the .MSG file alone", Median(walk_only));
  line("import: walk and posting", Median(walk));
  line("whole reply processing (unzip included)", Median(whole));
  const double plain_cpu_ms = Median(plain_cpu);
  fmt::print("CPU time: import {:.2f} ms, baseline {:.2f} ms\n", Median(walk_cpu), plain_cpu_ms);
  fmt::print("import/baseline: {:.2f} in wall time, {:.2f} in CPU time; target {:.0f}\n",
             plain_ms > 0 ? Median(walk) / plain_ms : 0.0,
             plain_cpu_ms > 0 ? Median(walk_cpu) / plain_cpu_ms : 0.0, kTargetRatio);
  return 0;
}

int Usage() {
  std::fputs("usage: ostrel-bench-reply-import [--messages N] [--replies R] [--runs K]\n", stderr);
  return 1;
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
  ostrel::BenchOptions bench;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--messages" && has_value && ostrel::bench::ParseCount(argv[++i], 0, 32000, bench.messages)) {
      continue;
    }
    if (arg == "--replies" && has_value && ostrel::bench::ParseCount(argv[++i], 1, 5000, bench.replies)) {
      continue;
    }
    if (arg == "--runs" && has_value && ostrel::bench::ParseCount(argv[++i], 1, 100, bench.runs)) {
      continue;
    }
    return ostrel::Usage();
  }
  if (bench.messages + bench.replies > 32767) {
    std::fputs("ostrel-bench-reply-import: messages + replies must stay below 32768\n", stderr);
    return 1;
  }
  try {
    return ostrel::Run(bench);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ostrel-bench-reply-import: %s\n", e.what());
    return 1;
  }
}
