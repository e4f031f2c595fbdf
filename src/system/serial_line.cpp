#include "system/serial_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "system/descriptor.h"
#include "system/failure.h"
#include "system/files.h"
#include "system/signals.h"

namespace sys {
namespace {

constexpr std::int16_t kFirstStandardPort = 1;
constexpr std::int16_t kLastStandardPort = 4;

// poll(2) does not wake when the CD line drops, so a send waiting on a full
// modem line looks at the carrier this often.
constexpr std::chrono::milliseconds kModemCarrierRecheck{100};
// At close, output still queued for a caller who is there gets this long to
// leave; the kernel would otherwise hold close() for up to 30 seconds (the
// serial driver's closing wait) behind a modem that keeps CTS low.
constexpr std::chrono::milliseconds kCloseDrainLimit{2000};
constexpr std::chrono::milliseconds kCloseDrainStep{10};

struct SpeedCode {
  std::int32_t bitsPerSecond;
  speed_t code;
};

constexpr SpeedCode kSpeeds[] = {
    {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
};

void applyFlowControl(termios& tty, std::int16_t mode) {
  // IXON makes the tty consume the caller's XON and XOFF and hold output on
  // XOFF; IXOFF sends XOFF when the door falls behind reading.
  tty.c_iflag &= ~(IXON | IXOFF | IXANY);
  tty.c_cflag &= ~CRTSCTS;
  if ((mode & 1) != 0) tty.c_iflag |= IXON | IXOFF;
  if ((mode & 2) != 0) tty.c_cflag |= CRTSCTS;
}

class SerialLine final : public StreamLine {
 public:
  SerialLine(Descriptor device, const SerialSettings& settings,
             std::chrono::milliseconds sendStallLimit)
      : StreamLine(device.get(), device.get(), sendStallLimit),
        device_(std::move(device)),
        fd_(device_.get()) {
    if (fd_ < 0) return;
    // The device is the door's own open (non-blocking, its own file
    // description), but the tty's settings outlive it: a fatal signal gives
    // them back too.
    if (tty_.keep(fd_)) {
      termios tty = tty_.saved();
      makeRaw(tty);
      applyLineSettings(tty, settings);
      applyFlowControl(tty, settings.flowControl);
      tty_.change(tty);
    }
    // A pty has no modem lines: these fail there, and its hang-up stands in
    // for the carrier.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &lines);
    int status = 0;
    modemLines_ = ::ioctl(fd_, TIOCMGET, &status) == 0;
  }

  ~SerialLine() override {
    if (fd_ < 0) return;
    if (!carrierLost()) drainOutput();
    ::tcflush(fd_, TCOFLUSH);
    tty_.giveBack();
  }

  void purgeReceive() override {
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
    StreamLine::purgeReceive();
  }

  void setDtr(bool on) override {
    if (fd_ < 0) return;
    int dtr = TIOCM_DTR;
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &dtr);
  }

  // A pty has nobody to take modem commands.
  bool hasModem() const override { return modemLines_; }

 protected:
  bool modemCarrierDown() override {
    if (!modemLines_) return false;
    int status = 0;
    return ::ioctl(fd_, TIOCMGET, &status) == 0 && (status & TIOCM_CAR) == 0;
  }

  std::chrono::milliseconds carrierRecheck() const override {
    return modemLines_ ? kModemCarrierRecheck : StreamLine::carrierRecheck();
  }

 private:
  void drainOutput() {
    const auto deadline = std::chrono::steady_clock::now() + kCloseDrainLimit;
    int queued = 0;
    while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kCloseDrainStep);
    }
  }

  Descriptor device_;
  int fd_ = -1;  // device_'s, as every ioctl names it
  signals::KeptTerminal tty_;
  bool modemLines_ = false;
};

}  // namespace

std::string serialDevice(std::int16_t port) {
  const char* named = std::getenv(kPortDeviceVariable);
  if (named != nullptr && *named != '\0') return named;
  if (port < kFirstStandardPort || port > kLastStandardPort) {
    raiseFailure(kErrorDeviceUnavailable, "no serial device for COM" + std::to_string(port) +
                                       " (name one with " + kPortDeviceVariable + ")");
  }
  return "/dev/ttyS" + std::to_string(port - kFirstStandardPort);
}

// A port the door cannot open, or one that is no tty, is a failure naming
// the device: as a lost carrier it left the caller a blank screen and the
// sysop nothing to go on (a BBS that writes COM1: for a door it runs on a
// pty, a door user outside the dialout group).
std::unique_ptr<StreamLine> openSerialLine(std::int16_t port, const SerialSettings& settings,
                                           std::chrono::milliseconds sendStallLimit) {
  const std::string device = serialDevice(port);
  const std::string named = device + " (COM" + std::to_string(port) + ")";
  Descriptor opened(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!opened.isOpen()) {
    const int error = errno;
    raiseFailure(static_cast<std::int16_t>(errorNumberForErrno(error)),
          "cannot open " + named + ": " + std::strerror(error));
  }
  if (::isatty(opened.get()) == 0) {
    raiseFailure(kErrorDeviceUnavailable, "cannot open " + named + ": not a terminal");
  }
  return std::make_unique<SerialLine>(std::move(opened), settings, sendStallLimit);
}

void applyLineSettings(termios& tty, const SerialSettings& settings) {
  for (const SpeedCode& speed : kSpeeds) {
    if (speed.bitsPerSecond == settings.speed) cfsetspeed(&tty, speed.code);
  }
  if (settings.dataBits >= 5 && settings.dataBits <= 8) {
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    tty.c_cflag = (tty.c_cflag & ~CSIZE) | kSizes[settings.dataBits - 5];
  }
  const int parity =
      settings.parity >= 0 && settings.parity < 128 ? std::toupper(settings.parity) : 0;
  if (parity == 'N') tty.c_cflag &= ~(PARENB | PARODD);
  if (parity == 'E') tty.c_cflag = (tty.c_cflag & ~PARODD) | PARENB;
  if (parity == 'O') tty.c_cflag |= PARENB | PARODD;
  if (settings.stopBits == 1) tty.c_cflag &= ~CSTOPB;
  if (settings.stopBits == 2) tty.c_cflag |= CSTOPB;
}

void makeRaw(termios& settings) {
  settings.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag |= CREAD;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

}  // namespace sys
