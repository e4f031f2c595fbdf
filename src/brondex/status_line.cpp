#include "brondex/status_line.h"

#include <string>

#include "brondex/output.h"
#include "brondex/call_state.h"
#include "brondex/session.h"
#include "system/machine.h"

namespace brondex {
namespace {
constexpr int kStatusRow = 25;

void tellDoorNote() {
  const sys::DoorNote note{.nodeNumber = session.nodeNumber,
                           .callerName = session.callerName,
                           .minutesLeft = session.minutesLeftShown,
                           .activity = callState.doorNote.activity};
  if (callState.doorNote.told == note) return;
  callState.doorNote.told = note;
  sys::machine().process.describeDoor(note);
}

}  // namespace

CallerActivityShown::CallerActivityShown(sys::CallerActivity activity)
    : before_(callState.doorNote.activity) {
  callState.doorNote.activity = activity;
  if (callState.doorNote.told) tellDoorNote();
}

CallerActivityShown::~CallerActivityShown() {
  callState.doorNote.activity = before_;
  if (callState.doorNote.told) tellDoorNote();
}

std::int16_t wholeMinutesLeft() {
  const std::int32_t seconds = session.secondsLeft;
  std::int32_t minutes = seconds / 60;
  if (seconds % 60 != 0 && seconds < 0) --minutes;
  return static_cast<std::int16_t>(minutes);
}

void drawStatusLine() {
  readLocalCursor();
  session.minutesLeftShown = wholeMinutesLeft();

  std::string line = session.screenWidth == 40 ? session.statusLine40 : session.statusLine80;
  std::string number = std::to_string(session.minutesLeftShown);
  if (session.minutesLeftShown >= 0) number.insert(0, 1, ' ');
  if (number.size() <= line.size()) line.replace(line.size() - number.size(), number.size(), number);

  sys::TextScreen& screen = sys::machine().console.screen();
  screen.setCursorVisible(false);
  screen.writeCells(kStatusRow, 1, line, sys::attributeOf(0, 7));
  screen.setAttribute(localColourOn() ? sys::attributeOf(session.currentFg, session.currentBg)
                                      : sys::attributeOf(7, 0));
  writeLocalCursor();
  screen.setCursorVisible(true);
  tellDoorNote();
}

}  // namespace brondex
