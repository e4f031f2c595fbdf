// The caller's line on Linux: the serial kit's operations carried by a tty
// (a modem on a serial port, or a pty standing in for one), by the door's own
// standard input and output, or by a telnet connection on a TCP socket that
// the BBS hands down. LinuxLine picks the transport at open; the transports
// share StreamLine, which buffers received bytes, watches for the caller
// hanging up and sends through poll(2) without ever spinning or blocking for
// good.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "system/machine.h"

namespace sys {

// How long a send waits for a full line to take any byte before it drops the
// rest of the string. A modem that keeps CTS low, a caller who typed Ctrl-S
// and went away, or a TCP peer that stopped reading would otherwise hold the
// door for good, and with it the BBS node.
inline constexpr std::chrono::milliseconds kSendStallLimit{10'000};

// The most the door holds of what the caller sent and it has not taken yet.
// A caller types; a BBS never pastes megabytes into a door. Once this much
// waits the door reads no more, and the kernel's flow control (the pipe, the
// pty, the TCP window) holds the caller back until keys are taken.
inline constexpr std::size_t kReceiveBufferBytes = 4 * 1024;

// A line carried on one descriptor or a pair of them: bytes from the caller
// wait in a buffer in arrival order, and a caller who hung up (end of file,
// a broken descriptor, SIGHUP, a modem's dropped carrier) is a lost carrier.
class StreamLine {
 public:
  StreamLine(int inputFd, int outputFd, std::chrono::milliseconds sendStallLimit);
  virtual ~StreamLine() = default;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  void setCarrierWatch(bool on) { carrierWatch_ = on; }
  bool carrierLost();
  bool byteWaiting();
  // The door's wait has polled the descriptor.
  void polled() { emptyUntilLooked_ = false; }
  // Bytes taken off the descriptor and not yet read: poll(2) no longer sees them.
  bool bytesBuffered() const { return nextByte_ < received_.size(); }
  // The next byte received, or 0 when none waits.
  std::uint8_t readByte();
  virtual void sendString(std::string_view bytes) { writeRaw(bytes); }
  virtual void purgeReceive();
  virtual void setDtr(bool) {}
  virtual bool hasModem() const { return false; }
  // -1 once the caller is known to be gone: a dead descriptor polls readable
  // for ever and would turn a waiting door into a spinning one.
  int inputDescriptor() const { return hungUp_ ? -1 : inputFd_; }
  // The output descriptor when it is another one, for its hang-up alone
  // (polled for no events, it wakes only on POLLHUP or POLLERR): a reader
  // that went away is a lost carrier too; -1 when there is none to poll.
  int outputHangUpDescriptor() const { return hungUp_ || outputFd_ == inputFd_ ? -1 : outputFd_; }
  // What a waiting door polls the input descriptor for: new bytes while there
  // is room for them, only the caller's hang-up once the buffer is full (the
  // door does not read then, and readable input would wake every poll).
  short inputEvents() const;
  // Bytes received and not yet taken; never more than kReceiveBufferBytes.
  std::size_t bytesHeld() const { return received_.size() - nextByte_; }
  // The next byte received, left in the buffer; call only with bytes held.
  std::uint8_t nextHeldByte() const { return static_cast<std::uint8_t>(received_[nextByte_]); }
  // Moves what the descriptor holds into the receive buffer, as far as
  // there is room in it.
  void pump();

 protected:
  // Reads what the descriptor has now; n < 0 with errno as read(2) sets it.
  virtual long readSome(char* into, std::size_t size);
  virtual long writeSome(const char* bytes, std::size_t size);
  // Takes bytes as they came off the descriptor.
  virtual void received(const char* bytes, std::size_t size) { deliver(bytes, size); }
  // The modem's carrier-detect line is low; only a tty with modem lines says so.
  virtual bool modemCarrierDown() { return false; }
  // How long a send may sleep before it looks at the carrier again; poll(2)
  // does not wake when a modem's CD line drops.
  virtual std::chrono::milliseconds carrierRecheck() const { return sendStallLimit_; }

  // Bytes for readByte, in order. Never more than the room that pump()
  // allowed for what it read: a transport that decodes (telnet) delivers at
  // most as many bytes as it was given.
  void deliver(const char* bytes, std::size_t size);
  // Sends the bytes as they are, under the carrier-watch rules.
  void writeRaw(std::string_view bytes);
  void markHungUp() { hungUp_ = true; }
  bool carrierWatch() const { return carrierWatch_; }
  int inputFd() const { return inputFd_; }
  int outputFd() const { return outputFd_; }

 private:
  // The caller is gone, judged without reading: hang-up flags, the
  // descriptors' poll state, SIGHUP from the BBS and the modem's CD line.
  bool gone();
  // What shows the caller gone with no look at the descriptors or the modem.
  bool goneBeforeLooking() const;
  // A read or a poll found nothing more to read a moment ago.
  bool foundEmptyJustNow() const;

  int inputFd_;
  int outputFd_;
  std::chrono::milliseconds sendStallLimit_;
  bool carrierWatch_ = false;
  bool hungUp_ = false;
  bool inputEnded_ = false;
  // When a read last took all the descriptor held (EAGAIN, or less than
  // there was room for), or a poll found nothing to read.
  std::chrono::steady_clock::time_point foundEmptyAt_{};
  // That read was the last one, and the door has not waited since.
  bool emptyUntilLooked_ = false;
  std::string received_;
  std::size_t nextByte_ = 0;
};

// The serial kit on Linux. Port 0 on a serial choice is a local session: no
// line at all, every operation does nothing or answers 0.
class LinuxLine final : public SerialKit {
 public:
  explicit LinuxLine(std::chrono::milliseconds sendStallLimit = kSendStallLimit);
  ~LinuxLine() override;
  LinuxLine(const LinuxLine&) = delete;
  LinuxLine& operator=(const LinuxLine&) = delete;

  // A socket handle that is not an open stream socket, or that listens,
  // stands for standard input and output: some BBS packages write -1 there
  // when they run doors on stdio. A handle asked for only if connected must
  // be a stream socket with a peer (getpeername), else the session is local.
  LineChoice chooseLine(const LineChoice& choice) override;
  // Line settings of 0 keep what the BBS set; irqNumber is left as passed,
  // Linux has no interrupt line to report. A serial port the door cannot
  // name raises 68 (device unavailable); a device it names but cannot open
  // raises the error of its errno, with the device named in the detail.
  void open(std::int16_t port, std::int16_t& irqNumber, std::int16_t dataBits, std::int16_t parity,
            std::int16_t stopBits, std::int32_t speed, std::int16_t flowControl,
            std::int16_t fossilMode) override;
  void setCarrierWatch(std::int16_t mode) override;
  bool carrierLost() override;
  bool byteWaiting() override;
  std::uint8_t readByte() override;
  void sendString(std::string_view bytes) override;
  void holdSends() override {}
  // Kept until the door next reads a byte, which it is for.
  void echoAhead(const EchoAhead& echo) override;
  void purgeReceive() override;
  void setDtr(bool on) override;
  void close() override;

  // What a waiting door polls for the caller's input and hang-up; -1 when none.
  int inputDescriptor() const;
  // What it polls for the hang-up of a separate output descriptor; -1 when none.
  int outputHangUpDescriptor() const { return line_ ? line_->outputHangUpDescriptor() : -1; }
  // Received bytes already in the line's buffer, which polling the
  // descriptor does not show.
  bool bytesBuffered() const { return line_ && line_->bytesBuffered(); }
  void polled() {
    if (line_) line_->polled();
  }
  // Grows with every open and send, so that the time slice tells work from waiting.
  std::uint64_t operations() const { return operations_; }
  // Grows with every open: a line opened again may have a closed one's descriptor.
  std::uint64_t opens() const { return opens_; }
  // Only a serial line whose tty has modem lines has a modem to hang up.
  bool hasModem() const override;
  // What to poll inputDescriptor() for.
  short inputEvents() const;
  // Bytes received from the caller and not yet taken.
  std::size_t bytesHeld() const;

  // The door's wait woke for the caller's input alone: what came is taken
  // off the descriptor, and when it is one byte that the echo planned for
  // the next key answers, that echo is sent now.
  void sendEchoAhead();
  bool echoPlanned() const { return echoPlanned_; }
  // The key whose echo went ahead has come and the door has not read it yet.
  bool echoedKeyWaiting() const { return echoSentAhead_ == EchoSentAhead::kKeyUnread; }
  // The door, having read that key, sends its echo: true when these are the
  // bytes that went ahead, which go no further then. Only the door's first
  // send after reading the key is its echo.
  bool tookEchoSentAhead(std::string_view bytes);
  // The door waits again: an echo that went ahead for a key it has read
  // is no longer to come.
  void echoNoLongerToCome();

 private:
  enum class EchoSentAhead { kNone, kKeyUnread, kKeyRead };

  void forgetEchoes();

  std::chrono::milliseconds sendStallLimit_;
  LineChoice choice_;
  bool carrierWatch_ = false;
  std::unique_ptr<StreamLine> line_;
  std::uint64_t operations_ = 0;
  std::uint64_t opens_ = 0;
  EchoAhead echoPlan_;
  bool echoPlanned_ = false;
  EchoSentAhead echoSentAhead_ = EchoSentAhead::kNone;
  std::string sentAhead_;
};

}  // namespace sys
