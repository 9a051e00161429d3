// The door kit's input side and its watch: keys from both sides, line
// input, stop keys, the sysop's hot keys, and the ends of a call by carrier
// loss, time limit and inactivity, with time moved by a ManualClock.
#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "door_io_fixture.hpp"
#include "platform/fd_line.hpp"

namespace ostrel::testing {
namespace {

// Runs `body` and returns the reason the call ended with, kNormal if none.
template <typename Body>
TermReason EndOf(Body body) {
  // The kit ends a call by throwing SessionEnd out of whichever input or output call noticed the
  // cause. Catching it here turns that throw into a value the test can compare, so a body that
  // returns normally yields kNormal.
  try {
    body();
  } catch (const SessionEnd& end) {
    return end.Reason();
  }
  return TermReason::kNormal;
}

class DoorInputTest : public DoorIoTest {};

// Both sides feed one stream of keys. The three caller keys come out before the z pushed
// afterwards on the local console, and each DoorKey says through `local` which side it came from.
TEST_F(DoorInputTest, KeysFromTheCallerAndTheLocalKeyboard) {
  DoorIo& door = RemoteDoor(false);
  Type("a\x1b\r");
  PushLocalKey(Key::Char('z'));
  DoorKey key = door.ReadKey();
  EXPECT_EQ(key.Ascii(), 'a');
  EXPECT_FALSE(key.local);
  key = door.ReadKey();
  EXPECT_EQ(key.key.code, KeyCode::kEscape);  // a caller's ESC is a key of its own
  EXPECT_EQ(door.ReadKey().key.code, KeyCode::kEnter);
  key = door.ReadKey();
  // Upper() turns the sysop's small z into Z.
  EXPECT_EQ(key.Upper(), 'Z');
  EXPECT_TRUE(key.local);
}

TEST_F(DoorInputTest, LocalLogonReadsKeysFromItsInputDescriptor) {
  int fds[2];
  // The pipe's read end is handed to the kit as local_input_fd, so bytes written to the other end
  // arrive as keys from the local keyboard.
  ASSERT_EQ(::pipe(fds), 0);
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  DoorIo& door = MakeDoor(0, read_end.Get());
  DropFileInfo caller = RemoteCaller(false);
  caller.port = 0;
  caller.local = true;
  door.StartCall(caller);
  ASSERT_EQ(::write(write_end.Get(), "q\r", 2), 2);
  // With true as the second argument, the typed q comes back as Q. A local logon has no line, so
  // the echo shows only on the local screen: Q at column 1 of row 1, with a blank after it.
  EXPECT_EQ(door.ReadLine(10, true), "Q");
  EXPECT_EQ(door.Screen().TextAt(1, 1, 2), "Q ");
}

TEST_F(DoorInputTest, ReadLineEditsEchoesAndRingsBeyondTheMaximum) {
  DoorIo& door = RemoteDoor(false);
  door.WriteText(kBlack, kYellow, false, "? ");
  // "abc", backspace, "de" (one too many for 3), Enter.
  Type("abc\bde\r");
  // Trace with a maximum of 3: a, b and c echo, then backspace takes c back with \b \b. The d
  // fills the line to abd, e finds it full and rings \a instead of echoing, and Enter echoes \r\n.
  // The leading ? comes from the WriteText above.
  EXPECT_EQ(door.ReadLine(3, false), "abd");
  EXPECT_EQ(Received(), "? abc\b \bd\a\r\n");
}

TEST_F(DoorInputTest, ReadLineEchoDetails) {
  DoorIo& door = RemoteDoor(false);
  Type("ab\x7f" "cdef\x1b[A\r\nxy\r");
  // Trace with a maximum of 3 and capitals: A and B echo, then 127 takes B back. C and D fill the
  // line to ACD, e, f, [ and A each ring, the ESC is swallowed, and Enter ends the line. The LF
  // and xy wait for the next call.
  EXPECT_EQ(door.ReadLine(3, true), "ACD");
  const std::string bytes = Received();
  EXPECT_EQ(bytes, "AB\b \bCD\a\a\a\a\r\n") << "e, f, [ and A ring; ESC is no character";
  EXPECT_EQ(door.ReadLine(5, true), "XY") << "the LF after Enter is ignored";
  EXPECT_EQ(door.Screen().TextAt(1, 1, 3), "ACD");
  // No colour has been written yet, so the echo carries the screen's default attribute.
  EXPECT_EQ(door.Screen().At(1, 1).attribute, kDefaultAttribute);
}

TEST_F(DoorInputTest, EveryByteFromTheCallerIsSafeInLineInput) {
  DoorIo& door = RemoteDoor(true);
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    // A carriage return in the middle would end the line early, so only the final one is Enter.
    if (b != '\r') bytes += static_cast<char>(b);
  }
  Type(bytes + "\r");
  // 255 leaves room for all 222 surviving characters, so no byte is refused for length.
  const std::string line = door.ReadLine(255, false);
  // Controls are no text; 8 comes before any text and takes nothing back,
  // 127 takes back the "~" before it: 95 - 1 printable ASCII, 128 high codes.
  EXPECT_EQ(line.size(), 94u + 128u);
  EXPECT_EQ(line.find('~'), std::string::npos);
  // Space, 32, is the first printable byte and so the first character kept. The last byte, 0xFF,
  // shows that high codes are kept as they are.
  EXPECT_EQ(line.front(), ' ');
  EXPECT_EQ(static_cast<unsigned char>(line.back()), 0xFF);
}

TEST_F(DoorInputTest, PurgeInputDropsWhatWasTypedAhead) {
  DoorIo& door = RemoteDoor(false);
  Type("junk");
  Received();
  PushLocalKey(Key::Char('s'));
  // The write looks at input on the way, so the caller's junk and the sysop's s are in type-ahead
  // before the second lot of junk arrives.
  door.WriteText(kBlack, kWhite, false, "output reads the keys typed so far");
  Type("more junk");
  // The purge drops both lots of the caller's junk, but the sysop's s remains.
  door.PurgeInput();
  Type("k");
  std::string keys;
  for (int i = 0; i < 2; ++i) {
    const DoorKey key = door.ReadKey();
    keys += static_cast<char>(key.Ascii());
    keys += key.local ? "L" : "R";
  }
  // Sorting makes the check independent of which side's key comes first: s L k R sorts to L R k s,
  // because capitals come before small letters in ASCII.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, "LRks") << "only the sysop's s and the caller's k after the purge";
}

TEST_F(DoorInputTest, AFloodOfTypeAheadIsCutAtTheLimit) {
  DoorIo& door = RemoteDoor(false);
  const std::string flood(kTypeAheadLimit + 500, 'f');
  Type(flood);
  // The write gathers the whole flood into type-ahead, which keeps only the first kTypeAheadLimit
  // bytes.
  door.WriteText(kBlack, kWhite, false, "output gathers what the caller sent");
  for (std::size_t i = 0; i < kTypeAheadLimit; ++i) ASSERT_EQ(door.ReadKey().Ascii(), 'f');
  // Had any of the extra 500 f's been kept, the read below would return f instead of this !.
  Type("!");
  EXPECT_EQ(door.ReadKey().Ascii(), '!') << "the 500 beyond the limit were lost";
}

// ---- Stop keys ----------------------------------------------------------------

TEST_F(DoorInputTest, KeptStopKeyStopsOutputAndIsTheNextKey) {
  // Stop keys match in either case. keep=true means the stop key stays as input instead of being
  // thrown away.
  DoorIo& door = RemoteDoor(false);
  door.SetStopKeys("AH", /*keep=*/true);
  door.WriteLine(kBlack, kWhite, false, "first");
  Type("xh");  // x is typed ahead, h (either case) stops the output
  ::usleep(20'000);
  // Once the stop key has arrived, this line, the clear and the new line are not sent. Only the
  // first line reaches the caller.
  door.WriteLine(kBlack, kWhite, false, "second");
  door.ClearScreen();
  door.NewLine();
  EXPECT_TRUE(door.StopKeyArrived());
  EXPECT_EQ(Received(), "first\r\n");
  // The kept h is handed out ahead of the x typed before it, and reading it lifts the stop, so the
  // third line is sent again.
  DoorKey key = door.ReadKey();
  EXPECT_EQ(key.Ascii(), 'h');
  EXPECT_FALSE(door.StopKeyArrived());
  EXPECT_EQ(door.ReadKey().Ascii(), 'x');
  door.WriteLine(kBlack, kWhite, false, "third");
  EXPECT_EQ(Received(), "third\r\n");
}

TEST_F(DoorInputTest, StopKeyNotKeptIsDroppedAndClearedKeysStopNothing) {
  DoorIo& door = RemoteDoor(false);
  door.SetStopKeys("N", /*keep=*/false);
  Type("n");
  ::usleep(20'000);
  // The pause before this write gives the n time to cross the socket. The write finds it, drops it
  // because keep is false, and sends nothing.
  door.WriteLine(kBlack, kWhite, false, "stopped");
  EXPECT_EQ(Received(), "");
  Type("y");
  EXPECT_EQ(door.ReadKey().Ascii(), 'y');

  // With no stop keys, the same n is an ordinary key: the line is sent and the n waits in
  // type-ahead.
  door.ClearStopKeys();
  Type("n");
  ::usleep(20'000);
  door.WriteLine(kBlack, kWhite, false, "goes out");
  EXPECT_EQ(Received(), "goes out\r\n");
  EXPECT_EQ(door.ReadKey().Ascii(), 'n');
}

// ---- Sysop hot keys ---------------------------------------------------------------

TEST_F(DoorInputTest, HotKeysRunOnlyOnceSwitchedOnAndOnlyFromTheLocalKeyboard) {
  DoorIo& door = RemoteDoor(false);
  int chats = 0;
  // The handler writes to the caller, so the test can see that it ran.
  ASSERT_TRUE(door.BindSysopHotKey('c', [&] {
    ++chats;
    door.WriteLine(kBlack, kLightGreen, false, "chat");
  }));
  PushLocalKey(Key::Alt('C'));
  EXPECT_EQ(door.ReadKey().key, Key::Alt('C')) << "not switched on yet: an ordinary key";
  EXPECT_EQ(chats, 0);

  door.EnableSysopHotKeys(true);
  PushLocalKey(Key::Alt('C'));
  PushLocalKey(Key::Char('m'));
  // ReadKey runs the handler for the Alt-C it takes and goes on to return the next key, m. The hot
  // key itself is never returned.
  EXPECT_EQ(door.ReadKey().Ascii(), 'm');
  EXPECT_EQ(chats, 1);
  EXPECT_NE(Received().find("chat\r\n"), std::string::npos);

  // During output the key waits; it runs when ReadKey takes it.
  PushLocalKey(Key::Alt('C'));
  // The pending Alt-C stays queued through this output. The ReadKey below runs it before returning
  // the caller's g.
  door.WriteLine(kBlack, kWhite, false, "menu");
  EXPECT_EQ(chats, 1);
  Type("g");
  EXPECT_EQ(door.ReadKey().Ascii(), 'g');
  EXPECT_EQ(chats, 2);
}

TEST_F(DoorInputTest, TimeInAHotKeyHandlerIsNoInactivity) {
  // The clock starts at 10:00:30, so the handler's six minutes cross six minute boundaries.
  DoorIo& door = RemoteDoor(false, 60, /*idle_step_ms=*/10'000);
  door.BindSysopHotKey('C', [&] {
    clock_.Advance(6 * 60'000);  // a long chat
    Type("x");
  });
  door.EnableSysopHotKeys(true);
  PushLocalKey(Key::Alt('C'));
  EXPECT_EQ(door.ReadKey().Ascii(), 'x');
  // 60 - 6 = 54: time spent in the handler still comes off the time left. Because the handler
  // typed x, ReadKey returns that key instead of ending the call.
  EXPECT_EQ(door.MinutesLeft(), 54);
}

TEST_F(DoorInputTest, AtMostTwentyHotKeys) {
  DoorIo& door = RemoteDoor(false);
  // kMaxSysopHotKeys letters from A upward fill every slot, so the Y after them is refused.
  for (int i = 0; i < kMaxSysopHotKeys; ++i) {
    EXPECT_TRUE(door.BindSysopHotKey(static_cast<char>('A' + i), [] {}));
  }
  EXPECT_FALSE(door.BindSysopHotKey('Y', [] {}));
  // The small a is taken as the A already bound, so it replaces that binding without needing a new
  // slot.
  EXPECT_TRUE(door.BindSysopHotKey('a', [] {})) << "binding again replaces";
}

// ---- The watch ---------------------------------------------------------------------

TEST_F(DoorInputTest, MinutesLeftCountDownOncePerClockMinuteThenTheCallEnds) {
  DoorIo& door = RemoteDoor(false, /*minutes=*/3);
  clock_.Advance(29'000);  // 10:00:59: still the same minute
  door.WriteText(kBlack, kWhite, false, ".");
  EXPECT_EQ(door.MinutesLeft(), 3);
  clock_.Advance(2'000);  // 10:01:01
  door.WriteText(kBlack, kWhite, false, ".");
  EXPECT_EQ(door.MinutesLeft(), 2);
  // 10:02:01. The ReadKey below counts the passing minute just as a write does.
  clock_.Advance(60'000);
  Type("k");
  EXPECT_EQ(door.ReadKey().Ascii(), 'k');
  EXPECT_EQ(door.MinutesLeft(), 1);
  // 10:03:01 takes the last minute, so the next write throws with kTimeLimit.
  clock_.Advance(60'000);
  EXPECT_EQ(EndOf([&] { door.WriteText(kBlack, kWhite, false, "late"); }),
            TermReason::kTimeLimit);
  EXPECT_EQ(door.MinutesLeft(), 0);
  EXPECT_TRUE(door.Ending());
  door.WriteText(kBlack, kWhite, false, "handler text");  // no second end
  EXPECT_NE(Received().find("handler text"), std::string::npos);
}

// A wall clock that the test can set forward an hour, as summer time does,
// while real (monotonic) time goes on as usual.
class SettableClock final : public Clock {
 public:
  // Only the hour is shifted, wrapped past midnight by % 24. Minutes, seconds and MonotonicMs come
  // from base_ unchanged.
  DateTime Now() override {
    DateTime now = base_.Now();
    now.hour = (now.hour + hours_ahead_) % 24;
    return now;
  }
  void Sleep(std::int64_t ms) override { base_.Sleep(ms); }
  std::int64_t MonotonicMs() override { return base_.MonotonicMs(); }
  // Ten seconds before 02:00, so the first advance crosses one real minute boundary while the
  // shown hour jumps.
  ManualClock base_{DateTime{2026, 3, 29, 1, 59, 50, 0, 0}};
  int hours_ahead_ = 0;
};

TEST_F(DoorInputTest, ClockSetAnHourForwardCostsOneMinuteNotSixty) {
  SettableClock clock;
  DoorIoOptions options;
  options.use_terminal = false;
  options.local_input_fd = -1;
  DoorIo door(clock, options);
  DropFileInfo caller = RemoteCaller(false, 30);
  caller.port = 0;
  caller.local = true;
  door.StartCall(caller);
  clock.base_.Advance(20'000);  // 02:00:10 ...
  clock.hours_ahead_ = 1;       // ... is 03:00:10 now
  door.WriteText(kBlack, kWhite, false, ".");
  // The wall clock now reads 61 minutes past the start, yet only one minute comes off, matching
  // the one boundary that base_ crossed.
  EXPECT_EQ(door.MinutesLeft(), 29);
  clock.base_.Advance(3 * 60'000);
  door.WriteText(kBlack, kWhite, false, ".");
  // After the jump, counting goes on by real minutes: three more take 29 to 26.
  EXPECT_EQ(door.MinutesLeft(), 26);
}

TEST_F(DoorInputTest, TimeRunsOutWhileWaitingForAKey) {
  // Each idle slice moves the clock 20 s. The bound below checks that the two-minute limit ended
  // the wait, not something later.
  DoorIo& door = RemoteDoor(false, /*minutes=*/2, /*idle_step_ms=*/20'000);
  EXPECT_EQ(EndOf([&] { (void)door.ReadKey(); }), TermReason::kTimeLimit);
  EXPECT_LT(clock_.MonotonicMs(), 4 * 60'000);
}

TEST_F(DoorInputTest, InactivityBellsOnceAtFourMinutesThenThreeTimesAndEnds) {
  DoorIo& door = RemoteDoor(false, 60, /*idle_step_ms=*/10'000);
  const std::int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(EndOf([&] { (void)door.ReadKey(); }), TermReason::kInactivity);
  const std::int64_t waited = clock_.MonotonicMs() - start;
  EXPECT_GE(waited, kInactivityLimitMs + 1000);
  // The window starts one second past the limit and allows up to two 10 s idle steps of lateness.
  EXPECT_LT(waited, kInactivityLimitMs + 1000 + 20'000);
  // The caller hears four bells in all, and the local console rings the same four.
  EXPECT_EQ(Received(), "\a\a\a\a");
  EXPECT_EQ(dynamic_cast<NullConsole&>(door.Console()).BellCount(), 4);
}

TEST_F(DoorInputTest, AKeyRestartsTheInactivityTime) {
  DoorIo& door = RemoteDoor(false, 60, /*idle_step_ms=*/10'000);
  clock_.Advance(4 * 60'000 + 50'000);  // long before this ReadKey: does not count
  Type("a");
  EXPECT_EQ(door.ReadKey().Ascii(), 'a');
  clock_.Advance(4 * 60'000 + 50'000);
  // Moving the clock outside a wait sends nothing: no bell has gone out yet.
  EXPECT_EQ(Received(), "");
  EXPECT_EQ(EndOf([&] { (void)door.ReadKey(); }), TermReason::kInactivity);
}

TEST_F(DoorInputTest, CarrierLossEndsAWaitAndAWrite) {
  {
    DoorIo& door = RemoteDoor(false);
    // Closing the peer end drops the carrier, which the waiting ReadKey notices.
    peer_.Reset();
    EXPECT_EQ(EndOf([&] { (void)door.ReadKey(); }), TermReason::kCarrierLost);
    // Inside the end-of-session handler nothing ends the call again, and a
    // wait for Enter on a caller who is gone comes back.
    door.WriteLine(kBlack, kLightRed, false, "An ERROR has occurred.");
    EXPECT_EQ(door.ReadKey().key.code, KeyCode::kEnter);
  }
  int fds[2];
  // The first peer is closed, so a fresh socket pair replaces ours_ and peer_ before the second
  // door opens its line on them.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ours_.Reset(fds[0]);
  peer_.Reset(fds[1]);
  DoorIo& door = RemoteDoor(true);
  door.WriteLine(kBlack, kWhite, false, "hello");
  // The first write went through. Once the peer closes, one of the later writes finds the carrier
  // gone and throws.
  peer_.Reset();
  EXPECT_EQ(EndOf([&] {
              for (int i = 0; i < 100; ++i) door.WriteLine(kBlack, kWhite, false, "more");
            }),
            TermReason::kCarrierLost);
}

TEST_F(DoorInputTest, OutputThatStallsEndsTheCall) {
  // The stall is measured on the real clock: the caller never reads.
  SystemClock clock;
  DoorIoOptions options;
  options.use_terminal = false;
  options.local_input_fd = -1;
  // 100 ms without progress on a write counts as a stall.
  options.stall_ms = 100;
  options.open_line = [this](int, Clock& line_clock, const LineOptions& line_options) {
    return OpenedLine{std::make_unique<FdLine>(ours_.Get(), ours_.Get(), "test", line_clock,
                                               line_options.stall_ms),
                      ""};
  };
  DoorIo door(clock, options);
  door.StartCall(RemoteCaller(false));
  // Ten thousand 4096-byte blocks are far more than a socket buffer holds, so with nobody reading,
  // the writes stop making progress.
  const std::string block(4096, 'x');
  EXPECT_EQ(EndOf([&] {
              for (int i = 0; i < 10'000; ++i) door.WriteText(kBlack, kWhite, false, block);
            }),
            TermReason::kOutputStalled);
  door.WriteText(kBlack, kWhite, false, "dropped quietly while ending");
}

TEST_F(DoorInputTest, LocalLogonHasNoCarrierToLose) {
  // A local logon opens no line, so closing the peer cannot end the call. Only the 10 s idle steps
  // do, by inactivity.
  DoorIo& door = MakeDoor(/*idle_step_ms=*/10'000);
  DropFileInfo caller = RemoteCaller(false, 60);
  caller.port = 0;
  caller.local = true;
  door.StartCall(caller);
  peer_.Reset();
  door.WriteLine(kBlack, kWhite, false, "local text");
  EXPECT_EQ(EndOf([&] { (void)door.ReadKey(); }), TermReason::kInactivity);
}

TEST_F(DoorInputTest, EndCallMarksTheKitEnding) {
  DoorIo& door = RemoteDoor(false);
  door.EnableSysopHotKeys(true);
  // EndCall throws SessionEnd with the reason it is given and leaves the kit ending, with hot keys
  // switched off.
  EXPECT_EQ(EndOf([&] { door.EndCall(TermReason::kDirectoryError); }),
            TermReason::kDirectoryError);
  EXPECT_TRUE(door.Ending());
  EXPECT_FALSE(door.SysopHotKeysEnabled());
}

}  // namespace
}  // namespace ostrel::testing
