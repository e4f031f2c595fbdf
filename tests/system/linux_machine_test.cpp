// The time-slice release of the real machine against a real socket: the
// caller's bytes that the line has already taken into its own buffer must
// not leave the door asleep in poll(2), which cannot see them, and a sysop's
// watcher's key must wake it.
#include "system/linux_machine.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "system/clock_text.h"
#include "system/watch_protocol.h"
#include "system/watch_server.h"

namespace sys {
namespace {

using namespace std::string_view_literals;
using SteadyClock = std::chrono::steady_clock;

// A release that waits sleeps to the next whole second; these releases must
// not wait at all, so even a slow, sanitised build stays far below this.
constexpr std::chrono::milliseconds kNoWaitBound{1500};
constexpr int kReleases = 4;

// The milliseconds of the wall clock's second, which the door's waits end on.
long wallMillis() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_nsec / 1'000'000;
}

// A real machine whose caller's line is one end of a socket pair, the
// caller's end `pair[1]`.
class LinuxMachineTimeSlice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    realMachine.emplace(std::vector<std::string>{"QUIRDEL.CFG"},
                        LinuxMachine::Options{.useTerminal = false});
    Machine& machine = realMachine->machine();
    ASSERT_EQ(machine.line.chooseLine({LineKind::kSocket, pair[0]}).kind, LineKind::kSocket);
    std::int16_t irq = 0;
    machine.line.open(1, irq, 0, 0, 0, 0, 0, 0);
    socketMachine = &machine;
  }
  void TearDown() override {
    if (socketMachine != nullptr) socketMachine->line.close();
    realMachine.reset();
    for (const int end : pair) {
      if (end >= 0) ::close(end);
    }
  }
  int pair[2] = {-1, -1};
  std::optional<LinuxMachine> realMachine;
  Machine* socketMachine = nullptr;
};

TEST_F(LinuxMachineTimeSlice, BytesAlreadyInTheLineBufferEndTheReleaseAtOnce) {
  Machine& machine = *socketMachine;
  constexpr std::string_view kTyped = "\0\0\0\0\0N"sv;
  ASSERT_EQ(::write(pair[1], kTyped.data(), kTyped.size()), static_cast<ssize_t>(kTyped.size()));
  // The first look takes everything off the socket; one byte is read.
  ASSERT_TRUE(machine.line.byteWaiting());
  EXPECT_EQ(machine.line.readByte(), 0);

  const auto start = SteadyClock::now();
  for (int release = 0; release < kReleases; ++release) machine.process.releaseTimeSlice();
  EXPECT_LT(SteadyClock::now() - start, kNoWaitBound);

  std::string rest;
  while (machine.line.byteWaiting()) rest.push_back(static_cast<char>(machine.line.readByte()));
  EXPECT_EQ(rest, std::string("\0\0\0\0N", 5));
}

// With the start of a caller's escape sequence waiting, the release sleeps
// until the escape delay ends, not until the next whole second, and without
// polling in a loop meanwhile. The wait starts just after a whole second, so
// a release that slept to the next one would be seen.
TEST_F(LinuxMachineTimeSlice, AWakeTimeEndsTheReleaseThenAndNotBefore) {
  Machine& machine = *socketMachine;
  while (wallMillis() >= 50) ::usleep(5'000);
  const std::int64_t wakeBy = machine.clock.microseconds() + 100'000;
  int releases = 0;
  while (machine.clock.microseconds() < wakeBy && releases < 50) {
    machine.process.releaseTimeSliceUntil(wakeBy);
    ++releases;
  }
  EXPECT_GE(machine.clock.microseconds(), wakeBy);
  EXPECT_LE(releases, 3) << "the release polled instead of sleeping";
  EXPECT_GE(wallMillis(), 100) << "the release slept to the next whole second";
}

// A release for many seconds is still ended by the caller's byte: the door
// sleeps until its watchdog is due only while nothing comes. The byte comes
// from another process a moment after the release has begun to wait.
TEST_F(LinuxMachineTimeSlice, ALongReleaseEndsWhenTheCallerTypes) {
  Machine& machine = *socketMachine;
  machine.process.releaseTimeSliceFor(60);  // the first since the open only looks
  const pid_t typist = ::fork();
  ASSERT_GE(typist, 0);
  if (typist == 0) {
    ::usleep(100'000);
    const char key = 'N';
    ::_exit(::write(pair[1], &key, 1) == 1 ? 0 : 1);
  }
  const auto start = SteadyClock::now();
  machine.process.releaseTimeSliceFor(60);
  const auto slept = SteadyClock::now() - start;
  int status = 0;
  ::waitpid(typist, &status, 0);
  EXPECT_LT(slept, kNoWaitBound);
  ASSERT_TRUE(machine.line.byteWaiting());
  EXPECT_EQ(machine.line.readByte(), 'N');
}

// A watcher is sent the screen as soon as it connects, and its key wakes the
// waiting door and comes out of the local keyboard; the socket goes with the
// machine.
TEST(LinuxMachineWatch, AWatchersKeyWakesTheDoorAsALocalKey) {
  char pattern[] = "/tmp/quirdel-machine-watch-XXXXXX";
  const std::string base = ::mkdtemp(pattern);
  ::setenv("QUIRDEL_RUN", (base + "/run").c_str(), 1);
  const std::string path = watchSocketPath(base + "/run", 4);
  {
    LinuxMachine realMachine({"QUIRDEL.CFG"}, LinuxMachine::Options{.useTerminal = false, .offerWatch = true});
    Machine& machine = realMachine.machine();
    machine.console.consoleWrite("HELLO");
    machine.process.describeDoor({.nodeNumber = 4, .callerName = "JOHN DOE"});
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int watcher = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(watcher, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const auto start = SteadyClock::now();
    machine.process.releaseTimeSlice();
    std::string bytes;
    TextScreen seen;
    DoorNote note;
    char buffer[8192];
    while (watch::takeScreen(bytes, seen, note) != watch::Taken::kScreen) {
      pollfd ready{watcher, POLLIN, 0};
      ASSERT_GT(::poll(&ready, 1, 1000), 0) << "no screen";
      const ssize_t got = ::recv(watcher, buffer, sizeof buffer, 0);
      ASSERT_GT(got, 0);
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(seen.rowText(1).substr(0, 5), "HELLO");
    EXPECT_EQ(note.callerName, "JOHN DOE");

    const std::string f8 = watch::encodeKey("\0B"sv);
    ASSERT_EQ(::send(watcher, f8.data(), f8.size(), 0), static_cast<ssize_t>(f8.size()));
    std::string key;
    for (int release = 0; release < kReleases && key.empty(); ++release) {
      machine.process.releaseTimeSlice();
      key = machine.keyboard.readKey();
    }
    EXPECT_EQ(key, "\0B"sv);
    EXPECT_LT(SteadyClock::now() - start, kNoWaitBound);
    ::close(watcher);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  ::unsetenv("QUIRDEL_RUN");
  std::filesystem::remove_all(base);
}

// On a line that has been sent nothing yet the first note leaves the socket
// for later: the caller waits for the first screen, not for the sysop's
// watch. It is offered once the caller has been sent something and the door
// polls, or when the door ends first (its run directory made as before).
TEST(LinuxMachineWatch, TheSocketComesAfterTheCallersFirstBytes) {
  char pattern[] = "/tmp/quirdel-machine-first-XXXXXX";
  const std::string base = ::mkdtemp(pattern);
  ::setenv("QUIRDEL_RUN", (base + "/run").c_str(), 1);
  const std::string path = watchSocketPath(base + "/run", 2);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  ::setenv("PORTDEVICE", ::ptsname(master), 1);
  for (const bool sends : {true, false}) {
    {
      LinuxMachine realMachine({"QUIRDEL.CFG"},
                               LinuxMachine::Options{.useTerminal = false, .offerWatch = true});
      Machine& machine = realMachine.machine();
      ASSERT_EQ(machine.line.chooseLine({LineKind::kSerial}).kind, LineKind::kSerial);
      std::int16_t irq = 0;
      machine.line.open(1, irq, 0, 0, 0, 0, 0, 0);
      machine.process.describeDoor({.nodeNumber = 2, .callerName = "JOHN DOE"});
      machine.process.releaseTimeSlice();
      EXPECT_FALSE(std::filesystem::exists(base + "/run")) << sends;
      if (sends) {
        machine.line.sendString("X");
        machine.process.releaseTimeSlice();
        EXPECT_TRUE(std::filesystem::exists(path));
      }
      machine.line.close();
    }
    EXPECT_TRUE(std::filesystem::is_directory(base + "/run")) << sends;
    EXPECT_FALSE(std::filesystem::exists(path)) << sends;
    std::filesystem::remove_all(base + "/run");
  }
  ::close(master);
  ::unsetenv("PORTDEVICE");
  ::unsetenv("QUIRDEL_RUN");
  std::filesystem::remove_all(base);
}

// What is readable on the caller's end of the socket now.
std::string waitingAt(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// The first of the door's sends reaches the caller at once, and the rest
// together once the door waits or sleeps, not before: a screen is two sends
// on the line.
TEST(LinuxMachineSends, HeldUntilTheDoorWaitsOrSleeps) {
  struct Case {
    const char* name;
    void (*wait)(Machine&);
  };
  const Case kCases[] = {
      {"time slice", [](Machine& machine) { machine.process.releaseTimeSlice(); }},
      {"sleep", [](Machine& machine) { machine.clock.waitTicks(1); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    {
      LinuxMachine realMachine({"QUIRDEL.CFG"}, LinuxMachine::Options{.useTerminal = false});
      Machine& machine = realMachine.machine();
      ASSERT_EQ(machine.line.chooseLine({LineKind::kSocket, pair[0]}).kind, LineKind::kSocket);
      std::int16_t irq = 0;
      machine.line.open(1, irq, 0, 0, 0, 0, 0, 0);
      waitingAt(pair[1]);  // the telnet negotiation, sent at once

      machine.line.sendString("\x1b[2J");
      EXPECT_EQ(waitingAt(pair[1]), "\x1b[2J");
      machine.line.sendString("Do you want ");
      machine.line.sendString("instructions (y/N) ");
      EXPECT_EQ(waitingAt(pair[1]), "");
      c.wait(machine);
      EXPECT_EQ(waitingAt(pair[1]), "Do you want instructions (y/N) ");
      machine.line.close();
    }
    ::close(pair[0]);
    ::close(pair[1]);
  }
}

// A prompt shown above a flush of type-ahead reaches the caller only once
// the door has looked past the keys typed before it, even when it is the
// first send since the door waited: a key that comes later is the answer.
class LinuxMachineHeldSends : public LinuxMachineTimeSlice {};

TEST_F(LinuxMachineHeldSends, AHeldPromptGoesOnceAPollFindsNoKey) {
  Machine& machine = *socketMachine;
  waitingAt(pair[1]);  // the telnet negotiation, sent at once
  machine.process.releaseTimeSlice();

  ASSERT_EQ(::send(pair[1], "z", 1, 0), 1);  // typed ahead
  machine.line.holdSends();
  machine.line.sendString("Name: ");
  EXPECT_EQ(waitingAt(pair[1]), "");
  ASSERT_TRUE(machine.line.byteWaiting());
  EXPECT_EQ(waitingAt(pair[1]), "") << "a key was waiting: the caller typed it before";
  EXPECT_EQ(machine.line.readByte(), 'z');
  EXPECT_FALSE(machine.line.byteWaiting());
  EXPECT_EQ(waitingAt(pair[1]), "Name: ");
}

// The echo planned for the caller's next key goes as soon as the key comes,
// before the door has read it; the door's own send of the same bytes then
// goes no further, and what it sends after them is held as after any first
// send since a wait.
class LinuxMachineEchoAhead : public LinuxMachineTimeSlice {
 protected:
  void SetUp() override {
    LinuxMachineTimeSlice::SetUp();
    socketMachine->process.releaseTimeSliceFor(60);  // the first since the open only looks
    waitingAt(pair[1]);                               // the telnet negotiation
  }
  void type(std::string_view keys) {
    ASSERT_EQ(::send(pair[1], keys.data(), keys.size(), 0), static_cast<ssize_t>(keys.size()));
  }
  // The door's looks for the key just typed: after other work the first
  // one only looks, and the next waits, which the key ends at once.
  void awaitKey(std::int32_t seconds = 60) {
    socketMachine->process.releaseTimeSliceFor(seconds);
    socketMachine->process.releaseTimeSliceFor(seconds);
  }
  std::string readAll() {
    std::string bytes;
    while (socketMachine->line.byteWaiting()) {
      bytes.push_back(static_cast<char>(socketMachine->line.readByte()));
    }
    return bytes;
  }
};

TEST_F(LinuxMachineEchoAhead, TheEchoGoesAsTheKeyComes) {
  Machine& machine = *socketMachine;
  machine.line.echoAhead({.lead = "\x1b[1m", .printable = true});
  type("q");
  awaitKey();
  EXPECT_EQ(waitingAt(pair[1]), "\x1b[1mQ") << "before the door read the key";
  ASSERT_TRUE(machine.line.byteWaiting());
  EXPECT_EQ(machine.line.readByte(), 'q');
  machine.line.sendString("\x1b[1mQ");
  machine.line.sendString("!");
  EXPECT_EQ(waitingAt(pair[1]), "") << "the echo went once, and what follows it is held";
  EXPECT_FALSE(machine.line.byteWaiting());
  EXPECT_EQ(waitingAt(pair[1]), "!");

  // The plan was for that key alone.
  type("w");
  awaitKey();
  EXPECT_EQ(waitingAt(pair[1]), "");
  EXPECT_EQ(readAll(), "w");
}

TEST_F(LinuxMachineEchoAhead, NothingGoesAheadOfAKeyTheDoorMustLookAtFirst) {
  Machine& machine = *socketMachine;
  struct Case {
    const char* name;
    EchoAhead plan;
    std::string_view typed;
  };
  const Case cases[] = {
      {"no echo planned", {}, "q"},
      {"two keys at once", {.lead = "", .printable = true, .backspace = true}, "qw"},
      {"a key without an echo", {.lead = "", .printable = true, .backspace = true}, "\r"},
      {"a Backspace with nothing to erase", {.lead = "", .printable = true}, "\x7f"},
      {"a letter with the line full", {.lead = "", .backspace = true}, "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.line.echoAhead(c.plan);
    type(c.typed);
    awaitKey();
    EXPECT_EQ(waitingAt(pair[1]), "");
    EXPECT_EQ(readAll(), c.typed);
  }
}

// An echo that went ahead stands only for the door's first send after it
// read the key: any other send goes, and so does the echo's own after it.
TEST_F(LinuxMachineEchoAhead, ADifferentSendGoesAndSoDoesTheEchoAfterIt) {
  Machine& machine = *socketMachine;
  machine.line.echoAhead({.lead = "", .backspace = true});
  type("\b");
  awaitKey();
  EXPECT_EQ(waitingAt(pair[1]), "\b \b");
  EXPECT_EQ(machine.line.readByte(), '\b');
  machine.line.sendString("\x07");
  machine.line.sendString("\b \b");
  EXPECT_FALSE(machine.line.byteWaiting());
  EXPECT_EQ(waitingAt(pair[1]), "\x07\b \b");
}

// The watchdog's warnings go before a key's echo: a key that comes less
// than a tenth of a second before the watchdog is due has its echo sent by
// the door, after them, and one that comes earlier has it sent ahead.
TEST_F(LinuxMachineEchoAhead, NotWhenTheWatchdogIsDueFirst) {
  Machine& machine = *socketMachine;
  struct Case {
    long fromMillis;
    std::string_view ahead;
  };
  for (const Case c : {Case{930, ""}, Case{100, "Q"}}) {
    SCOPED_TRACE(c.fromMillis);
    machine.line.echoAhead({.lead = "", .printable = true});
    type("q");
    while (wallMillis() < c.fromMillis || wallMillis() >= c.fromMillis + 30) ::usleep(2'000);
    awaitKey(1);
    EXPECT_EQ(waitingAt(pair[1]), c.ahead);
    EXPECT_EQ(readAll(), "q");
    machine.line.sendString("Q");
    EXPECT_FALSE(machine.line.byteWaiting());
    EXPECT_EQ(waitingAt(pair[1]), c.ahead.empty() ? "Q" : "");
  }
}

// Doors that run at the same time never share a seed: the process id is its
// high half. Within one process the low half is drawn afresh each time.
TEST(LinuxMachineRandomSeed, DoorsRunningTogetherNeverShareOne) {
  constexpr int kChildren = 100;
  constexpr int kSeedsInOneProcess = 1000;
  LinuxMachine realMachine({"QUIRDEL.CFG"}, LinuxMachine::Options{.useTerminal = false});
  Process& process = realMachine.machine().process;

  int seeds[2];
  ASSERT_EQ(::pipe(seeds), 0);
  std::vector<pid_t> children;
  for (int child = 0; child < kChildren; ++child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::uint64_t seed = process.randomSeed();
      const bool written = ::write(seeds[1], &seed, sizeof seed) == sizeof seed;
      ::_exit(written ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(seeds[1]);
  std::set<std::uint64_t> fromChildren;
  std::set<std::uint64_t> childPids;
  std::uint64_t seed = 0;
  while (::read(seeds[0], &seed, sizeof seed) == sizeof seed) {
    fromChildren.insert(seed);
    childPids.insert(seed >> 32);
  }
  ::close(seeds[0]);
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(fromChildren.size(), static_cast<std::size_t>(kChildren));
  EXPECT_EQ(childPids, std::set<std::uint64_t>(children.begin(), children.end()));

  std::set<std::uint64_t> inOneProcess;
  for (int draw = 0; draw < kSeedsInOneProcess; ++draw) {
    const std::uint64_t drawn = process.randomSeed();
    ASSERT_EQ(drawn >> 32, static_cast<std::uint64_t>(::getpid()));
    inOneProcess.insert(drawn);
  }
  // Random 32-bit halves: two of a thousand alike is rare, three unheard of.
  EXPECT_GE(inOneProcess.size(), static_cast<std::size_t>(kSeedsInOneProcess - 1));
}

// The watchdog's seconds since midnight are the time of day's, in the local
// zone, and follow the clock from one second to the next.
TEST(LinuxMachineClock, SecondOfDayIsTheTimeOfDaysSeconds) {
  const char* const zone = std::getenv("TZ");
  const std::string savedZone = zone == nullptr ? "" : zone;
  ::setenv("TZ", "QRD-5:30", 1);  // half an hour off any whole-hour zone
  ::tzset();
  {
    LinuxMachine realMachine({"QUIRDEL.CFG"}, LinuxMachine::Options{.useTerminal = false});
    Clock& clock = realMachine.machine().clock;
    const auto localSecondOfDay = [] {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      ::localtime_r(&now, &local);
      return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    };
    std::set<std::int32_t> seen;
    for (int look = 0; look < 12; ++look) {
      const std::int32_t earliest = localSecondOfDay();
      const std::int32_t asked = clock.secondOfDay();
      const std::int32_t latest = localSecondOfDay();
      EXPECT_TRUE(asked == earliest || asked == latest)
          << asked << " between " << earliest << " and " << latest;
      const std::string text = clock.timeOfDay();
      if (clock.secondOfDay() == asked) {
        EXPECT_EQ(clockToSeconds(text), asked) << text;
      }
      seen.insert(asked);
      ::usleep(100'000);
    }
    EXPECT_GE(seen.size(), 2u) << "the seconds never moved on";
  }
  if (zone == nullptr) {
    ::unsetenv("TZ");
  } else {
    ::setenv("TZ", savedZone.c_str(), 1);
  }
  ::tzset();
}

// Without a terminal of the sysop's the line goes out at once, one line
// whatever bytes it was given.
TEST(LinuxMachineStandardError, ALineGoesOutAtOnceWithItsControlBytesBlanked) {
  int captured[2];
  ASSERT_EQ(::pipe(captured), 0);
  const int savedError = ::dup(STDERR_FILENO);
  ASSERT_GE(savedError, 0);
  {
    LinuxMachine realMachine({"QUIRDEL.CFG"}, LinuxMachine::Options{.useTerminal = false});
    ::dup2(captured[1], STDERR_FILENO);
    realMachine.machine().process.reportToStandardError("quirdel: a\x1b[2Jb\r\nc\x7f" "d");
    ::dup2(savedError, STDERR_FILENO);
  }
  ::close(savedError);
  ::close(captured[1]);
  std::string written;
  char chunk[256];
  for (ssize_t count; (count = ::read(captured[0], chunk, sizeof chunk)) > 0;) {
    written.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(captured[0]);
  EXPECT_EQ(written, "quirdel: a [2Jb  c d\n");
}

}  // namespace
}  // namespace sys
