#include "system/linux_line.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "system/serial_line.h"
#include "system/signals.h"
#include "system/socket_line.h"
#include "system/stdio_line.h"

namespace sys {
namespace {

using SteadyClock = std::chrono::steady_clock;

// One pump reads at most this many times, so that a caller who streams
// telnet commands (which give no keys and so never fill the buffer) cannot
// keep the door in the receive path.
constexpr int kReadsPerPump = 16;
// A purge throws away at most this many buffers full: typed-ahead keys go,
// and a caller who streams without pause cannot hold the door in the purge.
constexpr int kPurgeBuffers = 16;

// How long a read that took all the line held stands for a look at the
// line's hang-up flags, and for the reads for a key that would follow it.
constexpr auto kEmptyReadStandsFor = std::chrono::milliseconds(1);

constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;

int millisUntil(SteadyClock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// A caller gone from a pipe or socket must show as a lost carrier, not end
// the door, even where the program's signal handlers were never installed.
void ignoreBrokenPipe() {
  struct sigaction current {};
  if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    ::signal(SIGPIPE, SIG_IGN);
  }
}

// What an inherited handle can be to the door. A BBS's listening socket
// (every door under WWIV's wwivd inherits one) and a datagram socket are
// sockets that can never carry a caller.
enum class Handle { kNoSocket, kNeverACaller, kUnconnected, kConnected };

Handle handleKind(int fd) {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return Handle::kNoSocket;
  int type = 0;
  socklen_t typeSize = sizeof type;
  int listening = 0;
  socklen_t listeningSize = sizeof listening;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_STREAM ||
      ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &listeningSize) != 0 ||
      listening != 0) {
    return Handle::kNeverACaller;
  }
  sockaddr_storage peer{};
  socklen_t peerSize = sizeof peer;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0
             ? Handle::kConnected
             : Handle::kUnconnected;
}

}  // namespace

StreamLine::StreamLine(int inputFd, int outputFd, std::chrono::milliseconds sendStallLimit)
    : inputFd_(inputFd), outputFd_(outputFd), sendStallLimit_(sendStallLimit) {}

long StreamLine::readSome(char* into, std::size_t size) { return ::read(inputFd_, into, size); }

long StreamLine::writeSome(const char* bytes, std::size_t size) {
  return ::write(outputFd_, bytes, size);
}

void StreamLine::deliver(const char* bytes, std::size_t size) {
  const std::size_t held = received_.size();
  const std::size_t room = held < kReceiveBufferBytes ? kReceiveBufferBytes - held : 0;
  received_.append(bytes, size < room ? size : room);
}

short StreamLine::inputEvents() const {
  return bytesHeld() < kReceiveBufferBytes ? POLLIN : POLLRDHUP;
}

void StreamLine::pump() {
  // Bytes already taken go first, so that the room is all at the end.
  if (nextByte_ > 0) {
    received_.erase(0, nextByte_);
    nextByte_ = 0;
  }
  if (inputFd_ < 0 || inputEnded_) return;
  char chunk[kReceiveBufferBytes];
  for (int pass = 0; pass < kReadsPerPump; ++pass) {
    const std::size_t room = kReceiveBufferBytes - received_.size();
    if (room == 0) return;
    const long count = readSome(chunk, room);
    if (count > 0) {
      received(chunk, static_cast<std::size_t>(count));
      // Less than there was room for is all the descriptor held: another
      // read would only come back empty, as one right after the echo would.
      const bool drained = static_cast<std::size_t>(count) < room;
      emptyUntilLooked_ = drained;
      if (drained) {
        foundEmptyAt_ = SteadyClock::now();
        return;
      }
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      foundEmptyAt_ = SteadyClock::now();
      emptyUntilLooked_ = true;
      return;
    }
    // End of file, EIO from a tty whose other side hung up, a reset connection.
    inputEnded_ = true;
    hungUp_ = true;
    return;
  }
}

bool StreamLine::goneBeforeLooking() const {
  return inputFd_ < 0 || outputFd_ < 0 || hungUp_ || signals::hangUpReceived();
}

bool StreamLine::gone() {
  if (goneBeforeLooking()) return true;
  // On one descriptor both ways, a read that has just taken all there was
  // stands for a look at it: a hang-up, a closed or reset connection makes
  // the next read return 0 or fail, and the next send fail, and a caller who
  // hung up right behind the key is found so instead. A check right after it
  // (the echo's carrier checks, the send that follows them) needs no poll of
  // its own.
  if (inputFd_ == outputFd_ && foundEmptyJustNow()) return modemCarrierDown();
  pollfd probes[2] = {{inputFd_, POLLRDHUP, 0}, {outputFd_, 0, 0}};
  const nfds_t count = inputFd_ == outputFd_ ? 1 : 2;
  if (::poll(probes, count, 0) > 0) {
    for (nfds_t i = 0; i < count; ++i) {
      if ((probes[i].revents & kHangUpEvents) != 0) hungUp_ = true;
    }
  }
  return hungUp_ || modemCarrierDown();
}

// The door asks after every line it shows. A read that has just found the
// line empty (the look for a key that came before) would find the same, and
// so would pump() after one poll of both descriptors that finds nothing to
// read and no hang-up flag: then only the checks that need no descriptor are
// left. Anything else takes the full path.
bool StreamLine::carrierLost() {
  if (inputFd_ == outputFd_ && foundEmptyJustNow()) return goneBeforeLooking() || modemCarrierDown();
  if (inputFd_ >= 0 && outputFd_ >= 0 && !hungUp_ && !inputEnded_ &&
      bytesHeld() < kReceiveBufferBytes) {
    pollfd probes[2] = {{inputFd_, POLLIN | POLLRDHUP, 0}, {outputFd_, 0, 0}};
    const nfds_t count = inputFd_ == outputFd_ ? 1 : 2;
    if (::poll(probes, count, 0) == 0) {
      // Nothing to read and no hang-up: what an empty read would have shown,
      // so the send that follows needs no look of its own.
      foundEmptyAt_ = SteadyClock::now();
      return signals::hangUpReceived() || modemCarrierDown();
    }
  }
  pump();
  return gone();
}

bool StreamLine::foundEmptyJustNow() const {
  return SteadyClock::now() - foundEmptyAt_ < kEmptyReadStandsFor;
}

bool StreamLine::byteWaiting() {
  if (nextByte_ < received_.size()) return true;
  // A read took all the line held a moment ago, and the door has not waited
  // since (the look for a key right after the echo of one): a read now would
  // find the same, a byte that came meanwhile wakes the next wait at once,
  // and a door that keeps busy without waiting reads again a moment later.
  if (emptyUntilLooked_ && foundEmptyJustNow()) return false;
  pump();
  return nextByte_ < received_.size();
}

std::uint8_t StreamLine::readByte() {
  if (!byteWaiting()) return 0;
  const auto byte = static_cast<std::uint8_t>(received_[nextByte_++]);
  if (nextByte_ == received_.size()) {
    received_.clear();
    nextByte_ = 0;
  }
  return byte;
}

// Each buffer full goes through received(), so that telnet's state stays in
// step with the stream while its keys are thrown away.
void StreamLine::purgeReceive() {
  emptyUntilLooked_ = false;
  for (int pass = 0; pass < kPurgeBuffers; ++pass) {
    received_.clear();
    nextByte_ = 0;
    pump();
    if (received_.size() < kReceiveBufferBytes) break;
  }
  received_.clear();
  nextByte_ = 0;
}

// With the watch on, a caller who has gone gets nothing and a full line is
// waited for only while the carrier holds. With it off (the hang-up's modem
// commands) every byte is tried and a dead descriptor simply drops them.
// Either way the wait ends once the line has taken nothing for the stall
// limit, and at once when the BBS asks the door to end (SIGTERM): what the
// line cannot take then is dropped, so that the door reaches its end.
void StreamLine::writeRaw(std::string_view bytes) {
  // The stall limit runs from the first send the line would not take, and
  // again after each that it took.
  bool stalling = false;
  SteadyClock::time_point stallDeadline{};
  while (!bytes.empty()) {
    if (carrierWatch_ ? gone() : outputFd_ < 0) return;
    const long count = writeSome(bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      stalling = false;
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      hungUp_ = true;
      return;
    }
    if (!stalling) {
      stalling = true;
      stallDeadline = SteadyClock::now() + sendStallLimit_;
    }
    const int stallLeft = millisUntil(stallDeadline);
    if (stallLeft == 0 || signals::terminateReceived()) return;
    int timeout = stallLeft;
    if (carrierWatch_) {
      const auto recheck = static_cast<int>(carrierRecheck().count());
      if (recheck < timeout) timeout = recheck;
    }
    // With the watch on, the caller's end of the input waking the poll ends
    // the wait; with it off only the output descriptor matters.
    // A signal's wake-up ends the wait too: SIGHUP and SIGTERM are looked
    // at above, whenever they came.
    pollfd waits[3] = {
        {outputFd_, static_cast<short>(POLLOUT | (carrierWatch_ ? POLLRDHUP : 0)), 0},
        {signals::wakeDescriptor(), POLLIN, 0},
        {inputFd_, POLLRDHUP, 0}};
    const nfds_t waitCount = carrierWatch_ && inputFd_ != outputFd_ ? 3 : 2;
    // An output descriptor that reports a hang-up would wake every poll at
    // once: the line is dead, and waiting on it would be a spin.
    const int ready = ::poll(waits, waitCount, timeout);
    if (ready > 0 && (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      hungUp_ = true;
      return;
    }
    if (ready > 0 && waits[1].revents != 0) signals::drain();
  }
}

LinuxLine::LinuxLine(std::chrono::milliseconds sendStallLimit) : sendStallLimit_(sendStallLimit) {}

LinuxLine::~LinuxLine() = default;

LineChoice LinuxLine::chooseLine(const LineChoice& choice) {
  choice_ = choice;
  const Handle handle = handleKind(choice_.socketHandle);
  // A stream socket without a peer stays a socket choice's line: a caller
  // who hung up before the door started is a lost carrier at once, not a
  // switch to standard I/O.
  if (choice_.kind == LineKind::kSocket &&
      (handle == Handle::kNoSocket || handle == Handle::kNeverACaller)) {
    choice_ = {LineKind::kStdio, -1};
  } else if (choice_.kind == LineKind::kSocketIfConnected) {
    choice_ = handle == Handle::kConnected ? LineChoice{LineKind::kSocket, choice_.socketHandle}
                                           : LineChoice{LineKind::kSerial, -1};
  }
  return choice_;
}

void LinuxLine::open(std::int16_t port, std::int16_t&, std::int16_t dataBits, std::int16_t parity,
                     std::int16_t stopBits, std::int32_t speed, std::int16_t flowControl,
                     std::int16_t) {
  ++operations_;
  ++opens_;
  forgetEchoes();
  line_.reset();
  switch (choice_.kind) {
    case LineKind::kSerial:
    case LineKind::kSocketIfConnected:  // never kept: chooseLine resolves it
      if (port == 0) return;
      line_ = openSerialLine(port, SerialSettings{dataBits, parity, stopBits, speed, flowControl},
                             sendStallLimit_);
      break;
    case LineKind::kStdio:
      ignoreBrokenPipe();
      line_ = openStdioLine(sendStallLimit_);
      break;
    case LineKind::kSocket:
      ignoreBrokenPipe();
      line_ = openSocketLine(choice_.socketHandle, sendStallLimit_);
      break;
  }
  line_->setCarrierWatch(carrierWatch_);
}

void LinuxLine::setCarrierWatch(std::int16_t mode) {
  carrierWatch_ = mode != 0;
  if (line_) line_->setCarrierWatch(carrierWatch_);
}

bool LinuxLine::carrierLost() { return line_ && line_->carrierLost(); }

bool LinuxLine::byteWaiting() { return line_ && line_->byteWaiting(); }

std::uint8_t LinuxLine::readByte() {
  // A plan is for the next key alone; a byte read after an echo that went
  // ahead is the key it went for, the first one in the buffer.
  echoPlanned_ = false;
  if (echoSentAhead_ == EchoSentAhead::kKeyUnread) echoSentAhead_ = EchoSentAhead::kKeyRead;
  return line_ ? line_->readByte() : 0;
}

void LinuxLine::echoAhead(const EchoAhead& echo) {
  echoPlan_ = echo;
  echoPlanned_ = echo.printable || echo.backspace;
}

void LinuxLine::sendEchoAhead() {
  if (!echoPlanned_ || !line_ || echoSentAhead_ != EchoSentAhead::kNone || line_->bytesBuffered()) {
    return;
  }
  line_->pump();
  if (line_->bytesHeld() != 1) return;
  std::optional<std::string> echo = echoPlan_.echoOf(line_->nextHeldByte());
  if (!echo) return;
  echoPlanned_ = false;
  sentAhead_ = std::move(*echo);
  echoSentAhead_ = EchoSentAhead::kKeyUnread;
  sendString(sentAhead_);
}

bool LinuxLine::tookEchoSentAhead(std::string_view bytes) {
  if (echoSentAhead_ != EchoSentAhead::kKeyRead) return false;
  echoSentAhead_ = EchoSentAhead::kNone;
  return bytes == sentAhead_;
}

void LinuxLine::echoNoLongerToCome() {
  if (echoSentAhead_ == EchoSentAhead::kKeyRead) echoSentAhead_ = EchoSentAhead::kNone;
}

void LinuxLine::forgetEchoes() {
  echoPlanned_ = false;
  echoSentAhead_ = EchoSentAhead::kNone;
}

void LinuxLine::sendString(std::string_view bytes) {
  ++operations_;
  if (line_) line_->sendString(bytes);
}

void LinuxLine::purgeReceive() {
  forgetEchoes();
  if (line_) line_->purgeReceive();
}

void LinuxLine::setDtr(bool on) {
  if (line_) line_->setDtr(on);
}

void LinuxLine::close() {
  forgetEchoes();
  line_.reset();
}

int LinuxLine::inputDescriptor() const { return line_ ? line_->inputDescriptor() : -1; }

bool LinuxLine::hasModem() const { return line_ && line_->hasModem(); }

short LinuxLine::inputEvents() const { return line_ ? line_->inputEvents() : POLLIN; }

std::size_t LinuxLine::bytesHeld() const { return line_ ? line_->bytesHeld() : 0; }

}  // namespace sys
