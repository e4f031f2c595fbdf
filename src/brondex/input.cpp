#include "brondex/input.h"

#include "brondex/call_state.h"
#include "brondex/config_line.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "brondex/text_shaping.h"
#include "brondex/watchdog.h"
#include "system/machine.h"
#include "text/bytes.h"

namespace brondex {
namespace {

constexpr char kBackspace = 8;
constexpr char kReturn = 13;
constexpr char kEscape = 27;
constexpr int kMessagePause = 13;

// The sysop's hot keys as the keyboard gives them: 0 and the scan code.
constexpr std::string_view kHotKeys[] = {
    std::string_view("\0B", 2),  // F8
    std::string_view("\0#", 2),  // Alt-H
    std::string_view("\0-", 2),  // Alt-X
};

bool isHotKey(std::string_view key) {
  for (std::string_view hot : kHotKeys) {
    if (key == hot) return true;
  }
  return false;
}

constexpr std::string_view kCursorKeys[] = {kUpKey,       kDownKey, kPageUpKey,
                                            kPageDownKey, kHomeKey, kEndKey};

bool isCursorKey(std::string_view key) {
  for (std::string_view cursor : kCursorKeys) {
    if (key == cursor) return true;
  }
  return false;
}

// Only printable ASCII and BS, CR and ESC reach the door, and the cursor keys
// where they are taken; byte strings compare by unsigned byte, so other
// extended keys and bytes from 127 up fall out.
std::string filtered(std::string key, CursorKeys cursorKeys) {
  if (key.size() == 1 && (key[0] == kBackspace || key[0] == kReturn || key[0] == kEscape)) {
    return key;
  }
  if (cursorKeys == CursorKeys::kTaken && isCursorKey(key)) return key;
  if (key < " " || key > "~") return "";
  return key;
}

// The caller's next key. One byte a poll goes from the line into the
// decoder, as one byte a poll was the key before, and only when no decoded
// key waits; the decoder is told the time, so that an ESC with nothing after
// it comes out once the escape delay has passed. `tookByte` tells whether a
// byte was read.
std::string callerKey(sys::Machine& machine, bool& tookByte) {
  sys::KeyDecoder& decoder = callState.input.callerKeys;
  if (!decoder.keyReady() && machine.line.byteWaiting()) {
    const auto byte = static_cast<char>(machine.line.readByte());
    tookByte = true;
    return decoder.take(byte, [&machine] { return machine.clock.microseconds(); });
  }
  // The time matters only to a sequence still coming in.
  if (decoder.empty()) return {};
  return decoder.next(machine.clock.microseconds());
}

// One poll of both sides, with every check that a poll runs. `tookInput`
// tells whether a key or a byte was taken at all, even one that the filter
// then dropped or the start of a sequence still coming in: only a poll that
// took nothing shows that nothing is waiting. The sysop's hot keys come only
// from the local keyboard: a caller's key that decodes to the same scan code
// is one more extended key to drop.
std::string pollKey(bool& tookInput, CursorKeys cursorKeys) {
  sys::Machine& machine = sys::machine();
  std::string key = machine.keyboard.readKey();
  if (isHotKey(key)) endDoor();
  bool tookByte = false;
  if (key.empty()) key = callerKey(machine, tookByte);
  tookInput = tookByte || !key.empty();
  key = filtered(std::move(key), cursorKeys);
  carrierCheck();
  // One reading of the clock for the checks: a poll runs three times a key.
  const std::int32_t now = wholeSecondsNow();
  if (callState.watchdog.noKeySinceCheck == 0) session.lastKeySeconds = now;
  checkTimeLeft(now);
  checkIdle(now);
  if (!key.empty()) {
    callState.watchdog.noKeySinceCheck = 0;
    key = text::upperCase(key);
  }
  return key;
}

// The echo inputLine gives the caller's next key, told to the line before
// the wait for it (see sys::EchoAhead): a printable key while the line has
// room, a Backspace while there is something to erase. Text that the next
// line shown would reshape (spread, centred, coloured), or a caller's escape
// sequence still coming in, leaves nothing to echo ahead.
sys::EchoAhead echoOfNextKey(const std::string& line) {
  sys::EchoAhead echo;
  if (session.spreadNextLine != 0 || session.centreNextLine != 0 || session.autoColourOnce != 0 ||
      !callState.input.callerKeys.empty()) {
    return echo;
  }
  if (session.ansiEnabled != 0) {
    echo.lead = callState.output.pendingCursorSeq + callState.output.pendingColorSeq;
  }
  echo.printable =
      session.inputMaxLength == 0 || static_cast<int>(line.size()) < session.inputMaxLength;
  echo.backspace = !line.empty();
  return echo;
}

// However inputLine ends, no later key is echoed ahead.
struct EchoAheadEnds {
  EchoAheadEnds() = default;
  EchoAheadEnds(const EchoAheadEnds&) = delete;
  EchoAheadEnds& operator=(const EchoAheadEnds&) = delete;
  ~EchoAheadEnds() { sys::machine().line.echoAhead({}); }
};

// A poll, then the time slice given up when it took nothing. Giving up the
// slice may wait for seconds, so it is never done while anything waits: a
// key is answered at once, and a byte that the filter drops (a NUL, a TAB,
// an LF after CR, half of a UTF-8 letter) lets the next poll look at what
// came with it at once. With the start of a caller's escape sequence
// waiting, the slice ends when the escape delay does; otherwise when the
// watchdog next has something to do, unless a key or the line wakes it.
// A flush is no wait for a key: its slice ends by the next second.
enum class Yield { kUntilDue, kNextSecond };

std::string pollAndYield(bool& tookInput, CursorKeys cursorKeys, Yield yield) {
  std::string key = pollKey(tookInput, cursorKeys);
  if (!tookInput && session.multitaskerPresent == 1) {
    sys::Process& process = sys::machine().process;
    if (const auto deadline = callState.input.callerKeys.deadline()) {
      process.releaseTimeSliceUntil(*deadline);
    } else if (yield == Yield::kUntilDue) {
      process.releaseTimeSliceFor(secondsUntilWatchdogDue());
    } else {
      process.releaseTimeSlice();
    }
  }
  return key;
}

}  // namespace

std::string getKey(CursorKeys cursorKeys) {
  bool tookInput = false;
  return pollAndYield(tookInput, cursorKeys, Yield::kUntilDue);
}

std::string waitingKey(CursorKeys cursorKeys) {
  for (int taken = 0; taken < kMostKeysTakenAtOnce; ++taken) {
    bool tookInput = false;
    std::string key = pollKey(tookInput, cursorKeys);
    if (!key.empty() || !tookInput) return key;
  }
  return "";
}

// Dropped bytes do not end the flush: CR LF typed ahead would otherwise
// leave every CR after the first for the prompt to take as an answer. Nor
// does a caller's escape sequence still coming in: its end, or the lone ESC
// it turns into, is type-ahead too.
void flushInput() {
  bool tookInput = false;
  int taken = 0;
  do {
    pollAndYield(tookInput, CursorKeys::kDropped, Yield::kNextSecond);
  } while ((tookInput || callState.input.callerKeys.deadline()) && ++taken < kMostKeysTakenAtOnce);
}

std::string inputLine(std::string_view prompt) {
  const std::int16_t savedFg = session.currentFg;
  std::string shown(prompt);
  const bool endWithNewline = shown.empty() || shown.back() != ';';
  if (endWithNewline) shown.push_back(';');
  // The prompt goes to the caller only once the flush below has looked:
  // what comes after it is the answer, however late the door gets to look.
  sys::machine().line.holdSends();
  printText(shown);
  flushInput();
  setColor(11, session.currentBg);

  std::string line;
  const EchoAheadEnds echoAheadEnds;
  for (;;) {
    std::string key;
    do {
      sys::machine().line.echoAhead(echoOfNextKey(line));
      key = getKey();
    } while (key.empty() || key[0] == kEscape);
    if (key[0] == kBackspace) {
      if (line.empty()) {
        ringBell();
      } else {
        printText("\b \b;");
        line.pop_back();
      }
      continue;
    }
    if (key[0] == kReturn) break;
    if (session.inputMaxLength != 0 && static_cast<int>(line.size()) >= session.inputMaxLength) {
      ringBell();
      continue;
    }
    const auto byte = static_cast<unsigned char>(key[0]);
    if (byte >= 32 && byte <= 126) {
      printText(key + ";");
      line += key;
    }
  }
  setColor(savedFg, session.currentBg);
  if (endWithNewline) printText("");
  session.inputMaxLength = 0;
  return line;
}

void pausePrompt() {
  if (session.idleSecondsLeft < 1) return;
  flushInput();
  const std::int16_t savedFg = session.currentFg;
  const std::int16_t savedBg = session.currentBg;
  std::string prompt = configLine(kMessagePause);
  centerText(prompt);
  const int width = static_cast<int>(prompt.size());
  session.autoColourOnce = 1;
  session.autoColourLower = "8D";
  setColor(10, 0);
  printText(prompt + ";");
  while (getKey().empty()) {
  }
  const std::string back(static_cast<std::size_t>(width), '\b');
  printText(back + text::blanks(width) + back + ";");
  setColor(savedFg, savedBg);
}

}  // namespace brondex
