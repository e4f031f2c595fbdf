// The caller's line against real peers: a pty pair standing in for a modem
// (PORTDEVICE names the pty), pipes and a pty as the door's standard input
// and output, and a loopback TCP connection whose far end speaks telnet by
// writing raw IAC sequences. Every wait is bounded.
//
// While a stdio line is under test, descriptors 0 and 1 belong to the peer,
// and so would anything GoogleTest printed: those cases act first, put the
// descriptors back, and only then check what they saw.
#include "system/linux_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>

#include "system/descriptor.h"
#include "system/failure.h"
#include "system/file_lock.h"
#include "system/linux_machine.h"
#include "system/serial_line.h"
#include "system/signals.h"

namespace sys {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using Millis = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// How long a test waits for bytes or a hang-up that must come.
constexpr Millis kPatience{2000};
// How long a test listens for bytes that must not come.
constexpr Millis kQuietPeriod{200};
// Far more than any pipe, pty or (shrunk) socket buffer holds.
constexpr std::size_t kFloodBytes = 4 * 1024 * 1024;
// The socket buffers of the TCP cases, small so that a flood fills them.
constexpr int kSmallSocketBuffer = 64 * 1024;
// A send that waits in poll(2) uses next to no processor time; a spin would
// use about all of the wait.
constexpr Millis kWaitCpuAllowance{100};

using Fd = sys::Descriptor;

int millisLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<Millis>(deadline - SteadyClock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

bool waitReadable(int fd, Millis limit) {
  pollfd wait{fd, POLLIN, 0};
  return fd >= 0 && ::poll(&wait, 1, static_cast<int>(limit.count())) > 0;
}

void peerWrite(int fd, std::string_view bytes) {
  const auto deadline = SteadyClock::now() + kPatience;
  while (!bytes.empty() && SteadyClock::now() < deadline) {
    const ssize_t count = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    const ssize_t written =
        count < 0 && errno == ENOTSOCK ? ::write(fd, bytes.data(), bytes.size()) : count;
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    pollfd wait{fd, POLLOUT, 0};
    ::poll(&wait, 1, millisLeft(deadline));
  }
}

// What the far end reads: everything before `marker`, or whatever came
// before the time ran out.
std::string peerReadUntil(int fd, char marker, Millis limit = kPatience) {
  const auto deadline = SteadyClock::now() + limit;
  std::string bytes;
  char byte = 0;
  while (waitReadable(fd, Millis(millisLeft(deadline))) && ::read(fd, &byte, 1) == 1) {
    if (byte == marker) return bytes;
    bytes += byte;
  }
  return bytes;
}

std::string peerReadCount(int fd, std::size_t count) {
  const auto deadline = SteadyClock::now() + kPatience;
  std::string bytes(count, '\0');
  std::size_t have = 0;
  while (have < count && waitReadable(fd, Millis(millisLeft(deadline)))) {
    const ssize_t got = ::read(fd, bytes.data() + have, count - have);
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

// What the door reads through the kit, the way getKey does: byte waiting,
// then read byte, polling the line's descriptor in between.
std::string lineReadUntil(LinuxLine& line, char marker) {
  const auto deadline = SteadyClock::now() + kPatience;
  std::string bytes;
  while (SteadyClock::now() < deadline) {
    while (line.byteWaiting()) {
      const char byte = static_cast<char>(line.readByte());
      if (byte == marker) return bytes;
      bytes += byte;
    }
    if (!waitReadable(line.inputDescriptor(), Millis(millisLeft(deadline)))) break;
  }
  return bytes;
}

std::string lineReadCount(LinuxLine& line, std::size_t count) {
  const auto deadline = SteadyClock::now() + kPatience;
  std::string bytes;
  while (bytes.size() < count && SteadyClock::now() < deadline) {
    while (bytes.size() < count && line.byteWaiting()) bytes += static_cast<char>(line.readByte());
    if (bytes.size() < count) waitReadable(line.inputDescriptor(), 50ms);
  }
  return bytes;
}

bool carrierLostWithin(LinuxLine& line, Millis limit) {
  const auto deadline = SteadyClock::now() + limit;
  while (!line.carrierLost()) {
    if (SteadyClock::now() >= deadline) return false;
    if (!waitReadable(line.inputDescriptor(), 20ms)) std::this_thread::sleep_for(5ms);
  }
  return true;
}

Millis threadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::duration_cast<Millis>(std::chrono::seconds(now.tv_sec) +
                                            std::chrono::nanoseconds(now.tv_nsec));
}

struct Timed {
  Millis wall{0};
  Millis cpu{0};
};

Timed timeSend(LinuxLine& line, std::string_view bytes) {
  const auto wallStart = SteadyClock::now();
  const Millis cpuStart = threadCpuTime();
  line.sendString(bytes);
  return {std::chrono::duration_cast<Millis>(SteadyClock::now() - wallStart),
          threadCpuTime() - cpuStart};
}

void openPort(LinuxLine& line, const LineChoice& choice, std::int16_t port,
              std::int16_t flowControl = 0, std::int32_t speed = 0, std::int16_t dataBits = 0,
              std::int16_t parity = 0, std::int16_t stopBits = 0) {
  std::int16_t irqNumber = 0;
  line.chooseLine(choice);
  line.open(port, irqNumber, dataBits, parity, stopBits, speed, flowControl, 0);
}

// Sets or clears an environment variable for one scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct PtyPair {
  PtyPair() : master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master.get() < 0 || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
      std::abort();
    }
    slaveName = ::ptsname(master.get());
    // The test's own view of the slave, for its settings.
    probe = Fd(::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  }
  termios settings() const {
    termios tty{};
    ::tcgetattr(probe.get(), &tty);
    return tty;
  }
  Fd master;
  Fd probe;
  std::string slaveName;
};

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::string_view(reinterpret_cast<const char*>(a.c_cc), NCCS) ==
             std::string_view(reinterpret_cast<const char*>(b.c_cc), NCCS) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A connected loopback TCP pair: `caller` is the far end, `door` the socket
// a BBS would hand down.
struct TcpPair {
  TcpPair() {
    Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 1) != 0 ||
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    // Small buffers both ways, so that a flood either way fills them.
    ::setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUF, &kSmallSocketBuffer,
                 sizeof kSmallSocketBuffer);
    caller = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ::setsockopt(caller.get(), SOL_SOCKET, SO_RCVBUF, &kSmallSocketBuffer,
                 sizeof kSmallSocketBuffer);
    ::setsockopt(caller.get(), SOL_SOCKET, SO_SNDBUF, &kSmallSocketBuffer,
                 sizeof kSmallSocketBuffer);
    // Keys written one byte at a time must leave one segment at a time.
    const int noDelay = 1;
    ::setsockopt(caller.get(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (::connect(caller.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::abort();
    }
    door = Fd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    ::setsockopt(door.get(), SOL_SOCKET, SO_SNDBUF, &kSmallSocketBuffer, sizeof kSmallSocketBuffer);
  }
  // The caller's end goes with a reset instead of an orderly close.
  void reset() {
    const linger abortive{1, 0};
    ::setsockopt(caller.get(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    caller.close();
  }
  Fd caller;
  Fd door;
};

// Puts other descriptors in place of 0 and 1 for one scope.
class ScopedStdio {
 public:
  ScopedStdio(int input, int output) : savedInput_(::dup(0)), savedOutput_(::dup(1)) {
    ::dup2(input, 0);
    ::dup2(output, 1);
  }
  ~ScopedStdio() {
    ::dup2(savedInput_.get(), 0);
    ::dup2(savedOutput_.get(), 1);
  }

 private:
  Fd savedInput_;
  Fd savedOutput_;
};

// The far end of a line, where the caller's terminal or modem sits.
class Peer {
 public:
  virtual ~Peer() = default;
  virtual void open(LinuxLine& line) = 0;
  // Where the caller's keys go in and the door's output comes out.
  virtual int keys() const = 0;
  virtual int screen() const = 0;
  // The caller goes: both directions end.
  virtual void hangUp() = 0;
  // The caller's keys end while the far end still reads; false where the
  // line cannot be closed in one direction (a pty).
  virtual bool endKeysOnly() { return false; }
  // The caller goes at once, whatever is still on its way: a TCP caller's
  // orderly close waits behind the data its side could not send yet.
  virtual void hangUpAbruptly() { hangUp(); }
};

class SerialPtyPeer final : public Peer {
 public:
  void open(LinuxLine& line) override {
    const ScopedEnvironment device(kPortDeviceVariable, pty_.slaveName);
    openPort(line, {LineKind::kSerial}, 1);
  }
  int keys() const override { return pty_.master.get(); }
  int screen() const override { return pty_.master.get(); }
  void hangUp() override {
    pty_.probe.close();
    pty_.master.close();
  }

 private:
  PtyPair pty_;
};

class StdioPipesPeer final : public Peer {
 public:
  StdioPipesPeer() {
    int toDoor[2];
    int fromDoor[2];
    if (::pipe2(toDoor, O_CLOEXEC) != 0 || ::pipe2(fromDoor, O_CLOEXEC) != 0) std::abort();
    keys_ = Fd(toDoor[1]);
    screen_ = Fd(fromDoor[0]);
    const Fd doorInput(toDoor[0]);
    const Fd doorOutput(fromDoor[1]);
    stdio_.emplace(doorInput.get(), doorOutput.get());
  }
  void open(LinuxLine& line) override { openPort(line, {LineKind::kStdio}, 0); }
  int keys() const override { return keys_.get(); }
  int screen() const override { return screen_.get(); }
  void hangUp() override {
    keys_.close();
    screen_.close();
  }
  bool endKeysOnly() override {
    keys_.close();
    return true;
  }
  // The far end stops reading while the caller's keys still come.
  void endScreenOnly() { screen_.close(); }

 private:
  Fd keys_;
  Fd screen_;
  std::optional<ScopedStdio> stdio_;
};

class StdioPtyPeer final : public Peer {
 public:
  StdioPtyPeer() { stdio_.emplace(pty_.probe.get(), pty_.probe.get()); }
  void open(LinuxLine& line) override { openPort(line, {LineKind::kStdio}, 0); }
  int keys() const override { return pty_.master.get(); }
  int screen() const override { return pty_.master.get(); }
  void hangUp() override { pty_.master.close(); }

 private:
  PtyPair pty_;
  std::optional<ScopedStdio> stdio_;
};

class SocketPeer final : public Peer {
 public:
  void open(LinuxLine& line) override {
    openPort(line, {LineKind::kSocket, tcp_.door.get()}, 0);
    // The door's opening negotiation: five commands of three bytes.
    opening_ = peerReadCount(tcp_.caller.get(), 15);
  }
  int keys() const override { return tcp_.caller.get(); }
  int screen() const override { return tcp_.caller.get(); }
  void hangUp() override { tcp_.caller.close(); }
  bool endKeysOnly() override {
    ::shutdown(tcp_.caller.get(), SHUT_WR);
    return true;
  }
  void hangUpAbruptly() override { tcp_.reset(); }

 private:
  TcpPair tcp_;
  std::string opening_;
};

enum class PeerKind { kSerialPty, kStdioPipes, kStdioPty, kSocket };

std::unique_ptr<Peer> makePeer(PeerKind kind) {
  switch (kind) {
    case PeerKind::kSerialPty:
      return std::make_unique<SerialPtyPeer>();
    case PeerKind::kStdioPipes:
      return std::make_unique<StdioPipesPeer>();
    case PeerKind::kStdioPty:
      return std::make_unique<StdioPtyPeer>();
    case PeerKind::kSocket:
      return std::make_unique<SocketPeer>();
  }
  return nullptr;
}

std::string peerName(const ::testing::TestParamInfo<PeerKind>& info) {
  switch (info.param) {
    case PeerKind::kSerialPty:
      return "SerialPty";
    case PeerKind::kStdioPipes:
      return "StdioPipes";
    case PeerKind::kStdioPty:
      return "StdioPty";
    case PeerKind::kSocket:
      return "Socket";
  }
  return "Unknown";
}

// A peer with the carrier watch on or off.
std::string peerAndWatchName(const ::testing::TestParamInfo<std::tuple<PeerKind, bool>>& info) {
  return peerName({std::get<0>(info.param), info.index}) +
         (std::get<1>(info.param) ? "WatchOn" : "WatchOff");
}

constexpr PeerKind kEveryPeer[] = {PeerKind::kSerialPty, PeerKind::kStdioPipes, PeerKind::kStdioPty,
                                   PeerKind::kSocket};
constexpr PeerKind kHalfClosablePeers[] = {PeerKind::kStdioPipes, PeerKind::kSocket};
constexpr PeerKind kPipeAndSocketPeers[] = {PeerKind::kStdioPipes, PeerKind::kSocket};

// What holds on every remote line.

class EveryLine : public ::testing::TestWithParam<PeerKind> {};

TEST_P(EveryLine, BytesPassInOrderBothWaysWithoutEcho) {
  std::string keys;
  std::string screen;
  bool lost = true;
  {
    auto peer = makePeer(GetParam());
    LinuxLine line;
    peer->open(line);
    line.setCarrierWatch(1);
    // No line end: a line left in cooked mode would hold these back.
    peerWrite(peer->keys(), "keys 1 2 3.");
    keys = lineReadUntil(line, '.');
    line.sendString("Welcome\r\nback.");
    // Keys echoed by a tty would arrive first, ahead of the door's text.
    screen = peerReadUntil(peer->screen(), '.');
    lost = line.carrierLost();
  }
  EXPECT_EQ(keys, "keys 1 2 3");
  EXPECT_EQ(screen, "Welcome\r\nback");
  EXPECT_FALSE(lost);
}

// A look for a key right after one that found the line empty may take that
// answer; the door's wait, or a send, looks again, and a key that came
// meanwhile is there.
TEST_P(EveryLine, AKeyAfterAnEmptyLookIsFoundOnceTheDoorWaitsOrAMomentLater) {
  auto peer = makePeer(GetParam());
  LinuxLine line;
  peer->open(line);
  for (const bool byWaiting : {true, false}) {
    SCOPED_TRACE(byWaiting ? "after a wait" : "a moment later, after a send");
    EXPECT_FALSE(line.byteWaiting());
    peerWrite(peer->keys(), "k");
    ASSERT_TRUE(waitReadable(line.inputDescriptor(), kPatience));
    if (byWaiting) {
      line.polled();
    } else {
      line.sendString(".");
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(line.byteWaiting());
    EXPECT_EQ(line.readByte(), 'k');
  }
}

// The read that took the caller's last key stands for a look at the line for
// a moment; a caller who hung up right behind it is found all the same, by
// the echo's send or the look after it.
TEST_P(EveryLine, AHangUpRightBehindAKeyIsALostCarrier) {
  auto peer = makePeer(GetParam());
  LinuxLine line;
  peer->open(line);
  line.setCarrierWatch(1);
  EXPECT_FALSE(line.carrierLost());
  peerWrite(peer->keys(), "k");
  ASSERT_TRUE(waitReadable(line.inputDescriptor(), kPatience));
  peer->hangUp();
  if (line.byteWaiting()) {
    EXPECT_EQ(line.readByte(), 'k');
    line.sendString("k");
  }
  EXPECT_TRUE(carrierLostWithin(line, kPatience));
}

// A pty has no modem lines, so even the serial line has no modem to hang up.
TEST_P(EveryLine, HasNoModemToHangUp) {
  bool modem = true;
  bool lineDescriptor = false;
  {
    auto peer = makePeer(GetParam());
    LinuxLine line;
    peer->open(line);
    modem = line.hasModem();
    lineDescriptor = line.inputDescriptor() >= 0;
  }
  EXPECT_FALSE(modem);
  EXPECT_TRUE(lineDescriptor);
}

TEST_P(EveryLine, CallerHangingUpIsALostCarrier) {
  bool lostBefore = true;
  bool lostAfter = false;
  int descriptorAfter = 0;
  {
    auto peer = makePeer(GetParam());
    LinuxLine line;
    peer->open(line);
    line.setCarrierWatch(1);
    lostBefore = line.carrierLost();
    peer->hangUp();
    lostAfter = carrierLostWithin(line, kPatience);
    descriptorAfter = line.inputDescriptor();
  }
  EXPECT_FALSE(lostBefore);
  EXPECT_TRUE(lostAfter);
  EXPECT_EQ(descriptorAfter, -1);
}

// A waiting door polls a separate output descriptor for its hang-up alone:
// quiet while the far end reads, woken when it goes, and left out once the
// carrier is known to be lost (a dead descriptor would wake every poll).
TEST(StdioLine, AReaderGoingAwayWakesAWaitingDoor) {
  StdioPipesPeer peer;
  LinuxLine line;
  peer.open(line);
  line.setCarrierWatch(1);
  ASSERT_GE(line.outputHangUpDescriptor(), 0);
  pollfd quiet{line.outputHangUpDescriptor(), 0, 0};
  EXPECT_EQ(::poll(&quiet, 1, 0), 0);
  peer.endScreenOnly();
  pollfd waits[2] = {{line.inputDescriptor(), line.inputEvents(), 0},
                     {line.outputHangUpDescriptor(), 0, 0}};
  EXPECT_GT(::poll(waits, 2, static_cast<int>(kPatience.count())), 0);
  EXPECT_TRUE(line.carrierLost());
  EXPECT_EQ(line.outputHangUpDescriptor(), -1);
}

TEST_P(EveryLine, FullLineWaitsInPollAndGivesUpWhenTheCallerGoes) {
  const std::string flood(kFloodBytes, 'x');
  Timed send;
  bool lost = false;
  {
    auto peer = makePeer(GetParam());
    LinuxLine line;
    peer->open(line);
    line.setCarrierWatch(1);
    // The caller reads nothing, then goes while the door waits to send.
    std::thread caller([&peer] {
      std::this_thread::sleep_for(300ms);
      peer->hangUp();
    });
    send = timeSend(line, flood);
    caller.join();
    lost = carrierLostWithin(line, kPatience);
  }
  EXPECT_GE(send.wall, 250ms);
  EXPECT_LT(send.wall, 1500ms);
  EXPECT_LT(send.cpu, kWaitCpuAllowance);
  EXPECT_TRUE(lost);
}

INSTANTIATE_TEST_SUITE_P(Peers, EveryLine, ::testing::ValuesIn(kEveryPeer), peerName);

// A caller who keeps sending: what the door holds stays within its buffer,
// the kernel's flow control holds the caller back, and every byte still
// comes out, in order, as the door takes them.

// Numbered records, so that a byte lost, doubled or out of order shows.
std::string numberedRecords(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 16);
  for (unsigned record = 0; text.size() < bytes; ++record) {
    char field[16];
    std::snprintf(field, sizeof field, "%07u,", record);
    text += field;
  }
  text.resize(bytes);
  return text;
}

// What the caller puts on the wire for those keys: on a telnet line each key
// comes after an IAC NOP, which the door decodes away.
std::string onTheWire(PeerKind kind, std::string_view keys) {
  if (kind != PeerKind::kSocket) return std::string(keys);
  std::string wire;
  for (const char key : keys) {
    wire += "\xff\xf1";
    wire += key;
  }
  return wire;
}

// Writes what the caller's descriptor takes now; the number of bytes taken.
// The descriptor is the test's own (the far end of the pipe, the pty's
// master, the caller's socket), so it may be made non-blocking.
std::size_t writeWhatFits(int fd, std::string_view bytes) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + taken, bytes.size() - taken);
    if (count <= 0) break;
    taken += static_cast<std::size_t>(count);
  }
  return taken;
}

struct Flooded {
  std::size_t mostHeld = 0;
  std::size_t sentWhenStuck = 0;
  bool full = false;
  short eventsWhenFull = 0;
  bool pollWokeWhenFull = true;
};

// The caller sends without pause while the door checks its carrier (which
// reads the line) but takes no key, until neither side moves any more.
Flooded floodUntilStuck(LinuxLine& line, int keys, std::string_view wire, std::size_t& sent) {
  Flooded flooded;
  int stillRounds = 0;
  const auto deadline = SteadyClock::now() + 4 * kPatience;
  while (stillRounds < 5 && SteadyClock::now() < deadline) {
    const std::size_t took = writeWhatFits(keys, wire.substr(sent));
    sent += took;
    const std::size_t heldBefore = line.bytesHeld();
    line.carrierLost();
    flooded.mostHeld = std::max(flooded.mostHeld, line.bytesHeld());
    stillRounds = took == 0 && line.bytesHeld() == heldBefore ? stillRounds + 1 : 0;
    std::this_thread::sleep_for(10ms);
  }
  flooded.sentWhenStuck = sent;
  flooded.full = line.bytesHeld() == kReceiveBufferBytes;
  flooded.eventsWhenFull = line.inputEvents();
  pollfd wait{line.inputDescriptor(), line.inputEvents(), 0};
  flooded.pollWokeWhenFull = ::poll(&wait, 1, static_cast<int>(kQuietPeriod.count())) != 0;
  return flooded;
}

class Flood : public ::testing::TestWithParam<PeerKind> {};

TEST_P(Flood, IsHeldBackAndComesOutWholeAndInOrder) {
  constexpr std::size_t kKeys = 1024 * 1024;
  const std::string keys = numberedRecords(kKeys);
  const std::string wire = onTheWire(GetParam(), keys);
  Flooded flooded;
  std::string taken;
  std::size_t mostHeld = 0;
  {
    auto peer = makePeer(GetParam());
    LinuxLine line;
    peer->open(line);
    line.setCarrierWatch(1);
    std::size_t sent = 0;
    flooded = floodUntilStuck(line, peer->keys(), wire, sent);
    // Now the door takes keys, and the caller sends the rest as it can.
    taken.reserve(kKeys);
    const auto deadline = SteadyClock::now() + 10 * kPatience;
    while (taken.size() < kKeys && SteadyClock::now() < deadline) {
      sent += writeWhatFits(peer->keys(), std::string_view(wire).substr(sent));
      while (line.byteWaiting()) {
        taken += static_cast<char>(line.readByte());
        mostHeld = std::max(mostHeld, line.bytesHeld());
      }
      waitReadable(line.inputDescriptor(), 5ms);
    }
  }
  EXPECT_LE(flooded.mostHeld, kReceiveBufferBytes);
  EXPECT_TRUE(flooded.full);
  // The caller was held back long before the flood was all sent.
  EXPECT_LT(flooded.sentWhenStuck, wire.size() / 2);
  // A full buffer is not read, so a waiting door polls it only for the
  // caller's hang-up, and does not wake for the waiting bytes.
  EXPECT_EQ(flooded.eventsWhenFull & POLLIN, 0);
  EXPECT_FALSE(flooded.pollWokeWhenFull);
  EXPECT_LE(mostHeld, kReceiveBufferBytes);
  ASSERT_EQ(taken.size(), keys.size());
  EXPECT_TRUE(taken == keys) << "the keys came out changed or out of order";
}

TEST_P(Flood, AHangUpIsSeenWhileTheBufferIsFull) {
  const std::string wire = onTheWire(GetParam(), numberedRecords(1024 * 1024));
  Flooded flooded;
  bool lost = false;
  bool lostBefore = true;
  {
    auto peer = makePeer(GetParam());
    LinuxLine line;
    peer->open(line);
    line.setCarrierWatch(1);
    std::size_t sent = 0;
    flooded = floodUntilStuck(line, peer->keys(), wire, sent);
    lostBefore = line.carrierLost();
    peer->hangUpAbruptly();
    lost = carrierLostWithin(line, kPatience);
  }
  EXPECT_TRUE(flooded.full);
  EXPECT_FALSE(lostBefore);
  EXPECT_TRUE(lost);
}

INSTANTIATE_TEST_SUITE_P(Peers, Flood, ::testing::ValuesIn(kEveryPeer), peerName);

// A caller who is there but reads nothing: the send gives up once the line
// has taken nothing for the stall limit, with the carrier watch on or off.
class StalledLine : public ::testing::TestWithParam<std::tuple<PeerKind, bool>> {};

TEST_P(StalledLine, GivesUpAfterTheStallLimit) {
  constexpr Millis kStallLimit{300};
  const auto [kind, watch] = GetParam();
  const std::string flood(kFloodBytes, 'x');
  Timed send;
  bool lost = true;
  {
    auto peer = makePeer(kind);
    LinuxLine line(kStallLimit);
    peer->open(line);
    line.setCarrierWatch(watch ? 1 : 0);
    send = timeSend(line, flood);
    lost = line.carrierLost();
  }
  EXPECT_GE(send.wall, kStallLimit);
  // A line that takes a little now and then restarts the stall limit.
  EXPECT_LT(send.wall, 2000ms);
  EXPECT_LT(send.cpu, kWaitCpuAllowance);
  EXPECT_FALSE(lost);
}

INSTANTIATE_TEST_SUITE_P(Peers, StalledLine,
                         ::testing::Combine(::testing::ValuesIn(kEveryPeer), ::testing::Bool()),
                         peerAndWatchName);

// The caller's keys have ended (end of file) but the far end still reads:
// with the watch on the door sends nothing more, with it off (the hang-up's
// modem commands) it still tries.
class KeysEnded : public ::testing::TestWithParam<std::tuple<PeerKind, bool>> {};

TEST_P(KeysEnded, CarrierWatchDecidesWhetherTextStillGoesOut) {
  const auto [kind, watch] = GetParam();
  bool halfClosed = false;
  bool lost = false;
  Timed send;
  std::string screen;
  {
    auto peer = makePeer(kind);
    LinuxLine line;
    peer->open(line);
    line.setCarrierWatch(watch ? 1 : 0);
    halfClosed = peer->endKeysOnly();
    lost = carrierLostWithin(line, kPatience);
    send = timeSend(line, "too late.");
    screen = peerReadUntil(peer->screen(), '.', kQuietPeriod);
  }
  ASSERT_TRUE(halfClosed);
  EXPECT_TRUE(lost);
  EXPECT_LT(send.wall, 100ms);
  EXPECT_EQ(screen, watch ? "" : "too late");
}

INSTANTIATE_TEST_SUITE_P(Peers, KeysEnded,
                         ::testing::Combine(::testing::ValuesIn(kHalfClosablePeers),
                                            ::testing::Bool()),
                         peerAndWatchName);

// A caller gone from a pipe or a socket must never end the door through
// SIGPIPE, even where nobody set the signal aside.
class BrokenPipeDeathTest : public ::testing::TestWithParam<PeerKind> {};

TEST_P(BrokenPipeDeathTest, SendsToAGoneCallerDoNotEndTheDoor) {
  const PeerKind kind = GetParam();
  EXPECT_EXIT(
      {
        ::signal(SIGPIPE, SIG_DFL);
        auto peer = makePeer(kind);
        LinuxLine line;
        peer->open(line);
        peer->hangUp();
        carrierLostWithin(line, kPatience);
        for (const std::int16_t watch : {0, 1, 0}) {
          line.setCarrierWatch(watch);
          for (int i = 0; i < 5; ++i) line.sendString("+++AT\r\n");
        }
        line.close();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Peers, BrokenPipeDeathTest, ::testing::ValuesIn(kPipeAndSocketPeers),
                         peerName);

// The local session, the choice of line and the kit's bookkeeping.

TEST(LocalSession, PortZeroTouchesNoDeviceAndAnswersZero) {
  PtyPair pty;
  const termios before = pty.settings();
  const ScopedEnvironment device(kPortDeviceVariable, pty.slaveName);
  LinuxLine line;
  openPort(line, {LineKind::kSerial}, 0, 3);
  line.setCarrierWatch(1);
  line.sendString("nobody is there.");
  line.setDtr(false);
  line.purgeReceive();

  EXPECT_FALSE(line.carrierLost());
  EXPECT_FALSE(line.byteWaiting());
  EXPECT_EQ(line.readByte(), 0);
  EXPECT_FALSE(line.hasModem());
  EXPECT_EQ(line.inputDescriptor(), -1);
  EXPECT_EQ(peerReadUntil(pty.master.get(), '.', kQuietPeriod), "");
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

struct ChoiceCase {
  const char* name;
  LineKind kind;
  enum class Handle {
    kNone,
    kTcpSocket,
    kUnixPair,
    kListening,   // as every door under WWIV's wwivd inherits one
    kDatagram,
    kUnconnected, // a stream socket that never had a peer
    kPipe,
    kClosed
  } handle;
  LineKind chosen;
};

constexpr ChoiceCase kChoiceCases[] = {
    {"SerialStaysSerial", LineKind::kSerial, ChoiceCase::Handle::kNone, LineKind::kSerial},
    {"StdioStaysStdio", LineKind::kStdio, ChoiceCase::Handle::kNone, LineKind::kStdio},
    {"AnOpenSocketIsUsed", LineKind::kSocket, ChoiceCase::Handle::kTcpSocket, LineKind::kSocket},
    {"MinusOneMeansStdio", LineKind::kSocket, ChoiceCase::Handle::kNone, LineKind::kStdio},
    {"APipeIsNoSocket", LineKind::kSocket, ChoiceCase::Handle::kPipe, LineKind::kStdio},
    {"AClosedHandleMeansStdio", LineKind::kSocket, ChoiceCase::Handle::kClosed, LineKind::kStdio},
    {"AListeningSocketIsNoCaller", LineKind::kSocket, ChoiceCase::Handle::kListening,
     LineKind::kStdio},
    {"ADatagramSocketIsNoCaller", LineKind::kSocket, ChoiceCase::Handle::kDatagram,
     LineKind::kStdio},
    {"AStreamSocketWithoutAPeerStays", LineKind::kSocket, ChoiceCase::Handle::kUnconnected,
     LineKind::kSocket},
    // DOOR32.SYS comm type 0: local unless the handle is a connected stream socket.
    {"IfConnectedTakesATcpCaller", LineKind::kSocketIfConnected, ChoiceCase::Handle::kTcpSocket,
     LineKind::kSocket},
    {"IfConnectedTakesAUnixStreamPair", LineKind::kSocketIfConnected,
     ChoiceCase::Handle::kUnixPair, LineKind::kSocket},
    {"IfConnectedRefusesAListeningSocket", LineKind::kSocketIfConnected,
     ChoiceCase::Handle::kListening, LineKind::kSerial},
    {"IfConnectedRefusesADatagramSocket", LineKind::kSocketIfConnected,
     ChoiceCase::Handle::kDatagram, LineKind::kSerial},
    {"IfConnectedRefusesASocketWithoutAPeer", LineKind::kSocketIfConnected,
     ChoiceCase::Handle::kUnconnected, LineKind::kSerial},
    {"IfConnectedRefusesAPipe", LineKind::kSocketIfConnected, ChoiceCase::Handle::kPipe,
     LineKind::kSerial},
    {"IfConnectedRefusesAClosedHandle", LineKind::kSocketIfConnected, ChoiceCase::Handle::kClosed,
     LineKind::kSerial},
    {"IfConnectedRefusesMinusOne", LineKind::kSocketIfConnected, ChoiceCase::Handle::kNone,
     LineKind::kSerial},
};

class LineChoices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LineChoices, ASocketHandleMustBeAnOpenSocket) {
  const ChoiceCase& want = GetParam();
  TcpPair tcp;
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  const Fd pipeRead(pipeEnds[0]);
  const Fd pipeWrite(pipeEnds[1]);
  int pairEnds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pairEnds), 0);
  const Fd pairDoor(pairEnds[0]);
  const Fd pairCaller(pairEnds[1]);
  const Fd listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listening.get(), reinterpret_cast<sockaddr*>(&loopback), sizeof loopback), 0);
  ASSERT_EQ(::listen(listening.get(), 1), 0);
  const Fd datagram(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  const Fd unconnected(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Taken last, so that no descriptor opened above takes its number again.
  int closed = ::dup(pipeEnds[0]);
  ::close(closed);
  int handle = -1;
  if (want.handle == ChoiceCase::Handle::kTcpSocket) handle = tcp.door.get();
  if (want.handle == ChoiceCase::Handle::kUnixPair) handle = pairDoor.get();
  if (want.handle == ChoiceCase::Handle::kListening) handle = listening.get();
  if (want.handle == ChoiceCase::Handle::kDatagram) handle = datagram.get();
  if (want.handle == ChoiceCase::Handle::kUnconnected) handle = unconnected.get();
  if (want.handle == ChoiceCase::Handle::kPipe) handle = pipeRead.get();
  if (want.handle == ChoiceCase::Handle::kClosed) handle = closed;

  LinuxLine line;
  const LineChoice chosen = line.chooseLine({want.kind, handle});
  EXPECT_EQ(chosen.kind, want.chosen);
  EXPECT_EQ(chosen.socketHandle, want.chosen == LineKind::kSocket ? handle : -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineChoices, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocalSession, OperationsGrowWithOpensAndSendsOnly) {
  LinuxLine line;
  const std::uint64_t start = line.operations();
  openPort(line, {LineKind::kSerial}, 0);
  line.sendString("one");
  line.sendString("");
  const std::uint64_t afterWork = line.operations();
  line.carrierLost();
  line.byteWaiting();
  line.readByte();
  EXPECT_EQ(afterWork, start + 3);
  EXPECT_EQ(line.operations(), afterWork);
}

// Serial lines, on the slave side of a pty named by PORTDEVICE.

class SerialLine : public ::testing::Test {
 protected:
  void open(std::int16_t port = 1, std::int16_t flowControl = 0, std::int32_t speed = 0,
            std::int16_t dataBits = 0, std::int16_t parity = 0, std::int16_t stopBits = 0) {
    const ScopedEnvironment device(kPortDeviceVariable, pty.slaveName);
    openPort(line, {LineKind::kSerial}, port, flowControl, speed, dataBits, parity, stopBits);
  }
  PtyPair pty;
  LinuxLine line;
};

TEST_F(SerialLine, EveryByteValuePassesUnchangedBothWays) {
  std::string everyByte;
  for (int value = 0; value < 256; ++value) everyByte += static_cast<char>(value);
  open();
  peerWrite(pty.master.get(), everyByte);
  EXPECT_EQ(lineReadCount(line, everyByte.size()), everyByte);
  line.sendString(everyByte);
  EXPECT_EQ(peerReadCount(pty.master.get(), everyByte.size()), everyByte);
}

struct FlowCase {
  std::int16_t mode;
  std::string_view doorReads;  // from the caller's "a" XOFF "b" XON "c"
  bool hardwareFlow;
};

constexpr FlowCase kFlowCases[] = {
    {0,
     "a\x13"
     "b\x11"
     "c",
     false},
    {1, "abc", false},
    {2,
     "a\x13"
     "b\x11"
     "c",
     true},
    {3, "abc", true},
};

class SerialFlowControl : public SerialLine, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(SerialFlowControl, XonXoffAreTheTtysAndCtsRtsIsSet) {
  const FlowCase& flow = GetParam();
  open(1, flow.mode);
  peerWrite(pty.master.get(),
            "a\x13"
            "b\x11"
            "c.");
  EXPECT_EQ(lineReadUntil(line, '.'), flow.doorReads);
  // After XOFF and XON the door's output flows again.
  line.sendString("more.");
  EXPECT_EQ(peerReadUntil(pty.master.get(), '.'), "more");
  EXPECT_EQ((pty.settings().c_cflag & CRTSCTS) != 0, flow.hardwareFlow);
}

INSTANTIATE_TEST_SUITE_P(Modes, SerialFlowControl, ::testing::ValuesIn(kFlowCases),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

struct LineSettingsCase {
  const char* name;
  SerialSettings given;
  speed_t expectedSpeed;
  tcflag_t expectedSize;
  bool expectedParity;
  bool expectedOddParity;
  bool expectedTwoStopBits;
};

// The BBS left the line at 2400 bits per second, 7 data bits, even parity
// and 2 stop bits.
constexpr LineSettingsCase kLineSettingsCases[] = {
    {"ZerosKeepWhatTheBbsSet", {0, 0, 0, 0, 0}, B2400, CS7, true, false, true},
    {"GivenValuesAreSet", {8, 'N', 1, 9600, 0}, B9600, CS8, false, false, false},
    {"OddParity", {0, 'O', 0, 0, 0}, B2400, CS7, true, true, true},
    {"FiveDataBits", {5, 0, 0, 0, 0}, B2400, CS5, true, false, true},
    {"DataBitsOutOfRangeKeep", {9, 0, 0, 0, 0}, B2400, CS7, true, false, true},
    {"ASpeedWithoutACodeKeepsTheLines", {0, 0, 0, 12345, 0}, B2400, CS7, true, false, true},
};

termios bbsLine() {
  termios tty{};
  tty.c_cflag = CS7 | PARENB | CSTOPB | CREAD;
  cfsetspeed(&tty, B2400);
  return tty;
}

class LineSettings : public ::testing::TestWithParam<LineSettingsCase> {};

TEST_P(LineSettings, ZeroKeepsAndAValueSets) {
  const LineSettingsCase& want = GetParam();
  termios tty = bbsLine();
  applyLineSettings(tty, want.given);
  EXPECT_EQ(cfgetospeed(&tty), want.expectedSpeed);
  EXPECT_EQ(tty.c_cflag & CSIZE, want.expectedSize);
  EXPECT_EQ((tty.c_cflag & PARENB) != 0, want.expectedParity);
  EXPECT_EQ((tty.c_cflag & PARODD) != 0, want.expectedOddParity);
  EXPECT_EQ((tty.c_cflag & CSTOPB) != 0, want.expectedTwoStopBits);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineSettings, ::testing::ValuesIn(kLineSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pty always works 8N1, so only the speed and the stop bits show there.
TEST_F(SerialLine, RawModeKeepsTheSpeedTheBbsSet) {
  termios bbs = pty.settings();
  cfsetspeed(&bbs, B2400);
  bbs.c_cflag |= CSTOPB;
  ASSERT_EQ(::tcsetattr(pty.probe.get(), TCSANOW, &bbs), 0);
  open();
  const termios now = pty.settings();
  EXPECT_EQ(cfgetospeed(&now), B2400);
  EXPECT_EQ(cfgetispeed(&now), B2400);
  EXPECT_NE(now.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(now.c_oflag & OPOST, 0u);
}

TEST_F(SerialLine, CloseRestoresTheTtysSettings) {
  termios bbs = pty.settings();
  cfsetspeed(&bbs, B19200);
  ASSERT_EQ(::tcsetattr(pty.probe.get(), TCSANOW, &bbs), 0);
  const termios before = pty.settings();
  open(1, 3);
  const bool changedWhileOpen = !sameSettings(pty.settings(), before);
  line.close();
  EXPECT_TRUE(changedWhileOpen);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
  EXPECT_EQ(line.inputDescriptor(), -1);
}

TEST_F(SerialLine, PurgeDiscardsWhatCameBefore) {
  open();
  peerWrite(pty.master.get(), "typed ahead");
  ASSERT_TRUE(waitReadable(line.inputDescriptor(), kPatience));
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(line.byteWaiting());
  line.purgeReceive();
  peerWrite(pty.master.get(), "fresh.");
  EXPECT_EQ(lineReadUntil(line, '.'), "fresh");
}

TEST_F(SerialLine, DroppingDtrOnAPtyLeavesTheLineWorking) {
  open();
  line.setDtr(false);
  line.sendString("still here.");
  EXPECT_EQ(peerReadUntil(pty.master.get(), '.'), "still here");
  EXPECT_FALSE(line.carrierLost());
}

struct PortCase {
  const char* name;
  std::int16_t port;
  // The path PORTDEVICE names: unset, the pty, or one in a scratch directory
  // that is missing, a directory or a plain file.
  enum class Device { kUnset, kThePty, kMissing, kDirectory, kPlainFile } device;
  std::int16_t raises;           // 0: the port opens
  std::string_view detailStart;  // what the failure's detail begins with
};

// Columns: name, port, device, error number raised (0: opens), the start of
// the detail (the device's path follows "cannot open ").
constexpr PortCase kPortCases[] = {
    {"AboveFourWithoutDeviceRaises68", 5, PortCase::Device::kUnset, 68,
     "no serial device for COM5 (name one with PORTDEVICE)"},
    {"NegativeWithoutDeviceRaises68", -1, PortCase::Device::kUnset, 68,
     "no serial device for COM-1"},
    {"AboveFourWithDeviceOpensIt", 5, PortCase::Device::kThePty, 0, ""},
    {"FourWithDeviceOpensIt", 4, PortCase::Device::kThePty, 0, ""},
    {"MissingDeviceRaises53NamingIt", 1, PortCase::Device::kMissing, 53, "cannot open "},
    {"DirectoryRaises75NamingIt", 2, PortCase::Device::kDirectory, 75, "cannot open "},
    {"PlainFileRaises68NamingIt", 1, PortCase::Device::kPlainFile, 68, "cannot open "},
};

class SerialPorts : public ::testing::TestWithParam<PortCase> {};

TEST_P(SerialPorts, PortAndDeviceDecideTheLine) {
  const PortCase& port = GetParam();
  PtyPair pty;
  char scratch[] = "/tmp/serial_ports-XXXXXX";
  ASSERT_NE(::mkdtemp(scratch), nullptr);
  const std::string missing = std::string(scratch) + "/no-such-modem";
  const std::string plainFile = std::string(scratch) + "/modem.txt";
  ::close(::open(plainFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  std::optional<std::string> device;
  if (port.device == PortCase::Device::kThePty) device = pty.slaveName;
  if (port.device == PortCase::Device::kMissing) device = missing;
  if (port.device == PortCase::Device::kDirectory) device = scratch;
  if (port.device == PortCase::Device::kPlainFile) device = plainFile;
  const ScopedEnvironment setting(kPortDeviceVariable, device);
  LinuxLine line;

  if (port.raises != 0) {
    try {
      openPort(line, {LineKind::kSerial}, port.port);
      ADD_FAILURE() << "open did not raise";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.errorNumber(), port.raises);
      const std::string detail(failure.detail());
      EXPECT_TRUE(detail.starts_with(port.detailStart)) << detail;
      if (device) {
        const std::string named = "cannot open " + *device + " (COM" + std::to_string(port.port) + "): ";
        EXPECT_TRUE(detail.starts_with(named)) << detail;
        EXPECT_GT(detail.size(), named.size()) << "no reason given";
      }
    }
    EXPECT_FALSE(line.carrierLost());
    EXPECT_EQ(line.inputDescriptor(), -1);
  } else {
    openPort(line, {LineKind::kSerial}, port.port);
    line.setCarrierWatch(1);
    line.sendString("hello.");
    EXPECT_FALSE(line.hasModem());
    EXPECT_FALSE(line.carrierLost());
    EXPECT_EQ(peerReadUntil(pty.master.get(), '.'), "hello");
  }
  ::unlink(plainFile.c_str());
  ::rmdir(scratch);
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialPorts, ::testing::ValuesIn(kPortCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stdio lines.

int statusFlags(int fd) { return ::fcntl(fd, F_GETFL); }

TEST(StdioLine, EndOfFileIsALostCarrierAfterTheLastKeys) {
  std::string keys;
  bool lost = false;
  {
    StdioPipesPeer peer;
    LinuxLine line;
    peer.open(line);
    peerWrite(peer.keys(), "bye");
    peer.endKeysOnly();
    keys = lineReadCount(line, 3);
    lost = carrierLostWithin(line, kPatience);
  }
  EXPECT_EQ(keys, "bye");
  EXPECT_TRUE(lost);
}

TEST(StdioLine, CloseLeavesTheDescriptorsAsFound) {
  int inputBefore = 0;
  int outputBefore = 0;
  int inputAfter = 0;
  int outputAfter = 0;
  {
    StdioPipesPeer peer;
    inputBefore = statusFlags(0);
    outputBefore = statusFlags(1);
    LinuxLine line;
    peer.open(line);
    line.close();
    inputAfter = statusFlags(0);
    outputAfter = statusFlags(1);
  }
  EXPECT_EQ(inputAfter, inputBefore);
  EXPECT_EQ(outputAfter, outputBefore);
  EXPECT_EQ(inputBefore & O_NONBLOCK, 0);
}

// The door's descriptors 0 and 1 share their open file descriptions with
// the BBS: a flag set there would still be set after the door was killed.
// The line reads, sends and gives up on a line that takes nothing without
// ever making them non-blocking.
enum class StdioKind { kPipes, kPty, kSocketPair };

class StdioDescriptors : public ::testing::TestWithParam<StdioKind> {};

TEST_P(StdioDescriptors, StayBlockingWhileTheLineWorks) {
  std::optional<StdioPipesPeer> pipes;
  std::optional<PtyPair> pty;
  Fd socketEnds[2];
  int keys = -1;
  int screen = -1;
  int input = -1;
  int output = -1;
  switch (GetParam()) {
    case StdioKind::kPipes:
      pipes.emplace();
      keys = pipes->keys();
      screen = pipes->screen();
      break;
    case StdioKind::kPty:
      pty.emplace();
      keys = screen = pty->master.get();
      input = output = pty->probe.get();
      break;
    case StdioKind::kSocketPair: {
      int ends[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
      socketEnds[0] = Fd(ends[0]);
      socketEnds[1] = Fd(ends[1]);
      keys = screen = ends[0];
      input = output = ends[1];
      break;
    }
  }
  std::optional<ScopedStdio> stdio;
  if (input >= 0) stdio.emplace(input, output);
  std::string read;
  std::string shown;
  Timed stalled;
  int inputFlags = -1;
  int outputFlags = -1;
  {
    LinuxLine line(300ms);
    openPort(line, {LineKind::kStdio}, 0);
    line.setCarrierWatch(1);
    peerWrite(keys, "keys.");
    read = lineReadUntil(line, '.');
    line.sendString("text.");
    shown = peerReadUntil(screen, '.');
    // Nobody reads: the send gives up after the stall limit instead of
    // blocking in write(2).
    stalled = timeSend(line, std::string(kFloodBytes, 'x'));
    inputFlags = statusFlags(0);
    outputFlags = statusFlags(1);
  }
  stdio.reset();
  pipes.reset();
  EXPECT_EQ(read, "keys");
  EXPECT_EQ(shown, "text");
  EXPECT_LT(stalled.wall, 2000ms);
  EXPECT_EQ(inputFlags & O_NONBLOCK, 0);
  EXPECT_EQ(outputFlags & O_NONBLOCK, 0);
}

std::string stdioKindName(const ::testing::TestParamInfo<StdioKind>& info) {
  switch (info.param) {
    case StdioKind::kPipes:
      return "Pipes";
    case StdioKind::kPty:
      return "Pty";
    case StdioKind::kSocketPair:
      return "SocketPair";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Kinds, StdioDescriptors,
                         ::testing::Values(StdioKind::kPipes, StdioKind::kPty,
                                           StdioKind::kSocketPair),
                         stdioKindName);

TEST(StdioLine, CloseGivesAPtyBackItsSettings) {
  PtyPair pty;
  const termios before = pty.settings();
  bool rawWhileOpen = false;
  {
    const ScopedStdio stdio(pty.probe.get(), pty.probe.get());
    LinuxLine line;
    openPort(line, {LineKind::kStdio}, 0);
    const termios open = pty.settings();
    rawWhileOpen = (open.c_lflag & (ICANON | ECHO)) == 0;
    line.close();
  }
  EXPECT_TRUE(rawWhileOpen);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST(StdioLineDeathTest, SighupIsALostCarrier) {
  EXPECT_EXIT(
      {
        signals::install();
        StdioPipesPeer peer;
        LinuxLine line;
        peer.open(line);
        const bool lostBefore = line.carrierLost();
        ::raise(SIGHUP);
        const bool lostAfter = line.carrierLost();
        std::_Exit(!lostBefore && lostAfter ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The BBS's SIGTERM ends a wait for a lock that another process holds: the
// wait gives up at once instead of after its patience.
TEST(SignalsDeathTest, SigtermEndsAWaitForALockHeldElsewhere) {
  EXPECT_EXIT(
      {
        char directory[] = "/tmp/quirdel-lock-XXXXXX";
        if (::mkdtemp(directory) == nullptr) std::_Exit(2);
        const std::string path = std::string(directory) + "/held.lck";
        const int held = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        int ready[2];
        if (held < 0 || ::pipe(ready) != 0) std::_Exit(2);
        const pid_t holder = ::fork();
        if (holder == 0) {
          struct flock whole {};
          whole.l_type = F_WRLCK;
          whole.l_whence = SEEK_SET;
          ::fcntl(held, F_SETLK, &whole);
          [[maybe_unused]] const ssize_t said = ::write(ready[1], "L", 1);
          ::pause();
          std::_Exit(0);
        }
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1) std::_Exit(2);
        const LinuxMachine machine({}, LinuxMachine::Options{.useTerminal = false});
        std::thread bbs([] {
          std::this_thread::sleep_for(300ms);
          ::kill(::getpid(), SIGTERM);
        });
        const auto start = SteadyClock::now();
        const bool locked = WholeFileLock::acquire(path, 20'000ms).has_value();
        const auto waited = SteadyClock::now() - start;
        bbs.join();
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        ::unlink(path.c_str());
        ::rmdir(directory);
        std::_Exit(!locked && waited >= 250ms && waited < 5000ms ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Socket lines: telnet on a loopback TCP connection.

constexpr char kIac = '\xff';
constexpr char kWill = '\xfb';
constexpr char kDo = '\xfd';

// Opens `line` on the door's end of `tcp` and returns the door's opening
// negotiation, as the caller reads it.
std::string openOnSocket(LinuxLine& line, TcpPair& tcp) {
  openPort(line, {LineKind::kSocket, tcp.door.get()}, 0);
  return peerReadCount(tcp.caller.get(), 15);
}

class SocketLine : public ::testing::Test {
 protected:
  std::string open() { return openOnSocket(line, tcp); }
  // Sends the caller's bytes whole, or one at a time with the door taking each before the next,
  // so that a telnet command split across reads is seen too.
  void callerSends(std::string_view bytes, bool oneByteAtATime) {
    if (!oneByteAtATime) {
      peerWrite(tcp.caller.get(), bytes);
      return;
    }
    for (const char byte : bytes) {
      peerWrite(tcp.caller.get(), std::string_view(&byte, 1));
      ASSERT_TRUE(waitReadable(line.inputDescriptor(), kPatience));
      line.byteWaiting();
    }
  }
  TcpPair tcp;
  LinuxLine line;
};

// Names a case of a table fed both whole and one byte at a time.
template <typename Info>
std::string splitCaseName(const Info& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) ? "OneByteAtATime" : "Whole");
}

TEST_F(SocketLine, OpensWithTheDoorsOptions) {
  const std::string opening = open();
  std::set<std::pair<char, int>> offers;
  for (std::size_t i = 0; i + 2 < opening.size(); i += 3) {
    EXPECT_EQ(opening[i], kIac);
    offers.insert({opening[i + 1], static_cast<unsigned char>(opening[i + 2])});
  }
  const std::set<std::pair<char, int>> expected = {
      {kWill, 1}, {kWill, 3}, {kDo, 3}, {kWill, 0}, {kDo, 0}};
  EXPECT_EQ(offers, expected);
  // In the order the door has always sent them, whatever sends them.
  EXPECT_EQ(opening, "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00"sv);
  EXPECT_FALSE(line.hasModem());
}

struct TelnetInputCase {
  const char* name;
  std::string_view fromCaller;
  std::string_view doorReads;
};

// IAC = 255, SB 250, SE 240, WILL 251, DO 253, NOP 241, AYT 246, GA 249;
// options NAWS 31, TTYPE 24.
constexpr TelnetInputCase kTelnetInputCases[] = {
    {"PlainText", "hello", "hello"},
    {"CrNulIsOneCr", "A\r\0"sv, "A\r"},
    {"CrLfIsOneCr", "B\r\n", "B\r"},
    {"BothEndingsInARow", "A\r\0B\r\n"sv, "A\rB\r"},
    {"LoneCrStays", "C\rD", "C\rD"},
    {"CrCrLfIsTwoCrs", "\r\r\n", "\r\r"},
    {"LfWithoutCrStays", "E\nF", "E\nF"},
    {"EscapedIacIsOne255", "\xff\xff", "\xff"},
    {"NegotiationIsNotAKey",
     "\xff\xfb\x1f"
     "x\xff\xfd\x18"
     "y",
     "xy"},
    {"WindowSizeIsNotAKey",
     "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"
     "z"sv,
     "z"},
    {"TerminalTypeIsNotAKey",
     "\xff\xfa\x18\x00"
     "ANSI\xff\xf0"sv,
     ""},
    {"CommandsAreNotKeys",
     "\xff\xf1"
     "k\xff\xf6\xff\xf9",
     "k"},
    {"KeysAroundCommands",
     "ab\xff\xfb\x1f"
     "cd\xff\xfa\x18\x00"
     "ANSI\xff\xf0"
     "e\xff\xff"
     "f"sv,
     "abcd"
     "e\xff"
     "f"},
};

class TelnetInput : public SocketLine,
                    public ::testing::WithParamInterface<std::tuple<TelnetInputCase, bool>> {};

TEST_P(TelnetInput, OnlyTheCallersKeysReachReadByte) {
  const auto& [input, oneByteAtATime] = GetParam();
  open();
  ASSERT_NO_FATAL_FAILURE(callerSends(input.fromCaller, oneByteAtATime));
  peerWrite(tcp.caller.get(), ".");
  EXPECT_EQ(lineReadUntil(line, '.'), input.doorReads);
}

INSTANTIATE_TEST_SUITE_P(Cases, TelnetInput,
                         ::testing::Combine(::testing::ValuesIn(kTelnetInputCases),
                                            ::testing::Bool()),
                         [](const auto& info) { return splitCaseName(info); });

// Reads that end inside a command, with the next one plain bytes: each case
// cut into three reads at every two places, the door taking each read
// before the next is sent.
TEST(SocketLineReads, CutAnywhereGiveTheSameKeys) {
  for (const TelnetInputCase& input : kTelnetInputCases) {
    const std::string_view bytes = input.fromCaller;
    for (std::size_t first = 1; first < bytes.size(); ++first) {
      for (std::size_t second = first + 1; second < bytes.size(); ++second) {
        SCOPED_TRACE(std::string(input.name) + " cut at " + std::to_string(first) + " and " +
                     std::to_string(second));
        TcpPair tcp;
        LinuxLine line;
        openOnSocket(line, tcp);
        for (const std::string_view read :
             {bytes.substr(0, first), bytes.substr(first, second - first), bytes.substr(second)}) {
          peerWrite(tcp.caller.get(), read);
          ASSERT_TRUE(waitReadable(line.inputDescriptor(), kPatience));
          line.byteWaiting();
        }
        peerWrite(tcp.caller.get(), ".");
        EXPECT_EQ(lineReadUntil(line, '.'), input.doorReads);
      }
    }
  }
}

struct NegotiationCase {
  const char* name;
  std::string_view fromCaller;
  std::string_view doorAnswers;
};

constexpr NegotiationCase kNegotiationCases[] = {
    {"DoTerminalTypeIsRefused", "\xff\xfd\x18", "\xff\xfc\x18"},
    {"DoAnUnknownOptionIsRefused", "\xff\xfd\xc8", "\xff\xfc\xc8"},
    {"WillWindowSizeIsRefused", "\xff\xfb\x1f", "\xff\xfe\x1f"},
    {"WillLinemodeIsRefused", "\xff\xfb\x22", "\xff\xfe\x22"},
    {"ClientEchoIsRefused", "\xff\xfb\x01", "\xff\xfe\x01"},
    {"AgreeingToTheDoorsEchoNeedsNoAnswer", "\xff\xfd\x01", ""},
    {"AgreeingToGoAheadSuppressionNeedsNoAnswer", "\xff\xfd\x03\xff\xfb\x03", ""},
    {"AgreeingToBinaryNeedsNoAnswer", "\xff\xfd\x00\xff\xfb\x00"sv, ""},
};

class TelnetNegotiation : public SocketLine,
                          public ::testing::WithParamInterface<std::tuple<NegotiationCase, bool>> {
};

TEST_P(TelnetNegotiation, TheDoorAnswersFromItsOptions) {
  const auto& [negotiation, oneByteAtATime] = GetParam();
  open();
  ASSERT_NO_FATAL_FAILURE(callerSends(negotiation.fromCaller, oneByteAtATime));
  peerWrite(tcp.caller.get(), ".");
  EXPECT_EQ(lineReadUntil(line, '.'), "");
  line.sendString(".");
  EXPECT_EQ(peerReadUntil(tcp.caller.get(), '.'), negotiation.doorAnswers);
}

INSTANTIATE_TEST_SUITE_P(Cases, TelnetNegotiation,
                         ::testing::Combine(::testing::ValuesIn(kNegotiationCases),
                                            ::testing::Bool()),
                         [](const auto& info) { return splitCaseName(info); });

TEST_F(SocketLine, A255FromTheDoorArrivesDoubled) {
  open();
  line.sendString(
      "a\xff"
      "b.");
  EXPECT_EQ(peerReadUntil(tcp.caller.get(), '.'),
            "a\xff\xff"
            "b");
}

// IAC SB COMPRESS2 IAC SE, then a zlib stream of 20000 "a": libtelnet
// inflates it though the door never offered compression (or, in a program
// linked whole, refuses to).
constexpr std::string_view kUnaskedCompression =
    "\xff\xfa\x56\xff\xf0"
    "\x78\x9c\xed\xc1\x31\x01\x00\x00\x00\xc2\xa0\xac\xeb\x5f\xc2\x1a\x1e\x40\x01\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xf0\x60\x62\xf9\x9b\xd4"sv;
// The same start, then plain words that are no zlib stream: libtelnet
// cannot inflate them, and says so.
constexpr std::string_view kCompressionThatIsNot =
    "\xff\xfa\x56\xff\xf0"
    "plain words\r"sv;

TEST(SocketLineInput, TheCallerCompressedUnaskedGivesNoKeys) {
  for (const std::string_view sent : {kUnaskedCompression, kCompressionThatIsNot}) {
    SCOPED_TRACE(sent.size());
    TcpPair tcp;
    LinuxLine line;
    openOnSocket(line, tcp);
    peerWrite(tcp.caller.get(), sent);
    ::shutdown(tcp.caller.get(), SHUT_WR);
    std::string read;
    const auto deadline = SteadyClock::now() + kPatience;
    while (SteadyClock::now() < deadline) {
      while (line.byteWaiting()) read += static_cast<char>(line.readByte());
      if (line.carrierLost() && !line.byteWaiting()) break;
      waitReadable(line.inputDescriptor(), 20ms);
    }
    EXPECT_EQ(read, "");
    EXPECT_TRUE(line.carrierLost());
  }
}

TEST_F(SocketLine, AResetConnectionIsALostCarrier) {
  open();
  line.setCarrierWatch(1);
  EXPECT_FALSE(line.carrierLost());
  tcp.reset();
  EXPECT_TRUE(carrierLostWithin(line, kPatience));
}

std::atomic<int> brokenPipeSignals{0};
void countBrokenPipe(int) { ++brokenPipeSignals; }

TEST_F(SocketLine, SendsToAGoneCallerRaiseNoSigpipe) {
  struct sigaction counting {};
  counting.sa_handler = countBrokenPipe;
  sigemptyset(&counting.sa_mask);
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &counting, &previous);
  brokenPipeSignals = 0;

  open();
  tcp.reset();
  carrierLostWithin(line, kPatience);
  line.setCarrierWatch(0);
  for (int i = 0; i < 5; ++i) line.sendString("+++ATH1\r\n");
  const int signalsSeen = brokenPipeSignals;
  ::sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(signalsSeen, 0);
}

TEST_F(SocketLine, CloseLeavesTheSocketToTheBbs) {
  open();
  line.close();
  peerWrite(tcp.door.get(), "back at the BBS.");
  EXPECT_EQ(peerReadUntil(tcp.caller.get(), '.'), "back at the BBS");
}

}  // namespace
}  // namespace sys
