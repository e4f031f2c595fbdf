#include "system/coalesced_line.h"

namespace sys {

void CoalescedLine::flush() {
  holding_ = false;
  sendHeld();
}

void CoalescedLine::sendHeld() {
  if (held_.empty()) return;
  std::string bytes;
  bytes.swap(held_);
  line_.sendString(bytes);
  // The buffer is kept for the next screen.
  bytes.clear();
  held_.swap(bytes);
}

LineChoice CoalescedLine::chooseLine(const LineChoice& choice) {
  flush();
  return line_.chooseLine(choice);
}

void CoalescedLine::open(std::int16_t port, std::int16_t& irqNumber, std::int16_t dataBits,
                         std::int16_t parity, std::int16_t stopBits, std::int32_t speed,
                         std::int16_t flowControl, std::int16_t fossilMode) {
  flush();
  line_.open(port, irqNumber, dataBits, parity, stopBits, speed, flowControl, fossilMode);
}

void CoalescedLine::setCarrierWatch(std::int16_t mode) {
  flush();
  line_.setCarrierWatch(mode);
}

bool CoalescedLine::byteWaiting() {
  const bool waiting = line_.byteWaiting();
  if (!waiting) flush();
  return waiting;
}

void CoalescedLine::sendString(std::string_view bytes) {
  if (!holding_) {
    holding_ = true;
    line_.sendString(bytes);
    return;
  }
  held_.append(bytes);
  if (held_.size() >= kCoalescedSendBytes) sendHeld();
}

void CoalescedLine::setDtr(bool on) {
  flush();
  line_.setDtr(on);
}

void CoalescedLine::close() {
  flush();
  line_.close();
}

}  // namespace sys
