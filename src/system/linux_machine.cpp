#include "system/linux_machine.h"

#include <poll.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>

#include "system/coalesced_line.h"
#include "system/file_lock.h"
#include "system/kept_poll.h"
#include "system/key_path_warmth.h"
#include "system/linux_line.h"
#include "system/signals.h"
#include "system/terminal_console.h"
#include "system/way_out_warmth.h"
#include "system/watch_server.h"

namespace sys {
namespace {

constexpr std::int16_t kReportedDosMajor = 7;
constexpr std::int16_t kReportedDosMinor = 10;
// The sysop's screen is drawn at most once a frame (20 frames a second),
// and no sooner than a moment after the door last sent or showed something.
constexpr std::int64_t kFrameMicros = 50'000;
constexpr std::int64_t kSettleMicros = 1'000;
// An echo goes ahead of the door's look at its key only this long before
// the watchdog is due at the latest: the door reaches its look within
// microseconds, or milliseconds on a machine that holds it up.
constexpr std::int64_t kEchoAheadMarginMicros = 100'000;

// The local time or date as text, converted once a second: the pager asks
// for the time at every line it indexes, and the watchdog at every look for
// a key; the conversion is what costs.
class LocalTimeText {
 public:
  explicit LocalTimeText(const char* format) : format_(format) {}

  const std::string& now() {
    const std::time_t second = std::time(nullptr);
    if (text_.empty() || second != second_) convert(second);
    return text_;
  }
  // The same moment as now()'s text, in seconds since local midnight.
  std::int32_t secondOfDay() {
    now();
    return secondOfDay_;
  }

 private:
  // Once a second, and out of the way of the look for a key that asks.
  [[gnu::noinline]] void convert(std::time_t second) {
    std::tm local{};
    ::localtime_r(&second, &local);
    char text[32];
    std::strftime(text, sizeof text, format_, &local);
    text_ = text;
    second_ = second;
    secondOfDay_ = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  }

  const char* format_;
  std::time_t second_ = 0;
  std::string text_;
  std::int32_t secondOfDay_ = 0;
};

void sleepUntil(std::int64_t monotonicMicrosTarget) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(monotonicMicrosTarget / 1'000'000);
  until.tv_nsec = static_cast<long>(monotonicMicrosTarget % 1'000'000) * 1000;
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

class LinuxClock final : public Clock {
 public:
  // `beforeSleeping` sends what the caller's line holds.
  LinuxClock(TerminalConsole& console, WatchServer& watch, std::function<void()> beforeSleeping,
             bool noWaiting)
      : console_(console),
        watch_(watch),
        beforeSleeping_(std::move(beforeSleeping)),
        start_(monotonicMicros()),
        noWaiting_(noWaiting) {}

  std::uint32_t timerTicks() override {
    return static_cast<std::uint32_t>(microseconds() * 182 / 10'000'000);
  }
  std::int64_t microseconds() override { return monotonicMicros() - start_; }

  // Sleeps until the tick counter has changed `ticks` times, never spins.
  void waitTicks(std::int32_t ticks) override {
    if (ticks <= 0 || noWaiting_) return;
    beforeSleeping_();
    console_.present();
    watch_.offer();
    watch_.publish();
    const std::int64_t target = static_cast<std::int64_t>(timerTicks()) + ticks;
    sleepUntil(start_ + (target * 10'000'000 + 181) / 182);
  }

  std::string timeOfDay() override { return timeOfDay_.now(); }
  std::string date() override { return date_.now(); }
  std::int32_t secondOfDay() override { return timeOfDay_.secondOfDay(); }

 private:
  TerminalConsole& console_;
  WatchServer& watch_;
  std::function<void()> beforeSleeping_;
  LocalTimeText timeOfDay_{"%H:%M:%S"};
  LocalTimeText date_{"%m-%d-%Y"};
  std::int64_t start_;
  bool noWaiting_;
};

// The caller's line, and the sysop's terminal told which one it is: with the
// caller on the door's standard I/O the terminal is the caller's. What the
// door sends is held until it waits (flush()).
class CallerLineKit final : public SerialKit {
 public:
  explicit CallerLineKit(TerminalConsole& console) : console_(console) {}
  LineChoice chooseLine(const LineChoice& choice) override {
    const LineChoice chosen = sends_.chooseLine(choice);
    console_.lineChosen(chosen.kind == LineKind::kStdio);
    onSocket_ = chosen.kind == LineKind::kSocket;
    return chosen;
  }
  void open(std::int16_t port, std::int16_t& irqNumber, std::int16_t dataBits,
            std::int16_t parity, std::int16_t stopBits, std::int32_t speed,
            std::int16_t flowControl, std::int16_t fossilMode) override {
    sends_.open(port, irqNumber, dataBits, parity, stopBits, speed, flowControl, fossilMode);
    // A socket's line has sent its telnet negotiation as it opened.
    awaitingFirstSend_ = !onSocket_;
  }
  void setCarrierWatch(std::int16_t mode) override { sends_.setCarrierWatch(mode); }
  bool carrierLost() override { return sends_.carrierLost(); }
  bool byteWaiting() override { return sends_.byteWaiting(); }
  std::uint8_t readByte() override { return sends_.readByte(); }
  void sendString(std::string_view bytes) override {
    if (line_.tookEchoSentAhead(bytes)) {
      sends_.sentAlongside();
    } else {
      sends_.sendString(bytes);
    }
    awaitingFirstSend_ = false;
  }
  void holdSends() override { sends_.holdSends(); }
  void echoAhead(const EchoAhead& echo) override { line_.echoAhead(echo); }
  void purgeReceive() override { sends_.purgeReceive(); }
  void setDtr(bool on) override { sends_.setDtr(on); }
  void close() override {
    sends_.close();
    awaitingFirstSend_ = false;
  }
  bool hasModem() const override { return sends_.hasModem(); }
  void flush() {
    line_.echoNoLongerToCome();
    sends_.flush();
  }
  // The line is open and the caller has been sent nothing yet.
  bool awaitingFirstSend() const { return awaitingFirstSend_; }

  int inputDescriptor() const { return line_.inputDescriptor(); }
  int outputHangUpDescriptor() const { return line_.outputHangUpDescriptor(); }
  bool bytesBuffered() const { return line_.bytesBuffered(); }
  void polled() { line_.polled(); }
  void sendEchoAhead() { line_.sendEchoAhead(); }
  bool echoPlanned() const { return line_.echoPlanned(); }
  bool echoedKeyWaiting() const { return line_.echoedKeyWaiting(); }
  short inputEvents() const { return line_.inputEvents(); }
  std::uint64_t operations() const { return line_.operations(); }
  std::uint64_t opens() const { return line_.opens(); }

 private:
  TerminalConsole& console_;
  LinuxLine line_;
  CoalescedLine sends_{line_};
  bool onSocket_ = false;
  bool awaitingFirstSend_ = false;
};

// The sysop's keys: the terminal's, then those of a watcher of the door. A
// caller's key whose echo went ahead came before any the sysop presses now,
// and is taken first.
class SysopKeyboard final : public LocalKeyboard {
 public:
  SysopKeyboard(TerminalConsole& console, WatchServer& watch, const CallerLineKit& line)
      : console_(console), watch_(watch), line_(line) {}
  std::string readKey() override {
    if (line_.echoedKeyWaiting()) return {};
    std::string key = console_.readKey();
    return key.empty() ? watch_.readKey() : key;
  }

 private:
  TerminalConsole& console_;
  WatchServer& watch_;
  const CallerLineKit& line_;
};

class LinuxProcess final : public Process, public Speaker {
 public:
  LinuxProcess(TerminalConsole& console, CallerLineKit& line, Clock& clock, WatchServer& watch,
               std::vector<std::string> arguments, bool noWaiting)
      : console_(console), line_(line), clock_(clock), watch_(watch), noWaiting_(noWaiting) {
    for (const std::string& argument : arguments) {
      if (!commandTail_.empty()) commandTail_ += ' ';
      commandTail_ += argument;
    }
  }

  void hookBreakKeys() override { signals::setBreakKeysHooked(true); }
  void releaseBreakKeys() override { signals::setBreakKeysHooked(false); }
  void setExitCode(std::int16_t code) override {
    exitCode_ = code;
    console_.keepScreenAtExit();
  }
  std::int16_t exitCode() const override { return exitCode_; }

  // The door polls for keys in a loop, and gives up its time slice on every
  // empty poll. It is waiting only when it polls again with nothing shown or
  // sent in between: a first poll after other work (the one that throws
  // type-ahead away below a new prompt) only looks, after a millisecond at
  // most, so no screen is held back by the long sleep.
  void releaseTimeSlice() override { giveUpSlice(std::nullopt, 1); }
  void releaseTimeSliceUntil(std::int64_t wakeByMicros) override { giveUpSlice(wakeByMicros, 1); }
  void releaseTimeSliceFor(std::int32_t wholeSeconds) override {
    giveUpSlice(std::nullopt, wholeSeconds < 1 ? 1 : wholeSeconds);
  }

  bool multitaskerPresentCheck() override { return true; }
  void dosVersion(std::int16_t& major, std::int16_t& minor) override {
    major = kReportedDosMajor;
    minor = kReportedDosMinor;
  }
  bool shareInstalled() override { return true; }
  void setShareRetry(std::int16_t, std::int16_t) override {}

  std::string environment(std::string_view name) override {
    const char* value = std::getenv(std::string(name).c_str());
    return value == nullptr ? std::string() : std::string(value);
  }
  std::string commandTail() override { return commandTail_; }

  // The process id in the high half keeps doors that run together apart for
  // certain; the low half is random (getrandom(2)), or the monotonic clock's
  // nanoseconds where the kernel or a sandbox refuses it, so that a later
  // door with a reused id differs too.
  std::uint64_t randomSeed() override {
    std::uint32_t low = 0;
    if (::getrandom(&low, sizeof low, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof low)) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      low = static_cast<std::uint32_t>(now.tv_sec * 1'000'000'000LL + now.tv_nsec);
    }
    return (static_cast<std::uint64_t>(::getpid()) << 32) | low;
  }

  // While the sysop's screen is (or may yet be) drawn on the terminal, a line
  // written there would be drawn over or garble the screen: it waits until
  // the terminal is given back, and comes below the door's last screen.
  // Otherwise (no terminal, the caller on standard I/O, a BBS that collects
  // standard error) it goes at once.
  void reportToStandardError(std::string_view line) override {
    std::string text(line);
    for (char& byte : text) {
      const auto code = static_cast<unsigned char>(byte);
      if (code < 0x20 || code == 0x7f) byte = ' ';
    }
    text.push_back('\n');
    if (console_.holdsTerminal()) {
      heldForStandardError_ += text;
    } else {
      writeStandardError(text);
    }
  }

  // The first note comes before the first screen: until the caller has been
  // sent something, the watch socket waits (its run directory, bind and
  // listen cost more than the floor program's whole start before main).
  void describeDoor(const DoorNote& note) override {
    if (line_.awaitingFirstSend()) {
      watch_.describeLater(note);
    } else {
      watch_.describe(note);
    }
  }

  // After the terminal has been given back.
  void flushStandardError() {
    writeStandardError(heldForStandardError_);
    heldForStandardError_.clear();
  }

  // There is no PC speaker: the terminal's bell stands in for tones and beeps.
  void tone(std::int16_t, std::int32_t ticks) override {
    beep();
    clock_.waitTicks(ticks);
  }
  void beep() override { console_.ringTerminalBell(); }

 private:
  static void writeStandardError(std::string_view text) {
    while (!text.empty()) {
      const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;  // nobody reads it: the line is dropped
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // wakeByMicros is on the door's clock: when the caller's unfinished escape
  // sequence is due as a lone ESC.
  void giveUpSlice(std::optional<std::int64_t> wakeByMicros, std::int32_t wholeSeconds) {
    line_.flush();
    if (!line_.awaitingFirstSend()) watch_.offer();
    if (noWaiting_) return;
    // Bytes the line has taken off its descriptor and keys already decoded
    // do not wake poll(2): with any of them waiting there is nothing to wait
    // for, and a wait would cost a second for each of them.
    if (line_.bytesBuffered() || console_.keyReady() || watch_.keyReady()) return;
    const std::uint64_t activity = console_.writes() + line_.operations();
    const bool waiting = activity == activityAtLastSlice_;
    activityAtLastSlice_ = activity;
    if (waiting) watch_.offer();
    pollfd waits[4 + WatchServer::kMostWaits]{};
    nfds_t count = 0;
    if (signals::wakeDescriptor() >= 0) waits[count++] = {signals::wakeDescriptor(), POLLIN, 0};
    const nfds_t keyboard = count;
    if (console_.keyboardDescriptor() >= 0) waits[count++] = {console_.keyboardDescriptor(), POLLIN, 0};
    const bool keyboardPolled = count > keyboard;
    const nfds_t lineInput = count;
    const bool lineInputPolled = line_.inputDescriptor() >= 0;
    if (lineInputPolled) waits[count++] = {line_.inputDescriptor(), line_.inputEvents(), 0};
    if (line_.outputHangUpDescriptor() >= 0) waits[count++] = {line_.outputHangUpDescriptor(), 0, 0};
    // poll(2) does not wake when a modem's carrier-detect line drops: a door
    // on a line with modem lines looks at it every second, as it always did.
    if (line_.hasModem()) wholeSeconds = 1;
    const nfds_t ownWaits = count;
    count = watch_.addWaits(waits, count);
    // The echo planned for the caller's next key goes as the key comes, while
    // nothing can come before it: nothing else woke the door, no signal
    // came, and the watchdog (whose warnings go before a key's echo) is not
    // due yet, with room to spare for a door held up on a busy machine.
    const std::int64_t echoAheadUntil =
        line_.echoPlanned() ? monotonicMicros() +
                                  std::int64_t{timeoutMillis(wakeByMicros, wholeSeconds)} * 1000 -
                                  kEchoAheadMarginMicros
                            : 0;
    const auto echoMayGoAhead = [&](int found) {
      return found == 1 && lineInputPolled && waits[lineInput].revents == POLLIN &&
             monotonicMicros() < echoAheadUntil && !signals::hangUpReceived() &&
             !signals::terminateReceived();
    };
    // What a poll found, handed on: the wake-up pipe is read only when a
    // signal wrote to it, and the keyboard that did not wake the poll is
    // not polled again by the look for a key right after it. Woken from a
    // wait by something to do, the door first sends an echo that may go
    // ahead, then asks for the key path's code.
    const auto woken = [&](int found, int waitedMillis) {
      line_.polled();
      if (found > 0 && waitedMillis != 0) {
        if (echoMayGoAhead(found)) line_.sendEchoAhead();
        warmKeyPath();
      }
      if (waits[0].fd == signals::wakeDescriptor() && waits[0].revents != 0) signals::drain();
      polledAtMicros_ = monotonicMicros();
      if (keyboardPolled) console_.keyboardPolled(waits[keyboard].revents == 0, polledAtMicros_);
      watch_.serviceWaits(waits, count);
    };
    const std::int64_t now = monotonicMicros();
    if (!waiting) activeAtMicros_ = now;
    // The sysop's screen (the terminal's, the watchers') is drawn while the
    // door waits, a moment after it last sent or showed something, and at
    // most once a frame; a key, a line event or a watcher that comes first
    // is taken first. Drawn right after a send, on a terminal of its own,
    // it held back what had just been sent on a pty line, the caller's echo
    // with it; and a caller who types or sends fast has the screen drawn
    // once for many keys instead of once for each. A first look after other
    // work only draws a screen that has waited for two frames (a caller who
    // sends without pause keeps the door from waiting), after the moment.
    bool looked = false;
    if (console_.behind() || watch_.behind()) {
      const std::int64_t drawAt =
          std::max(drawnAtMicros_ + kFrameMicros, activeAtMicros_ + kSettleMicros);
      int pauseMillis = -1;
      if (waiting && now < drawAt) {
        pauseMillis = std::min(static_cast<int>((drawAt - now + 999) / 1000),
                               timeoutMillis(wakeByMicros, wholeSeconds));
      } else if (!waiting && now >= drawnAtMicros_ + 2 * kFrameMicros) {
        pauseMillis = static_cast<int>(kSettleMicros / 1000);
      }
      if (pauseMillis >= 0) {
        looked = true;
        const int found = keptPoll_.wait(waits, count, pauseMillis, descriptorsOpened());
        woken(found, pauseMillis);
        if (found > 0) return;
      }
      if (waiting || looked) {
        console_.present();
        watch_.publish();
        drawnAtMicros_ = monotonicMicros();
      }
    } else {
      console_.present();
      watch_.publish();
    }
    // The pause has polled every descriptor, the watchers' too.
    if (looked && !waiting) return;
    // A first look after other work does not wait. It polls only for the
    // watchers, and only when they have not been looked at for a frame (the
    // door kept busy by its caller); what came on the door's own descriptors
    // meanwhile the next look finds, and that poll returns at once.
    if (!waiting && (count == ownWaits || now - polledAtMicros_ < kFrameMicros)) return;
    const int timeout = waiting ? timeoutMillis(wakeByMicros, wholeSeconds) : 0;
    if (timeout != 0) warmWayOut();
    woken(keptPoll_.wait(waits, count, timeout, descriptorsOpened()), timeout);
  }

  // Changes whenever one of the descriptors the door waits on may have been
  // closed and its number given to another: the wait's registrations are
  // made again then.
  std::uint64_t descriptorsOpened() const { return watch_.descriptorsOpened() + line_.opens(); }

  // Until the clock's time of day has gone on by wholeSeconds whole seconds
  // (the watchdog's resolution is one), or sooner when a partial escape
  // sequence of either side must be released.
  int timeoutMillis(std::optional<std::int64_t> callerDeadlineMicros,
                    std::int32_t wholeSeconds) const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int millis = (wholeSeconds - 1) * 1000 + static_cast<int>(1000 - now.tv_nsec / 1'000'000);
    const auto shortenTo = [&millis](std::int64_t micros) {
      const std::int64_t untilDeadline = (micros + 999) / 1000;
      if (untilDeadline < millis) millis = static_cast<int>(untilDeadline < 0 ? 0 : untilDeadline);
    };
    if (const auto local = console_.keyDeadlineMicros()) shortenTo(*local - monotonicMicros());
    if (callerDeadlineMicros) shortenTo(*callerDeadlineMicros - clock_.microseconds());
    return millis;
  }

  TerminalConsole& console_;
  CallerLineKit& line_;
  Clock& clock_;
  WatchServer& watch_;
  KeptPoll keptPoll_;
  std::string commandTail_;
  std::int16_t exitCode_ = 0;
  bool noWaiting_;
  std::uint64_t activityAtLastSlice_ = ~std::uint64_t{0};
  // On the monotonic clock: when the door was last seen to have sent or shown
  // something, and when the sysop's screen was last drawn.
  std::int64_t activeAtMicros_ = 0;
  std::int64_t drawnAtMicros_ = -kFrameMicros;
  std::int64_t polledAtMicros_ = -kFrameMicros;
  std::string heldForStandardError_;
};

// The line of the machine that runs, whose held bytes go before the door
// waits for another door's score lock.
CallerLineKit* lineOfTheMachine = nullptr;

bool lockWaitEnds() {
  if (lineOfTheMachine != nullptr) lineOfTheMachine->flush();
  return signals::terminateReceived();
}

}  // namespace

struct LinuxMachine::Parts {
  Parts(std::vector<std::string> arguments, Options options)
      : console(options.useTerminal && !options.callerOnStandardIo),
        watch(console.screen(), options.offerWatch ? watchRunDirectory() : ""),
        keyboard(console, watch, line),
        clock(console, watch, [this] { line.flush(); }, options.noWaiting),
        line(console),
        process(console, line, clock, watch, std::move(arguments), options.noWaiting),
        machine{clock, console, keyboard, line, process, process} {}
  TerminalConsole console;
  WatchServer watch;
  SysopKeyboard keyboard;
  LinuxClock clock;
  CallerLineKit line;
  LinuxProcess process;
  Machine machine;
};

LinuxMachine::LinuxMachine(std::vector<std::string> arguments, Options options)
    : parts_(std::make_unique<Parts>(std::move(arguments), options)) {
  signals::install();
  lineOfTheMachine = &parts_->line;
  setLockWaitEnd(lockWaitEnds);
  installMachine(&parts_->machine);
}

LinuxMachine::~LinuxMachine() {
  installMachine(nullptr);
  setLockWaitEnd(nullptr);
  lineOfTheMachine = nullptr;
  restoreTerminal();
}

Machine& LinuxMachine::machine() { return parts_->machine; }

void LinuxMachine::leave(int code) {
  restoreTerminal();
  parts_->line.close();
#if defined(__SANITIZE_ADDRESS__)
  static_cast<void>(code);
#else
  std::fflush(nullptr);
  ::_exit(code);
#endif
}

void LinuxMachine::restoreTerminal() {
  // A door that ends before its first send still makes its run directory,
  // as it did when the socket came with the first note.
  parts_->watch.offer();
  // Watchers see the door's last screen before it goes.
  parts_->watch.publish();
  parts_->watch.close();
  parts_->console.restore();
  parts_->process.flushStandardError();
}

}  // namespace sys
