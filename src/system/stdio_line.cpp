#include "system/stdio_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "system/serial_line.h"

namespace sys {
namespace {

constexpr int kCallerInput = 0;
constexpr int kCallerOutput = 1;

int flagsOf(int fd) { return ::fcntl(fd, F_GETFL); }

bool isSocket(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// A descriptor that is not open gives -1, which the line reads as no caller.
int openOrNone(int fd) { return flagsOf(fd) < 0 ? -1 : fd; }

class StdioLine final : public StreamLine {
 public:
  explicit StdioLine(std::chrono::milliseconds sendStallLimit)
      : StreamLine(openOrNone(kCallerInput), openOrNone(kCallerOutput), sendStallLimit) {
    // The flags belong to open file descriptions the BBS shares with the
    // door, so they are saved before either is changed and put back on close.
    if (inputFd() >= 0) inputFlags_ = flagsOf(inputFd());
    if (outputFd() >= 0) outputFlags_ = flagsOf(outputFd());
    if (inputFd() >= 0) ::fcntl(inputFd(), F_SETFL, inputFlags_ | O_NONBLOCK);
    if (outputFd() >= 0) ::fcntl(outputFd(), F_SETFL, outputFlags_ | O_NONBLOCK);
    outputIsSocket_ = outputFd() >= 0 && isSocket(outputFd());
    // A BBS that runs doors on a pty may leave it in cooked mode: keys would
    // then come only after Enter, echoed by the tty, and CR LF would go out
    // as CR CR LF.
    if (inputFd() >= 0 && ::isatty(inputFd()) && ::tcgetattr(inputFd(), &savedTty_) == 0) {
      restoreTty_ = true;
      termios tty = savedTty_;
      makeRaw(tty);
      ::tcsetattr(inputFd(), TCSANOW, &tty);
    }
  }

  ~StdioLine() override {
    if (restoreTty_) ::tcsetattr(inputFd(), TCSANOW, &savedTty_);
    if (outputFd() >= 0) ::fcntl(outputFd(), F_SETFL, outputFlags_);
    if (inputFd() >= 0) ::fcntl(inputFd(), F_SETFL, inputFlags_);
  }

 protected:
  // inetd and tcpserver hand the door a socket as its output; MSG_NOSIGNAL
  // keeps a caller's reset from raising SIGPIPE there.
  long writeSome(const char* bytes, std::size_t size) override {
    if (outputIsSocket_) return ::send(outputFd(), bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    return StreamLine::writeSome(bytes, size);
  }

 private:
  int inputFlags_ = 0;
  int outputFlags_ = 0;
  bool outputIsSocket_ = false;
  bool restoreTty_ = false;
  termios savedTty_{};
};

}  // namespace

std::unique_ptr<StreamLine> openStdioLine(std::chrono::milliseconds sendStallLimit) {
  return std::make_unique<StdioLine>(sendStallLimit);
}

}  // namespace sys
