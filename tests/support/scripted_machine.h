// The scripted machine: the door's whole machine seam under a test's control.
// Its clock is virtual and moves only when the door waits (timer ticks, a
// tone) or gives up its time slice, so five idle minutes pass in a moment;
// a slice given up while input already waits runs to the next second.
// Keys for the sysop's keyboard and bytes from the caller arrive at chosen
// virtual times, or when the door next waits for input; every byte sent to
// the caller is kept; the carrier drops at a chosen moment.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/ansi_console.h"
#include "system/machine.h"

namespace scripted {

enum class Side { kLocal, kCaller };

// The caller's terminal as the tests model it: an ANSI-BBS terminal, which
// clears on form feed.
inline constexpr sys::AnsiConsole::Options kCallerTerminal{.formFeedClears = true};

// Thrown when a run passes the limits set with limitRun: a door that would
// wait or poll for ever then fails its test instead of hanging it. It is no
// std::exception, so the door's error trap cannot take it for a failure of
// its own.
struct RunawayDoor {
  std::string what;
};

class ScriptedMachine final : public sys::Clock,
                              public sys::LocalKeyboard,
                              public sys::SerialKit,
                              public sys::Speaker,
                              public sys::Process {
 public:
  // Starts on 01-15-2026 at 10:00:00 and installs itself as the machine.
  ScriptedMachine();
  ~ScriptedMachine() override;
  ScriptedMachine(const ScriptedMachine&) = delete;
  ScriptedMachine& operator=(const ScriptedMachine&) = delete;

  // --- the test's side ---------------------------------------------------
  void setDateTime(std::string_view date, std::string_view timeOfDay);
  // Virtual seconds since the machine started.
  double now() const { return microseconds_ / 1e6; }

  // Each byte of `bytes` is one key, typed `thinkSeconds` after the door
  // settles down to wait for input once the key before it has been taken:
  // after two time slices given up in a row with no output between them, as
  // at a prompt, not at the single poll that throws away type-ahead.
  void type(Side side, std::string_view bytes, double thinkSeconds = 0.5);
  // One key of several bytes (0 and a scan code, or a caller's burst).
  void typeKey(Side side, std::string_view key, double thinkSeconds = 0.5);
  // A key worked out only when it is typed, as a caller who reads the screen
  // first would: `choose` runs when the key is due.
  void typeChosen(Side side, std::function<std::string()> choose, double thinkSeconds = 0.5);
  // Bytes that arrive at a fixed virtual time, whatever the door does.
  void typeAt(Side side, double atSeconds, std::string_view key);
  // Bytes that arrive the moment `text` has reached the caller, before the
  // door does anything more: a caller, or a script, that answers a prompt
  // as soon as it appears while the door runs late.
  void typeOnSight(Side side, std::string_view text, std::string_view key);
  bool allKeysTaken() const;

  void dropCarrierAt(double atSeconds);
  // The carrier drops once this many bytes in all have been sent.
  void dropCarrierAfterSent(std::size_t bytes);
  // The carrier drops once this many sends have reached the caller, or at
  // the poll of this number (1 for the first): a test can cut a call at each
  // of its output and poll points in turn.
  void dropCarrierAfterSends(std::size_t sends);
  void dropCarrierAtPoll(std::size_t poll);
  // Polls are the door's looks at the open line (a carrier check, a check
  // for a waiting byte); sends are the sendString calls that had bytes.
  std::size_t polls() const { return polls_; }
  std::size_t sendCalls() const { return sends_.size(); }
  // The bytes the door still offered the caller once the carrier was gone,
  // with the carrier watch on (they were lost).
  const std::string& offeredAfterDrop() const { return offeredAfterDrop_; }

  // Past `virtualSeconds`, or after `looks` looks at the keyboard, the line
  // and the time slice, the machine throws RunawayDoor.
  void limitRun(double virtualSeconds, std::size_t looks);

  // Everything sent to the caller, and a log of the line operations with
  // their virtual times ("open 1", "watch 1", "dtr off", "purge", "send ...").
  const std::string& sent() const { return sent_; }
  struct LineEvent {
    double atSeconds;
    std::string what;
  };
  const std::vector<LineEvent>& lineEvents() const { return lineEvents_; }
  // For each caller's byte that the door read with an echo planned for it
  // (SerialKit::echoAhead), that echo beside the door's next send: a real
  // line may have sent the first, and then drops the second if they match.
  struct EchoPlanned {
    std::string planned;
    std::string sent;
  };
  const std::vector<EchoPlanned>& echoesPlanned() const { return echoesPlanned_; }
  // Each send that reached the caller, with its virtual time.
  const std::vector<LineEvent>& sends() const { return sends_; }

  sys::TextScreen& screen() { return console_.screen(); }
  sys::LocalConsole& console() { return console_; }
  // Every byte written to the sysop's screen, and the screen as it stood
  // when the door fixed its exit code (just before it clears the screen).
  const std::string& localTranscript() const { return console_.transcript; }
  const sys::TextScreen& screenAtExit() const { return screenAtExit_; }
  // Escape sequences that the ANSI console's model has no meaning for: those
  // written on the sysop's screen, or those sent to the caller as the
  // caller's terminal reads them.
  int unknownSequences(Side side) const;
  double exitAt() const { return exitAt_; }

  void setEnvironment(std::string_view name, std::string_view value);
  void setCommandTail(std::string_view tail) { commandTail_ = tail; }
  void setDosVersion(std::int16_t major, std::int16_t minor) {
    dosMajor_ = major;
    dosMinor_ = minor;
  }
  std::int16_t shareRetries() const { return shareRetries_; }
  std::int16_t sharePause() const { return sharePause_; }

  struct Tone {
    std::int16_t hertz;
    std::int32_t ticks;
  };
  const std::vector<Tone>& tones() const { return tones_; }
  int beeps() const { return beeps_; }
  bool breakKeysHooked() const { return breakKeysHooked_; }
  int timeSlicesReleased() const { return timeSlices_; }

  sys::Machine& machine() { return machine_; }

  // --- the door's side ---------------------------------------------------
  std::uint32_t timerTicks() override;
  std::int64_t microseconds() override { return microseconds_; }
  void waitTicks(std::int32_t ticks) override;
  std::string timeOfDay() override;
  std::string date() override;

  std::string readKey() override;

  sys::LineChoice chooseLine(const sys::LineChoice& choice) override;
  // Socket handles the scripted line treats as open, connected stream
  // sockets; others fall back to stdio (a local session, for a handle asked
  // for only if connected).
  void setOpenSockets(std::vector<int> handles) { openSockets_ = std::move(handles); }
  // Open stream sockets without a peer: still the line for a socket choice,
  // never for one asked for only if connected.
  void setUnconnectedSockets(std::vector<int> handles) { unconnectedSockets_ = std::move(handles); }
  const sys::LineChoice& lineChoice() const { return lineChoice_; }
  void open(std::int16_t port, std::int16_t& irqNumber, std::int16_t dataBits, std::int16_t parity,
            std::int16_t stopBits, std::int32_t speed, std::int16_t flowControl,
            std::int16_t fossilMode) override;
  void setCarrierWatch(std::int16_t mode) override;
  bool carrierLost() override;
  bool byteWaiting() override;
  std::uint8_t readByte() override;
  void sendString(std::string_view bytes) override;
  // As a real line does, what is sent after this waits until the door looks
  // for a byte and finds none, or waits, sleeps or changes the line; each
  // send then reaches the caller as it was made.
  void holdSends() override { holding_ = true; }
  void echoAhead(const sys::EchoAhead& echo) override { echoPlan_ = echo; }
  void purgeReceive() override;
  void setDtr(bool on) override;
  void close() override;
  bool hasModem() const override { return lineChoice_.kind == sys::LineKind::kSerial; }

  void tone(std::int16_t hertz, std::int32_t ticks) override;
  void beep() override;

  void hookBreakKeys() override { breakKeysHooked_ = true; }
  void releaseBreakKeys() override { breakKeysHooked_ = false; }
  void setExitCode(std::int16_t code) override {
    exitCode_ = code;
    screenAtExit_ = console_.screen();
    exitAt_ = now();
  }
  std::int16_t exitCode() const override { return exitCode_; }
  void releaseTimeSlice() override { giveUpSlice(-1, 1); }
  void releaseTimeSliceUntil(std::int64_t wakeByMicros) override { giveUpSlice(wakeByMicros, 1); }
  void releaseTimeSliceFor(std::int32_t wholeSeconds) override {
    giveUpSlice(-1, wholeSeconds < 1 ? 1 : wholeSeconds);
  }
  // Time slices given up with a time to wake by, and the latest such time.
  int timeSlicesWithWakeTime() const { return timeSlicesWithWakeTime_; }
  bool multitaskerPresentCheck() override { return true; }
  void dosVersion(std::int16_t& major, std::int16_t& minor) override {
    major = dosMajor_;
    minor = dosMinor_;
  }
  bool shareInstalled() override { return true; }
  void setShareRetry(std::int16_t retries, std::int16_t pause) override {
    shareRetries_ = retries;
    sharePause_ = pause;
  }
  std::string environment(std::string_view name) override;
  std::string commandTail() override { return commandTail_; }
  // The seconds since midnight of the virtual clock, as the door was seeded
  // from the time of day before (tests that set the time know the saying),
  // unless a test chose a seed.
  std::uint64_t randomSeed() override;
  void setRandomSeed(std::uint64_t seed) { chosenSeed_ = seed; }
  void reportToStandardError(std::string_view line) override {
    standardError_.emplace_back(line);
  }
  void describeDoor(const sys::DoorNote& note) override { doorNotes_.push_back(note); }
  // Every note the door gave the sysop's watch, in order.
  const std::vector<sys::DoorNote>& doorNotes() const { return doorNotes_; }
  // Every line the door wrote on standard error, in order.
  const std::vector<std::string>& standardError() const { return standardError_; }
  // The next serial port opened fails as a real one the door cannot open.
  void failPortOpen(std::int16_t errorNumber, std::string detail) {
    portFailure_ = errorNumber;
    portFailureDetail_ = std::move(detail);
  }

 private:
  // The machine installed before this one, put back by the destructor.
  sys::Machine* replaced_ = nullptr;
  struct ScriptedKey {
    Side side;
    std::string bytes;
    std::int64_t atMicros;     // when it arrives; -1 until the door waits for it
    std::int64_t thinkMicros;  // how long after the door starts waiting
    std::function<std::string()> choose;  // when set, gives the bytes on delivery
  };

  // wakeByMicros -1: no time to wake by but the usual ones; at the latest
  // the slice ends wholeSeconds whole seconds on.
  void giveUpSlice(std::int64_t wakeByMicros, std::int32_t wholeSeconds);
  void advanceTo(std::int64_t micros);
  void deliverDueKeys();
  void deliver(const ScriptedKey& key);
  void sendNow(std::string_view bytes);
  void releaseHeldSends();
  bool inputWaiting() const;
  bool carrierGone() const;
  void logLine(std::string what);
  void countLook();

  struct RecordingConsole : sys::LocalConsole {
    std::string transcript;
    int* quietWaits = nullptr;
    void written(std::string_view bytes) override {
      transcript.append(bytes);
      *quietWaits = 0;
    }
  };

  RecordingConsole console_;
  sys::TextScreen screenAtExit_;
  double exitAt_ = -1;
  std::vector<sys::DoorNote> doorNotes_;
  sys::Machine machine_;
  std::int64_t microseconds_ = 0;
  std::int64_t dayStartSeconds_ = 0;  // time of day at microsecond 0
  std::int64_t dayNumber_ = 0;        // days since 01-01-1980 at microsecond 0

  std::deque<ScriptedKey> typedOnWait_;
  std::deque<ScriptedKey> typedAtTimes_;  // kept in order of arrival
  struct SightKey {
    Side side;
    std::string text;
    std::string bytes;
  };
  std::vector<SightKey> typedOnSight_;
  bool holding_ = false;
  std::vector<std::string> heldSends_;
  std::deque<std::string> keyboardBuffer_;
  std::string receiveBuffer_;

  bool portOpen_ = false;
  sys::LineChoice lineChoice_;
  std::vector<int> openSockets_;
  std::vector<int> unconnectedSockets_;
  std::int16_t carrierWatch_ = 0;
  std::int64_t carrierDropMicros_ = -1;
  std::size_t carrierDropAfterBytes_ = 0;
  bool carrierDropByBytes_ = false;
  std::size_t carrierDropAfterSends_ = 0;
  bool carrierDropBySends_ = false;
  std::size_t carrierDropPoll_ = 0;  // 0: no drop at a poll
  std::size_t polls_ = 0;
  std::string offeredAfterDrop_;
  std::int64_t runLimitMicros_ = -1;
  std::size_t lookLimit_ = 0;  // 0: no limit
  std::size_t looks_ = 0;
  std::string sent_;
  std::size_t sentCount_ = 0;
  std::vector<LineEvent> lineEvents_;
  std::vector<LineEvent> sends_;
  sys::EchoAhead echoPlan_;
  std::optional<std::string> echoAwaited_;
  std::vector<EchoPlanned> echoesPlanned_;

  std::map<std::string, std::string, std::less<>> environment_;
  std::string commandTail_;
  std::vector<Tone> tones_;
  int beeps_ = 0;
  bool breakKeysHooked_ = false;
  std::int16_t exitCode_ = 255;
  int timeSlices_ = 0;
  int timeSlicesWithWakeTime_ = 0;
  int quietWaits_ = 0;  // time slices given up since the last output
  std::int16_t dosMajor_ = 6;
  std::int16_t dosMinor_ = 22;
  std::int16_t shareRetries_ = 0;
  std::int16_t sharePause_ = 0;
  std::optional<std::uint64_t> chosenSeed_;
  std::vector<std::string> standardError_;
  std::int16_t portFailure_ = 0;  // 0: ports open
  std::string portFailureDetail_;
};

}  // namespace scripted
