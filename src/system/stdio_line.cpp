// How the door keeps from blocking on descriptors it may not make
// non-blocking, transport by transport:
// - a socket (inetd, tcpserver): each recv(2) and send(2) says MSG_DONTWAIT;
// - a tty (a pty from the BBS): output goes through an open file description
//   of the door's own, opened on the same tty with O_NONBLOCK. poll(2) would
//   not be enough there: POLLOUT on a tty promises room for one byte, and a
//   blocking write(2) of more waits for the rest. Where the tty cannot be
//   opened again (no /proc, another user's tty) the writes go as for a pipe,
//   and a write can then wait until the BBS reads a little or a signal comes;
// - a pipe or anything else: poll(2) with no timeout before each read(2) and
//   write(2), and at most PIPE_BUF bytes per write: once a pipe polls
//   writable a write of that size never blocks.
// Input that polls readable is read at once, so a read never waits either
// (a BBS that read the door's input at the same time could make it wait; no
// BBS does while its door runs).
#include "system/stdio_line.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "system/descriptor.h"
#include "system/serial_line.h"
#include "system/signals.h"

namespace sys {
namespace {

constexpr int kCallerInput = 0;
constexpr int kCallerOutput = 1;

bool isSocket(int fd) {
  struct stat status {};
  return fd >= 0 && ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// A descriptor that is not open gives -1, which the line reads as no caller.
int openOrNone(int fd) { return ::fcntl(fd, F_GETFD) < 0 ? -1 : fd; }

// A second open file description of the tty on `fd`, the door's own and so
// free to be non-blocking; none when it cannot be had or is not the same tty.
Descriptor ownNonBlockingTty(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Descriptor own(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!own.isOpen()) return own;
  struct stat shared {};
  struct stat opened {};
  if (::fstat(fd, &shared) != 0 || ::fstat(own.get(), &opened) != 0 || !::isatty(own.get()) ||
      shared.st_rdev != opened.st_rdev) {
    return Descriptor();
  }
  return own;
}

// The descriptor is ready for `events` now (or has hung up, which a read or
// write reports at once); otherwise errno says EAGAIN, as a non-blocking
// descriptor would.
bool readyNow(int fd, short events) {
  pollfd probe{fd, events, 0};
  if (::poll(&probe, 1, 0) > 0 && probe.revents != 0) return true;
  errno = EAGAIN;
  return false;
}

class StdioLine final : public StreamLine {
 public:
  explicit StdioLine(std::chrono::milliseconds sendStallLimit)
      : StreamLine(openOrNone(kCallerInput), openOrNone(kCallerOutput), sendStallLimit) {
    inputIsSocket_ = isSocket(inputFd());
    outputIsSocket_ = isSocket(outputFd());
    if (outputFd() >= 0 && !outputIsSocket_ && ::isatty(outputFd())) {
      ownOutput_ = ownNonBlockingTty(outputFd());
    }
    // A BBS that runs doors on a pty may leave it in cooked mode: keys would
    // then come only after Enter, echoed by the tty, and CR LF would go out
    // as CR CR LF.
    if (inputFd() >= 0 && ::isatty(inputFd()) && tty_.keep(inputFd())) {
      termios tty = tty_.saved();
      makeRaw(tty);
      tty_.change(tty);
    }
  }

 protected:
  long readSome(char* into, std::size_t size) override {
    if (inputIsSocket_) return ::recv(inputFd(), into, size, MSG_DONTWAIT);
    if (!readyNow(inputFd(), POLLIN)) return -1;
    return ::read(inputFd(), into, size);
  }

  // MSG_NOSIGNAL keeps a caller's reset from raising SIGPIPE on a socket.
  long writeSome(const char* bytes, std::size_t size) override {
    if (outputIsSocket_) return ::send(outputFd(), bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (ownOutput_.isOpen()) return ::write(ownOutput_.get(), bytes, size);
    if (!readyNow(outputFd(), POLLOUT)) return -1;
    return ::write(outputFd(), bytes, size < PIPE_BUF ? size : PIPE_BUF);
  }

 private:
  bool inputIsSocket_ = false;
  bool outputIsSocket_ = false;
  Descriptor ownOutput_;
  signals::KeptTerminal tty_;
};

}  // namespace

std::unique_ptr<StreamLine> openStdioLine(std::chrono::milliseconds sendStallLimit) {
  return std::make_unique<StdioLine>(sendStallLimit);
}

}  // namespace sys
