#include "brondex/watchdog.h"

#include <string>

#include "brondex/call_state.h"
#include "brondex/config_line.h"
#include "brondex/door_ended.h"
#include "brondex/hang_up.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "brondex/status_line.h"
#include "brondex/template_codes.h"
#include "system/machine.h"
#include "text/replacst.h"

namespace brondex {
namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int16_t kLowTimeMinutes = 4;
constexpr double kPauseBeforeEndSeconds = 2.0;
constexpr std::int16_t kWarningColour = 28;  // blinking light red

constexpr int kMessageTimeUp = 16;
constexpr int kMessageMinutesLeft = 17;
constexpr int kMessageIdle = 18;
constexpr int kMessageClosingBbs = 27;
constexpr int kMessageClosingLine1 = 28;
constexpr std::size_t kClosingLineRoom = 73;

// The closing credit line's fixed opening and closing texts, stored
// scrambled like the game's credit texts.
constexpr char kCreditOpening[] = "\xab\xd0\xd5\xd5\xc7\xc0\xce\x7b\xbe\xcd\xbc\xc1\xcf\xc0\xbf\x7b";
constexpr char kCreditClosing[] =
    "\x7b\x88\x7b\xbe\xca\xc8\xc0\x7b\xbd\xbc\xbe\xc6\x7b\xce\xca\xca\xc9\x7c";

std::string withOperand(int messageLine, std::string_view operand) {
  std::string text = configLine(messageLine);
  text::REPLACST(text, "@OPTEXT@", operand);
  return text;
}

void setAutoColourClassesHidingBrackets(std::string_view classColour) {
  session.autoColourOnce = 1;
  session.autoColourBracket = "FF";
  session.autoColourUpper = std::string(classColour);
  session.autoColourLower = std::string(classColour);
}

void showClosingScreen() {
  setColor(7, 0);
  printText("");
  setScreenWidth(80);
  clearScreen();
  printText("");

  session.centreNextLine = 1;
  session.spreadNextLine = 1;
  setColor(11, 0);
  printText(session.programTitle);
  printText("");

  if (!session.exitCreditText.empty()) {
    std::string opening = kCreditOpening;
    std::string closing = kCreditClosing;
    unscrambleText(opening);
    unscrambleText(closing);
    session.centreNextLine = 1;
    setColor(15, 0);
    printText(opening + session.exitCreditText + closing);
    printText("");
  }
  printText("");

  const std::string bbsLine = withOperand(kMessageClosingBbs, session.bbsName);
  setAutoColourClassesHidingBrackets("0B");
  setColor(10, 0);
  printText(bbsLine + ";");

  const std::string line1Line = withOperand(kMessageClosingLine1, session.configLine1Text);
  setAutoColourClassesHidingBrackets("0E");
  if (configLine(kMessageClosingBbs).size() + configLine(kMessageClosingLine1).size() >
      kClosingLineRoom) {
    printText("");
  }
  setColor(10, 0);
  printText(line1Line + ";");

  for (std::int16_t colour : {12, 13, 14}) {
    setColor(colour, 0);
    printText(" .;");
    delaySeconds(1.0);
  }
  setColor(7, 0);
  printText("");
}

}  // namespace

void carrierCheck() {
  if (session.comPort != 0 && sys::machine().line.carrierLost()) endDoor();
}

void checkTimeLeft() { checkTimeLeft(wholeSecondsNow()); }

void checkTimeLeft(std::int32_t now) {
  if (now < session.startSeconds) {
    session.secondsLeft = session.secondsAllowed - now + session.startSeconds - kSecondsPerDay;
  } else {
    session.secondsLeft = session.startSeconds + session.secondsAllowed - now;
  }
  if (wholeMinutesLeft() != session.minutesLeftShown) drawStatusLine();

  if (session.minutesLeftShown >= kLowTimeMinutes ||
      session.minutesLeftShown == session.lastWarnedMinutes) {
    return;
  }
  session.lastWarnedMinutes = session.minutesLeftShown;
  const std::int16_t savedFg = session.currentFg;
  const std::int16_t savedBg = session.currentBg;
  ringBell();
  std::string warning;
  if (session.minutesLeftShown > 0) {
    warning = withOperand(kMessageMinutesLeft, std::to_string(session.minutesLeftShown));
    session.autoColourOnce = 1;
  } else {
    warning = configLine(kMessageTimeUp);
  }
  printText("");
  setColor(kWarningColour, 0);
  printText(warning);
  setColor(savedFg, savedBg);
  if (session.minutesLeftShown <= 0) {
    delaySeconds(kPauseBeforeEndSeconds);
    endDoor();
  }
}

void checkIdle() { checkIdle(wholeSecondsNow()); }

void checkIdle(std::int32_t now) {
  callState.watchdog.noKeySinceCheck = 1;
  if (now < session.lastKeySeconds) {
    session.idleSecondsLeft =
        kIdleAllowanceSeconds - now + session.lastKeySeconds - kSecondsPerDay;
  } else {
    session.idleSecondsLeft = session.lastKeySeconds - now + kIdleAllowanceSeconds;
  }
  if (session.idleSecondsLeft < 1) {
    ringBell();
    setColor(kWarningColour, 0);
    printText(configLine(kMessageIdle));
    delaySeconds(kPauseBeforeEndSeconds);
    endDoor();
  }
}

std::int32_t secondsUntilWatchdogDue(std::int32_t secondsLeft, std::int32_t idleSecondsLeft,
                                     std::int32_t secondOfDay) {
  // The whole minutes left round down, negative ones too: from 120 seconds
  // left they change one second on, from 179 sixty seconds on.
  const std::int32_t intoMinute = ((secondsLeft % 60) + 60) % 60;
  std::int32_t due = intoMinute + 1;
  if (idleSecondsLeft < due) due = idleSecondsLeft;
  if (kSecondsPerDay - secondOfDay < due) due = kSecondsPerDay - secondOfDay;
  return due < 1 ? 1 : due;
}

std::int32_t secondsUntilWatchdogDue() {
  return secondsUntilWatchdogDue(session.secondsLeft, session.idleSecondsLeft, wholeSecondsNow());
}

void endDoor() {
  sys::Machine& machine = sys::machine();
  if (session.comPort != 0 && machine.line.carrierLost()) {
    machine.console.screen().setAttribute(sys::attributeOf(kWarningColour, 0));
    machine.console.consoleWrite("Carrier Lost!\r\n");
    hangUp();
  } else {
    showClosingScreen();
  }
  if (session.comPort != 0) machine.line.close();
  machine.process.setExitCode(0);
  sys::TextScreen& screen = machine.console.screen();
  screen.setWindow(1, sys::TextScreen::kRows);
  machine.process.releaseBreakKeys();
  screen.clearWindow();
  screen.setCursor(1, 1);
  throw DoorEnded{machine.process.exitCode()};
}

}  // namespace brondex
