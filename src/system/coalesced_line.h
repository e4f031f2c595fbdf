// The caller's line with what the door sends between two waits sent
// together. The door shows a screen a line at a time, each line its own
// send; on a real line each send is a system call, a wake-up of the BBS's
// reader and, on a socket, a TCP segment. As Nagle's algorithm does on a TCP
// connection, the first send after a wait goes at once (an echo, the start of
// a screen: nothing of the door's is on its way then), and what follows it is
// held and goes in one send when the door next polls for a key and finds
// none, waits, sleeps or changes the line, or once kCoalescedSendBytes are
// held. Nothing is held across a wait, so the caller never waits for bytes
// the door has sent; and a poll looks before it sends, so a key that the
// caller typed on seeing what was held is never taken as typed before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "system/machine.h"

namespace sys {

// About a full screen of text with its colour sequences, and one atomic
// write on a pipe (PIPE_BUF).
inline constexpr std::size_t kCoalescedSendBytes = 4 * 1024;

class CoalescedLine final : public SerialKit {
 public:
  explicit CoalescedLine(SerialKit& line) : line_(line) {}
  ~CoalescedLine() override { flush(); }
  CoalescedLine(const CoalescedLine&) = delete;
  CoalescedLine& operator=(const CoalescedLine&) = delete;

  // Sends what is held, under the line's carrier watch as it is now; the
  // next send goes at once. The machine calls it before every wait, poll and
  // sleep.
  void flush();

  LineChoice chooseLine(const LineChoice& choice) override;
  // What is held goes first: it was sent on the line as it was.
  void open(std::int16_t port, std::int16_t& irqNumber, std::int16_t dataBits,
            std::int16_t parity, std::int16_t stopBits, std::int32_t speed,
            std::int16_t flowControl, std::int16_t fossilMode) override;
  void setCarrierWatch(std::int16_t mode) override;
  bool carrierLost() override { return line_.carrierLost(); }
  // The door's poll for the caller's next key: with none waiting, what it
  // sent (an echo, a prompt) goes, as the door may wait next.
  bool byteWaiting() override;
  std::uint8_t readByte() override { return line_.readByte(); }
  void sendString(std::string_view bytes) override;
  // The next send is held even if it is the first since a flush.
  void holdSends() override { holding_ = true; }
  // A send went to the line itself, in its turn: what follows it is held as
  // it would have been after this line's own.
  void sentAlongside() { holding_ = true; }
  void purgeReceive() override { line_.purgeReceive(); }
  void setDtr(bool on) override;
  void close() override;
  bool hasModem() const override { return line_.hasModem(); }

  std::size_t bytesHeld() const { return held_.size(); }

 private:
  void sendHeld();

  SerialKit& line_;
  // A send has gone since the last flush: what follows is held.
  bool holding_ = false;
  std::string held_;
};

}  // namespace sys
