/*
 * Stands in for the clock, keyboard, serial line and time slices with a deterministic simulation.
 * Virtual time does not follow the real clock: waits and given-up slices move it through
 * advanceTo, which also delivers the scripted keys that have fallen due. Keys land in the keyboard
 * or receive buffer, where the door's reads find them, while its output is recorded and can
 * trigger further keys or a carrier drop. Limits on time and on looks turn an endless loop into a
 * RunawayDoor exception.
 */
#include "support/scripted_machine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "system/failure.h"

namespace scripted {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

std::int64_t secondsToMicros(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * kMicrosPerSecond));
}

int twoDigits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

// The object itself fills five of the six roles and console_ the other. The console is given a
// pointer to quietWaits_, so both work on one counter.
ScriptedMachine::ScriptedMachine() : machine_{*this, console_, *this, *this, *this, *this} {
  console_.quietWaits = &quietWaits_;
  setDateTime("01-15-2026", "10:00:00");
  replaced_ = sys::installMachine(&machine_);
}

// Puts back the machine that was installed before, so nested machines must be destroyed in reverse
// order of construction.
ScriptedMachine::~ScriptedMachine() { sys::installMachine(replaced_); }

int ScriptedMachine::unknownSequences(Side side) const {
  if (side == Side::kLocal) return console_.unknownSequences();
  // The caller's side has no live terminal, so everything sent is replayed through a new one and
  // the count covers the whole call.
  sys::TextScreen screen;
  sys::AnsiConsole terminal(screen, kCallerTerminal);
  terminal.write(sent_);
  return terminal.unknownSequences();
}

void ScriptedMachine::setDateTime(std::string_view date, std::string_view timeOfDay) {
  using namespace std::chrono;
  // Fields are read at fixed positions, MM-DD-YYYY and HH:MM:SS, with no check of the layout.
  const year_month_day calendarDay{year{std::stoi(std::string(date.substr(6, 4)))},
                                   month{static_cast<unsigned>(twoDigits(date, 0))},
                                   day{static_cast<unsigned>(twoDigits(date, 3))}};
  const std::int64_t seconds = twoDigits(timeOfDay, 0) * 3600 + twoDigits(timeOfDay, 3) * 60 +
                               twoDigits(timeOfDay, 6);
  // Keep the virtual time running: the given moment is "now".
  const std::int64_t elapsedSeconds = microseconds_ / kMicrosPerSecond;
  const std::int64_t target = sys_days{calendarDay}.time_since_epoch().count() * kSecondsPerDay + seconds;
  // The start is moved back by the time already run. With 90 seconds elapsed, setting 10:00:00
  // (36000) stores a start of 35910, and timeOfDay adds the 90 again.
  const std::int64_t start = target - elapsedSeconds;
  dayNumber_ = start / kSecondsPerDay;
  dayStartSeconds_ = start % kSecondsPerDay;
}

void ScriptedMachine::type(Side side, std::string_view bytes, double thinkSeconds) {
  for (char byte : bytes) typeKey(side, std::string_view(&byte, 1), thinkSeconds);
}

void ScriptedMachine::typeKey(Side side, std::string_view key, double thinkSeconds) {
  // An atMicros of -1 marks a key with no time yet; giveUpSlice sets it once the door is quiet and
  // the key is at the front.
  typedOnWait_.push_back({side, std::string(key), -1, secondsToMicros(thinkSeconds), {}});
}

void ScriptedMachine::typeChosen(Side side, std::function<std::string()> choose,
                                 double thinkSeconds) {
  typedOnWait_.push_back({side, "", -1, secondsToMicros(thinkSeconds), std::move(choose)});
}

void ScriptedMachine::typeAt(Side side, double atSeconds, std::string_view key) {
  ScriptedKey scripted{side, std::string(key), secondsToMicros(atSeconds), 0, {}};
  // upper_bound keeps the queue sorted and places a key after others of the same time, so they
  // arrive in the order they were scripted.
  auto later = std::upper_bound(
      typedAtTimes_.begin(), typedAtTimes_.end(), scripted.atMicros,
      [](std::int64_t at, const ScriptedKey& other) { return at < other.atMicros; });
  typedAtTimes_.insert(later, scripted);
}

void ScriptedMachine::typeOnSight(Side side, std::string_view text, std::string_view key) {
  // The text is looked for only when something is sent, so text that is already out triggers the
  // key at the next send.
  typedOnSight_.push_back({side, std::string(text), std::string(key)});
}

bool ScriptedMachine::allKeysTaken() const {
  return typedOnWait_.empty() && typedAtTimes_.empty() && typedOnSight_.empty() &&
         !inputWaiting();
}

void ScriptedMachine::dropCarrierAt(double atSeconds) {
  carrierDropMicros_ = secondsToMicros(atSeconds);
}

void ScriptedMachine::dropCarrierAfterSent(std::size_t bytes) {
  // A separate flag lets 0 be a real limit, with the carrier gone from the start.
  carrierDropByBytes_ = true;
  carrierDropAfterBytes_ = bytes;
}

void ScriptedMachine::dropCarrierAfterSends(std::size_t sends) {
  carrierDropBySends_ = true;
  carrierDropAfterSends_ = sends;
}

// Polls are counted from 1, so 0 means no drop by polls.
void ScriptedMachine::dropCarrierAtPoll(std::size_t poll) { carrierDropPoll_ = poll; }

void ScriptedMachine::limitRun(double virtualSeconds, std::size_t looks) {
  runLimitMicros_ = secondsToMicros(virtualSeconds);
  lookLimit_ = looks;
}

void ScriptedMachine::countLook() {
  ++looks_;
  // A limit of 0 means none. Otherwise the limit itself is still allowed and the next look throws.
  if (lookLimit_ != 0 && looks_ > lookLimit_) {
    throw RunawayDoor{"more than " + std::to_string(lookLimit_) +
                      " looks at the keyboard, the line and the time slice"};
  }
}

void ScriptedMachine::setEnvironment(std::string_view name, std::string_view value) {
  environment_[std::string(name)] = std::string(value);
}

std::uint32_t ScriptedMachine::timerTicks() {
  // 18.2 ticks a second in whole numbers: one second gives 18 ticks, ten seconds give 182.
  return static_cast<std::uint32_t>(microseconds_ * 182 / (10 * kMicrosPerSecond));
}

void ScriptedMachine::waitTicks(std::int32_t ticks) {
  releaseHeldSends();
  if (ticks <= 0) return;
  const std::int64_t target = static_cast<std::int64_t>(timerTicks()) + ticks;
  // The first microsecond at which the counter reads `target`.
  advanceTo((target * 10 * kMicrosPerSecond + 181) / 182);
}

std::string ScriptedMachine::timeOfDay() {
  const std::int64_t seconds = (dayStartSeconds_ + microseconds_ / kMicrosPerSecond) % kSecondsPerDay;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

std::string ScriptedMachine::date() {
  using namespace std::chrono;
  // Takes the days that timeOfDay drops with its modulo. A start at 86390 seconds with 20 elapsed
  // makes 86410: one day later, at 00:00:10.
  const std::int64_t days =
      dayNumber_ + (dayStartSeconds_ + microseconds_ / kMicrosPerSecond) / kSecondsPerDay;
  const year_month_day calendarDay{sys_days{std::chrono::days{days}}};
  char text[24];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(calendarDay.month()),
                static_cast<unsigned>(calendarDay.day()), static_cast<int>(calendarDay.year()));
  return text;
}

std::string ScriptedMachine::readKey() {
  countLook();
  deliverDueKeys();
  // An empty string means that no key was waiting.
  if (keyboardBuffer_.empty()) return "";
  std::string key = keyboardBuffer_.front();
  keyboardBuffer_.pop_front();
  return key;
}

sys::LineChoice ScriptedMachine::chooseLine(const sys::LineChoice& wanted) {
  releaseHeldSends();
  sys::LineChoice choice = wanted;
  auto listed = [&](const std::vector<int>& handles) {
    return std::find(handles.begin(), handles.end(), choice.socketHandle) != handles.end();
  };
  // An unknown socket falls back to stdio, but a socket asked for only if connected falls back to
  // the serial port. A socket listed as unconnected is kept in the first case and refused in the
  // second.
  if (choice.kind == sys::LineKind::kSocket && !listed(openSockets_) &&
      !listed(unconnectedSockets_)) {
    choice = {sys::LineKind::kStdio, -1};
  } else if (choice.kind == sys::LineKind::kSocketIfConnected) {
    choice = listed(openSockets_) ? sys::LineChoice{sys::LineKind::kSocket, choice.socketHandle}
                                  : sys::LineChoice{sys::LineKind::kSerial, -1};
  }
  lineChoice_ = choice;
  // A serial port is the usual line and goes unlogged.
  if (choice.kind == sys::LineKind::kStdio) logLine("line stdio");
  if (choice.kind == sys::LineKind::kSocket) {
    logLine("line socket " + std::to_string(choice.socketHandle));
  }
  return choice;
}

void ScriptedMachine::open(std::int16_t port, std::int16_t&, std::int16_t, std::int16_t,
                           std::int16_t, std::int32_t, std::int16_t, std::int16_t) {
  if (port != 0 && lineChoice_.kind == sys::LineKind::kSerial && portFailure_ != 0) {
    logLine("open " + std::to_string(port) + " failed");
    portOpen_ = false;
    // Cleared before it is raised, so a scripted failure hits one open and the next attempt gets
    // through.
    const std::int16_t error = std::exchange(portFailure_, 0);
    sys::raiseFailure(error, portFailureDetail_);
  }
  releaseHeldSends();
  portOpen_ = port != 0;
  quietWaits_ = 0;  // as on the real machine, opening the line is work, not waiting
  logLine("open " + std::to_string(port));
}

void ScriptedMachine::setCarrierWatch(std::int16_t mode) {
  releaseHeldSends();
  carrierWatch_ = mode;
  logLine("watch " + std::to_string(mode));
}

bool ScriptedMachine::carrierGone() const {
  // Any one condition is enough. A negative time and a poll number of 0 mean that the condition is
  // not set.
  return (carrierDropMicros_ >= 0 && microseconds_ >= carrierDropMicros_) ||
         (carrierDropByBytes_ && sentCount_ >= carrierDropAfterBytes_) ||
         (carrierDropBySends_ && sends_.size() >= carrierDropAfterSends_) ||
         (carrierDropPoll_ != 0 && polls_ >= carrierDropPoll_);
}

bool ScriptedMachine::carrierLost() {
  if (!portOpen_) return false;
  countLook();
  // Counted before the check, so a drop at poll 1 is reported by the first poll.
  ++polls_;
  return carrierGone();
}

bool ScriptedMachine::byteWaiting() {
  if (!portOpen_) return false;
  countLook();
  ++polls_;
  deliverDueKeys();
  const bool waiting = !receiveBuffer_.empty();
  // Finding the line empty ends the holding of sends, so the caller gets the held output before
  // more input is expected.
  if (!waiting) releaseHeldSends();
  return waiting;
}

std::uint8_t ScriptedMachine::readByte() {
  if (!portOpen_ || receiveBuffer_.empty()) return 0;
  const auto byte = static_cast<std::uint8_t>(receiveBuffer_.front());
  receiveBuffer_.erase(0, 1);
  // The plan applies to this one byte. The echo it expects is paired in sendString with whatever
  // the door sends next, even if the port has closed by then.
  echoAwaited_ = echoPlan_.echoOf(byte);
  echoPlan_ = {};
  return byte;
}

void ScriptedMachine::sendString(std::string_view bytes) {
  if (echoAwaited_) {
    echoesPlanned_.push_back({*echoAwaited_, std::string(bytes)});
    echoAwaited_.reset();
  }
  if (!portOpen_) return;
  // Once the carrier is gone nothing more is held; sendNow then sorts out where the bytes go.
  if (holding_ && !carrierGone()) {
    heldSends_.emplace_back(bytes);
    return;
  }
  releaseHeldSends();
  sendNow(bytes);
}

void ScriptedMachine::releaseHeldSends() {
  holding_ = false;
  std::vector<std::string> held;
  held.swap(heldSends_);
  for (const std::string& bytes : held) {
    // Offered while the carrier was there: a line that watches it drops
    // them, as a real one does, and the door offered nothing late.
    if (carrierWatch_ != 0 && carrierGone()) continue;
    sendNow(bytes);
  }
}

void ScriptedMachine::sendNow(std::string_view bytes) {
  if (!bytes.empty()) quietWaits_ = 0;
  const std::size_t before = sent_.size();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Checked before each byte because the carrier can drop inside a string. With a drop after 5
    // bytes, a string of 8 has 5 recorded as sent and the other 3 logged or kept as offered too
    // late.
    if (carrierGone()) {
      // With the watch on the rest is dropped; with it off the bytes reach
      // only the modem, which the log records.
      if (carrierWatch_ == 0) {
        logLine("modem " + std::string(bytes.substr(i)));
      } else {
        offeredAfterDrop_.append(bytes.substr(i));
      }
      break;
    }
    sent_.push_back(bytes[i]);
    ++sentCount_;
  }
  if (sent_.size() > before) sends_.push_back({now(), sent_.substr(before)});
  // Searches all that was sent, so text split over several sends is found. Erasing the entry makes
  // each key fire once.
  std::erase_if(typedOnSight_, [this](const SightKey& key) {
    if (sent_.find(key.text) == std::string::npos) return false;
    deliver({key.side, key.bytes, microseconds_, 0, {}});
    return true;
  });
}

void ScriptedMachine::purgeReceive() {
  receiveBuffer_.clear();
  logLine("purge");
}

void ScriptedMachine::setDtr(bool on) {
  releaseHeldSends();
  logLine(on ? "dtr on" : "dtr off");
}

void ScriptedMachine::close() {
  // Held sends must go out before the port is marked closed. Unread input stays in the buffer, but
  // inputWaiting no longer counts it.
  releaseHeldSends();
  logLine("close");
  portOpen_ = false;
}

void ScriptedMachine::tone(std::int16_t hertz, std::int32_t ticks) {
  tones_.push_back({hertz, ticks});
  // A tone lasts as long as a wait, so keys can fall due and the run limit can be reached while it
  // sounds.
  waitTicks(ticks);
}

void ScriptedMachine::beep() { ++beeps_; }

void ScriptedMachine::giveUpSlice(std::int64_t wakeByMicros, std::int32_t wholeSeconds) {
  releaseHeldSends();
  countLook();
  ++timeSlices_;
  if (wakeByMicros >= 0) ++timeSlicesWithWakeTime_;
  // Input that already waited does not end the slice: a multitasker gives
  // it away all the same, and poll(2) sees only bytes that the line has not
  // yet taken into its own buffer. A door that gives up its slice with input
  // waiting sleeps here until something new arrives or the next second.
  const bool alreadyWaiting = inputWaiting();
  deliverDueKeys();
  if (alreadyWaiting) {
    // Sleeps to a whole-second boundary: at 2.4 seconds with wholeSeconds 1 the wake time is 3.0,
    // not 3.4.
    std::int64_t wake = (microseconds_ / kMicrosPerSecond + wholeSeconds) * kMicrosPerSecond;
    // An untimed key must be left out here, as its -1 would cancel the sleep.
    if (!typedOnWait_.empty() && typedOnWait_.front().atMicros >= 0) {
      wake = std::min(wake, typedOnWait_.front().atMicros);
    }
    if (!typedAtTimes_.empty()) wake = std::min(wake, typedAtTimes_.front().atMicros);
    if (carrierDropMicros_ > microseconds_) wake = std::min(wake, carrierDropMicros_);
    if (wakeByMicros >= 0) wake = std::min(wake, wakeByMicros);
    advanceTo(std::max(wake, microseconds_));
    return;
  }
  if (inputWaiting()) return;
  // Think time starts only at the second quiet slice, after the door has shown that it has nothing
  // more to send.
  if (!typedOnWait_.empty() && typedOnWait_.front().atMicros < 0 && quietWaits_ >= 1) {
    typedOnWait_.front().atMicros = microseconds_ + typedOnWait_.front().thinkMicros;
  }
  ++quietWaits_;
  // Like the real machine: sleep until input arrives or the whole second due.
  std::int64_t wake = (microseconds_ / kMicrosPerSecond + wholeSeconds) * kMicrosPerSecond;
  // At the first quiet slice the front key may still hold -1. The wake time then lies in the past
  // and the slice takes no time, so the next one can start the think time.
  if (!typedOnWait_.empty()) wake = std::min(wake, typedOnWait_.front().atMicros);
  if (!typedAtTimes_.empty()) wake = std::min(wake, typedAtTimes_.front().atMicros);
  // Only a drop still ahead can wake the door; one in the past would cut each later sleep to
  // nothing.
  if (carrierDropMicros_ > microseconds_) wake = std::min(wake, carrierDropMicros_);
  if (wakeByMicros >= 0) wake = std::min(wake, wakeByMicros);
  advanceTo(std::max(wake, microseconds_));
}

std::uint64_t ScriptedMachine::randomSeed() {
  if (chosenSeed_) return *chosenSeed_;
  // Without a chosen seed it is the seconds since midnight, 36000 at 10:00:00, so a run with the
  // same script repeats exactly.
  return static_cast<std::uint64_t>((dayStartSeconds_ + microseconds_ / kMicrosPerSecond) %
                                    kSecondsPerDay);
}

std::string ScriptedMachine::environment(std::string_view name) {
  auto found = environment_.find(name);
  return found == environment_.end() ? std::string() : found->second;
}

void ScriptedMachine::advanceTo(std::int64_t micros) {
  // The clock never runs backwards. The limit is checked before delivery, so keys due beyond it
  // are not handed over.
  microseconds_ = std::max(microseconds_, micros);
  if (runLimitMicros_ >= 0 && microseconds_ > runLimitMicros_) {
    throw RunawayDoor{"the call ran past " + std::to_string(runLimitMicros_ / kMicrosPerSecond) +
                      " virtual seconds"};
  }
  deliverDueKeys();
}

void ScriptedMachine::deliverDueKeys() {
  while (!typedAtTimes_.empty() && typedAtTimes_.front().atMicros <= microseconds_) {
    deliver(typedAtTimes_.front());
    typedAtTimes_.pop_front();
  }
  // At most one of these is delivered per call, since the next key has no time until a later
  // giveUpSlice gives it one.
  if (!typedOnWait_.empty() && typedOnWait_.front().atMicros >= 0 &&
      typedOnWait_.front().atMicros <= microseconds_) {
    deliver(typedOnWait_.front());
    typedOnWait_.pop_front();
  }
}

void ScriptedMachine::deliver(const ScriptedKey& key) {
  // A chosen key is worked out at delivery, so it can depend on what the door has sent by then.
  const std::string bytes = key.choose ? key.choose() : key.bytes;
  if (key.side == Side::kLocal) {
    // A local key stays one entry, which readKey returns whole; the caller's bytes join a stream
    // that readByte takes one at a time.
    keyboardBuffer_.push_back(bytes);
  } else {
    receiveBuffer_ += bytes;
  }
}

bool ScriptedMachine::inputWaiting() const {
  return !keyboardBuffer_.empty() || (portOpen_ && !receiveBuffer_.empty());
}

void ScriptedMachine::logLine(std::string what) {
  lineEvents_.push_back({now(), std::move(what)});
}

}  // namespace scripted
