#include "probe_lines.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "probe_clock.h"

namespace probe {
namespace {

[[noreturn]] void failSetup(const char* what) {
  std::fprintf(stderr, "error=%s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

// A caller on COM1, its port the pty that PORTDEVICE names.
constexpr std::string_view kSerialDoorSys =
    "COM1:\r\n38400\r\n\r\n1\r\n\r\n\r\n\r\n\r\n\r\nSERIAL SAM\r\n"
    "\r\n\r\n\r\n\r\n\r\n\r\n\r\n3600\r\n\r\nGR\r\n";

// A connected pair over loopback TCP: the probe's end and the door's.
void loopbackPair(int& callerEnd, int& doorEnd) {
  std::uint16_t port = 0;
  const int listener = loopbackListener(port);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  callerEnd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (callerEnd < 0 ||
      ::connect(callerEnd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    failSetup("connect");
  }
  doorEnd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (doorEnd < 0) failSetup("accept");
  ::close(listener);
  // A caller's key must leave at once, not wait behind Nagle's algorithm.
  const int noDelay = 1;
  ::setsockopt(callerEnd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
}

int doorCpu = -1;

}  // namespace

void startDoorsOnCpu(int cpu) { doorCpu = cpu; }

pid_t forkDoor(const std::vector<std::string>& door, int in, int out, int inherited) {
  const pid_t child = ::fork();
  if (child < 0) failSetup("fork");
  if (child != 0) return child;
  if (doorCpu >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(doorCpu, &one);
    ::sched_setaffinity(0, sizeof one, &one);
  }
  if (in >= 0) ::dup2(in, STDIN_FILENO);
  if (out >= 0) ::dup2(out, STDOUT_FILENO);
  if (inherited >= 0) ::fcntl(inherited, F_SETFD, 0);
  std::vector<char*> args;
  for (const std::string& arg : door) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  std::_Exit(127);
}

int loopbackListener(std::uint16_t& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    failSetup("listen");
  }
  port = ntohs(address.sin_port);
  return listener;
}

bool makeRaw(int fd) {
  termios raw{};
  if (::tcgetattr(fd, &raw) != 0) return false;
  ::cfmakeraw(&raw);
  return ::tcsetattr(fd, TCSANOW, &raw) == 0;
}

bool lineKindNamed(std::string_view name, LineKind& kind) {
  struct Named {
    std::string_view name;
    LineKind kind;
  };
  static constexpr Named kNames[] = {{"stdio", LineKind::kStdio},
                                     {"stdio-tcp", LineKind::kStdioTcp},
                                     {"socket", LineKind::kSocket},
                                     {"pty", LineKind::kPty}};
  for (const Named& named : kNames) {
    if (named.name == name) {
      kind = named.kind;
      return true;
    }
  }
  return false;
}

DoorOnLine::DoorOnLine(LineKind kind, std::vector<std::string> door, LineSetup setup)
    : kind_(kind) {
  switch (kind) {
    case LineKind::kStdio: {
      int toDoor[2];
      int fromDoor[2];
      if (::pipe2(toDoor, O_CLOEXEC) != 0 || ::pipe2(fromDoor, O_CLOEXEC) != 0) failSetup("pipe");
      if (setup.stuck) {
        const int size = ::fcntl(fromDoor[1], F_SETPIPE_SZ, 4096);
        if (size <= 0) failSetup("pipe size");
        const std::string filler(static_cast<std::size_t>(size), ' ');
        if (::write(fromDoor[1], filler.data(), filler.size()) != size) failSetup("fill");
      }
      door.emplace_back("STDIO");
      startedAt_ = monotonicNanos();
      pid_ = forkDoor(door, toDoor[0], fromDoor[1], -1);
      if (setup.holdDoorEnds) {
        doorInput_ = toDoor[0];
        doorOutput_ = fromDoor[1];
      } else {
        ::close(toDoor[0]);
        ::close(fromDoor[1]);
      }
      toDoor_ = toDoor[1];
      fromDoor_ = fromDoor[0];
      break;
    }
    case LineKind::kStdioTcp: {
      int doorEnd = -1;
      loopbackPair(toDoor_, doorEnd);
      fromDoor_ = toDoor_;
      door.emplace_back("STDIO");
      startedAt_ = monotonicNanos();
      pid_ = forkDoor(door, doorEnd, doorEnd, -1);
      ::close(doorEnd);
      break;
    }
    case LineKind::kSocket: {
      int doorEnd = -1;
      loopbackPair(toDoor_, doorEnd);
      fromDoor_ = toDoor_;
      door.push_back("SOCKET:" + std::to_string(doorEnd));
      startedAt_ = monotonicNanos();
      pid_ = forkDoor(door, -1, -1, doorEnd);
      ::close(doorEnd);
      break;
    }
    case LineKind::kPty: {
      const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) failSetup("pty");
      // With no slave open the master reads as hung up before the door has
      // opened its own, so one is held here until the call ends.
      ptySlave_ = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (ptySlave_ < 0) failSetup("pty slave");
      makeRaw(ptySlave_);
      ::setenv("PORTDEVICE", ::ptsname(master), 1);
      std::ofstream("DOOR.SYS", std::ios::binary) << kSerialDoorSys;
      startedAt_ = monotonicNanos();
      pid_ = forkDoor(door, -1, -1, -1);
      toDoor_ = fromDoor_ = master;
      break;
    }
  }
}

DoorOnLine::~DoorOnLine() {
  if (doorInput_ >= 0) ::close(doorInput_);
  if (doorOutput_ >= 0) ::close(doorOutput_);
  if (ptySlave_ >= 0) ::close(ptySlave_);
  if (toDoor_ >= 0) ::close(toDoor_);
  if (fromDoor_ >= 0 && fromDoor_ != toDoor_) ::close(fromDoor_);
}

bool DoorOnLine::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(toDoor_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool DoorOnLine::receive(int millis) {
  if (fromDoor_ < 0) return false;
  pollfd wait{fromDoor_, POLLIN, 0};
  const int ready = ::poll(&wait, 1, millis);
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buffer[16384];
  const ssize_t got = ::read(fromDoor_, buffer, sizeof buffer);
  lastReadAt_ = monotonicNanos();
  if (got <= 0) return got < 0 && errno == EINTR;
  bytes_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool DoorOnLine::waitFor(std::string_view text, int millis) {
  const std::int64_t deadline = monotonicNanos() + std::int64_t{millis} * 1'000'000;
  for (;;) {
    const std::size_t found = bytes_.find(text, mark_);
    if (found != std::string::npos) {
      mark_ = found + text.size();
      return true;
    }
    const std::int64_t left = (deadline - monotonicNanos()) / 1'000'000;
    if (left <= 0 || !receive(static_cast<int>(left))) return false;
  }
}

bool DoorOnLine::waitForShown(std::string_view text, int millis) {
  const std::int64_t deadline = monotonicNanos() + std::int64_t{millis} * 1'000'000;
  for (;;) {
    for (const std::string& line : shownLines(std::string_view(bytes_).substr(mark_))) {
      if (line.find(text) != std::string::npos) {
        mark_ = bytes_.size();
        return true;
      }
    }
    const std::int64_t left = (deadline - monotonicNanos()) / 1'000'000;
    if (left <= 0 || !receive(static_cast<int>(left))) return false;
  }
}

std::optional<std::int64_t> DoorOnLine::awaitArrival(std::string_view text, int millis) {
  const std::int64_t deadline = monotonicNanos() + std::int64_t{millis} * 1'000'000;
  // Where each read since the call ended in bytes_, and when it returned.
  std::vector<std::pair<std::size_t, std::int64_t>> reads;
  for (;;) {
    const std::size_t found = bytes_.find(text, mark_);
    if (found != std::string::npos) {
      mark_ = found + text.size();
      for (const auto& [end, at] : reads) {
        if (end > found) return at;
      }
      return lastReadAt_;
    }
    const std::int64_t left = (deadline - monotonicNanos()) / 1'000'000;
    if (left <= 0) return std::nullopt;
    const std::size_t before = bytes_.size();
    if (!receive(static_cast<int>(left))) return std::nullopt;
    if (bytes_.size() != before) reads.emplace_back(bytes_.size(), lastReadAt_);
  }
}

DoorOnLine::Flooded DoorOnLine::flood(std::string_view pattern, std::int64_t untilNanos,
                                      const std::function<bool()>& goOn) {
  constexpr std::int64_t kAskEveryNanos = 100'000'000;
  constexpr std::size_t kChunkBytes = 65536;
  Flooded flooded;
  if (toDoor_ < 0 || pattern.empty()) {
    flooded.closed = toDoor_ < 0;
    return flooded;
  }
  // The pattern repeated, one spare copy at the end, so that each write can
  // start where the one before left off in the pattern.
  std::string chunk;
  while (chunk.size() < kChunkBytes + pattern.size()) chunk.append(pattern);
  const std::size_t window = chunk.size() - pattern.size();
  // Only the probe's own ends are made non-blocking: a pipe's two ends, a
  // socket's two ends and a pty's master and slave are open file descriptions
  // of their own, so the door's side keeps its flags.
  const int toFlags = ::fcntl(toDoor_, F_GETFL);
  const int fromFlags = ::fcntl(fromDoor_, F_GETFL);
  ::fcntl(toDoor_, F_SETFL, toFlags | O_NONBLOCK);
  if (fromDoor_ != toDoor_) ::fcntl(fromDoor_, F_SETFL, fromFlags | O_NONBLOCK);
  std::string discard(kChunkBytes, '\0');
  std::int64_t askAt = monotonicNanos() + kAskEveryNanos;
  while (!flooded.closed) {
    std::int64_t now = monotonicNanos();
    if (now >= untilNanos) break;
    if (now >= askAt) {
      if (!goOn()) break;
      askAt = now + kAskEveryNanos;
    }
    pollfd waits[2] = {{toDoor_, POLLOUT, 0}, {fromDoor_, POLLIN, 0}};
    nfds_t count = 2;
    if (fromDoor_ == toDoor_) {
      waits[0].events = POLLIN | POLLOUT;
      count = 1;
    }
    const std::int64_t wakeAt = std::min(untilNanos, askAt);
    const int ready = ::poll(waits, count, static_cast<int>((wakeAt - now) / 1'000'000) + 1);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const short fromEvents = waits[count - 1].revents;
    if ((fromEvents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      for (;;) {
        const ssize_t got = ::read(fromDoor_, discard.data(), discard.size());
        if (got > 0) {
          flooded.receivedBytes += got;
          continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) flooded.closed = true;
        break;
      }
    }
    if (!flooded.closed && (waits[0].revents & POLLOUT) != 0) {
      const std::size_t phase = static_cast<std::size_t>(flooded.sentBytes) % pattern.size();
      const ssize_t put = ::write(toDoor_, chunk.data() + phase, window);
      if (put > 0) {
        flooded.sentBytes += put;
      } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
        flooded.closed = true;
      }
    } else if (fromDoor_ != toDoor_ && (waits[0].revents & POLLERR) != 0) {
      flooded.closed = true;  // the door's end of the input pipe is closed
    }
  }
  ::fcntl(toDoor_, F_SETFL, toFlags);
  if (fromDoor_ != toDoor_) ::fcntl(fromDoor_, F_SETFL, fromFlags);
  return flooded;
}

void DoorOnLine::closeCallerSide() {
  if (ptySlave_ >= 0) ::close(ptySlave_);
  ptySlave_ = -1;
  ::close(toDoor_);
  if (fromDoor_ != toDoor_) ::close(fromDoor_);
  toDoor_ = fromDoor_ = -1;
}

void DoorOnLine::shutDownSending() { ::shutdown(toDoor_, SHUT_WR); }

void DoorOnLine::hangUp() { sendSignal(SIGHUP); }

void DoorOnLine::sendSignal(int number) { ::kill(pid_, number); }

std::string DoorOnLine::doorEndsBlocking() const {
  if (doorInput_ < 0) return "";
  const int flags = ::fcntl(doorInput_, F_GETFL) | ::fcntl(doorOutput_, F_GETFL);
  return (flags & O_NONBLOCK) == 0 ? "blocking" : "nonblocking";
}

std::vector<std::string> shownLines(std::string_view bytes) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
    } else if (byte == 0xff && i + 1 < bytes.size()) {
      // IAC: the door's telnet negotiation, a command and an option byte.
      i += static_cast<unsigned char>(bytes[i + 1]) >= 251 ? 2 : 1;
    } else if (byte == '\n') {
      lines.emplace_back();
    } else if (byte != '\r') {
      lines.back().push_back(static_cast<char>(byte));
    }
  }
  return lines;
}

}  // namespace probe
