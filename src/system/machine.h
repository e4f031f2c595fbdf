// The seam between the door and the machine it runs on. The door's logic asks
// these small interfaces for every service a PC gave it: the timer and the
// clock, the sysop's screen and keyboard, the caller's line, the speaker, the
// break keys, the exit code and the time slice. Linux provides one set, the
// scripted test machine another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "system/clock_text.h"
#include "system/local_console.h"

namespace sys {

// Timer ticks advance about 18.2 times a second.
inline constexpr double kTicksPerSecond = 18.2;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t timerTicks() = 0;
  // Microseconds on the clock that counts the timer ticks, for timings finer
  // than a tick: the escape delay of the caller's keys.
  virtual std::int64_t microseconds() = 0;
  // Waits until the tick counter has changed `ticks` times; 0 returns at once.
  virtual void waitTicks(std::int32_t ticks) = 0;
  // Local time of day as "hh:mm:ss" and today's date as "mm-dd-yyyy".
  virtual std::string timeOfDay() = 0;
  virtual std::string date() = 0;
  // The time of day as seconds since midnight, as clockToSeconds counts
  // timeOfDay(): the watchdog asks for it at every look for a key.
  virtual std::int32_t secondOfDay() { return clockToSeconds(timeOfDay()); }
};

class LocalKeyboard {
 public:
  virtual ~LocalKeyboard() = default;
  // "" when no key waits; one byte for an ordinary key; 0 and the PC scan
  // code for an extended key (function keys, Alt combinations, arrows).
  virtual std::string readKey() = 0;
};

// What carries the caller's bytes: a serial port (a modem), the door's own
// standard input and output (a BBS that runs doors on a pty or on redirected
// stdio), or an already-connected TCP socket handed down by the BBS.
// kSocketIfConnected is only ever asked for, never chosen: a local session
// unless its handle is a connected stream socket, which is then the caller's
// (WWIV's DOOR32.SYS says "local" on Linux while it hands the door the
// caller's socket).
enum class LineKind { kSerial, kStdio, kSocket, kSocketIfConnected };

struct LineChoice {
  LineKind kind = LineKind::kSerial;
  int socketHandle = -1;  // the inherited descriptor, for kSocket and kSocketIfConnected
  bool operator==(const LineChoice&) const = default;
};

// How the door will echo the caller's next key, told to the line before the
// door waits for that key. A caller who types waits for each echo; a line
// may send it as soon as the key arrives, ahead of the door's own look at
// the key, and the door's send of the same bytes then goes no further. An
// empty plan echoes nothing ahead.
struct EchoAhead {
  // Goes in front of the echo: the cursor and colour that the door holds
  // for the next text it sends.
  std::string lead;
  // A printable key (a byte from 32 to 126) echoes as itself, a to z upper-cased.
  bool printable = false;
  // A Backspace key (BS, or the DEL that terminals send for it) echoes as
  // BS, a blank and BS.
  bool backspace = false;

  // The echo of a byte that came alone, outside any escape sequence; none
  // for a byte the door must look at first.
  std::optional<std::string> echoOf(std::uint8_t byte) const;
};

// The serial kit's operations, whatever carries the caller's bytes.
class SerialKit {
 public:
  virtual ~SerialKit() = default;
  // Chooses how the next open() reaches a caller (a serial port unless
  // said) and answers the line that will be used. For kSocket a handle that
  // is not an open stream socket, or one that listens, stands for the door's
  // standard input and output, as some BBS packages write -1 there when they
  // run doors on stdio. kSocketIfConnected answers kSocket on a connected
  // stream socket and otherwise a serial choice (port 0 keeps it local).
  virtual LineChoice chooseLine(const LineChoice& choice) = 0;
  // Port 0 opens nothing; every other operation then does nothing or answers 0.
  // Zero data bits, parity, stop bits and speed keep the line as the BBS left it.
  virtual void open(std::int16_t port, std::int16_t& irqNumber, std::int16_t dataBits,
                    std::int16_t parity, std::int16_t stopBits, std::int32_t speed,
                    std::int16_t flowControl, std::int16_t fossilMode) = 0;
  // With the watch on, bytes sent while the carrier is gone are dropped.
  virtual void setCarrierWatch(std::int16_t mode) = 0;
  virtual bool carrierLost() = 0;
  virtual bool byteWaiting() = 0;
  virtual std::uint8_t readByte() = 0;
  virtual void sendString(std::string_view bytes) = 0;
  // What the door sends from here on waits until it next looks for a byte
  // and finds none, or waits, sleeps or changes the line. A prompt shown
  // just above a flush of type-ahead then reaches the caller only once the
  // flush has looked past what was typed before it: an answer typed on
  // seeing the prompt is never thrown away, however late the door runs.
  // A line that sends each byte as it comes has nothing to hold.
  virtual void holdSends() = 0;
  // The echo of the next key the caller types; a line that has no wait of
  // its own to send it from leaves it to the door.
  virtual void echoAhead(const EchoAhead& echo) { static_cast<void>(echo); }
  virtual void purgeReceive() = 0;
  virtual void setDtr(bool on) = 0;
  virtual void close() = 0;
  // Only a serial line to a modem has one to hang up: standard I/O, a socket
  // and a tty without modem lines (a pty) have none.
  virtual bool hasModem() const = 0;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds `hertz` for `ticks` timer ticks and returns when it has finished.
  virtual void tone(std::int16_t hertz, std::int32_t ticks) = 0;
  virtual void beep() = 0;
};

// What the sysop's watch lists beside a running door: what the caller is
// doing, who the caller is and for how long yet.
enum class CallerActivity : std::uint8_t { kPrompt, kPager, kScoreList };

struct DoorNote {
  std::int16_t nodeNumber = 0;
  std::string callerName;
  std::int16_t minutesLeft = 0;
  CallerActivity activity = CallerActivity::kPrompt;
  bool operator==(const DoorNote&) const = default;
};

class Process {
 public:
  virtual ~Process() = default;
  virtual void hookBreakKeys() = 0;
  virtual void releaseBreakKeys() = 0;
  virtual void setExitCode(std::int16_t code) = 0;
  virtual std::int16_t exitCode() const = 0;
  // Gives the machine the rest of this time slice: blocks until a key or a
  // line event arrives, or until the clock reaches its next whole second.
  // Input that was already waiting need not end it, so the door gives its
  // slice up only after a poll that found nothing.
  virtual void releaseTimeSlice() = 0;
  // The same, and wakes by the clock's microsecond wakeByMicros at the
  // latest: a caller's escape sequence that has not come whole turns into a
  // lone ESC then.
  virtual void releaseTimeSliceUntil(std::int64_t wakeByMicros) = 0;
  // The same, waking when the clock's time of day has gone on by
  // wholeSeconds whole seconds (1: at the next whole second, as
  // releaseTimeSlice), for a door that knows nothing it shows or checks can
  // change before then.
  virtual void releaseTimeSliceFor(std::int32_t wholeSeconds) = 0;
  virtual bool multitaskerPresentCheck() = 0;
  // The operating system's version as DOS reported it; the door needs 3.10.
  virtual void dosVersion(std::int16_t& major, std::int16_t& minor) = 0;
  virtual bool shareInstalled() = 0;
  virtual void setShareRetry(std::int16_t retries, std::int16_t pause) = 0;
  virtual std::string environment(std::string_view name) = 0;
  virtual std::string commandTail() = 0;
  // A seed for the door's random source that no other door running at the
  // same time is given, however close together they started.
  virtual std::uint64_t randomSeed() = 0;
  // One line for the sysop on standard error, the one place a door started
  // without a terminal of its own can still say why it ended. Control bytes
  // are blanked, so it stays one line.
  virtual void reportToStandardError(std::string_view line) = 0;
  // The door's node, caller, minutes left and activity, told again whenever
  // one of them changes. The first note offers the sysop's screen to a
  // watcher on Linux, since the node is known only once the drop file is read.
  virtual void describeDoor(const DoorNote& note) = 0;
};

struct Machine {
  Clock& clock;
  LocalConsole& console;
  LocalKeyboard& keyboard;
  SerialKit& line;
  Speaker& speaker;
  Process& process;
};

// The machine the door runs on; installed once by main or by a test. A test's
// machine puts back the one it replaced (returned) when it goes.
Machine& machine();
Machine* installMachine(Machine* installed);

}  // namespace sys
