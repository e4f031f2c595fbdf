#include "brondex/status_line.h"

#include <string>

#include "brondex/output.h"
#include "brondex/session.h"
#include "system/machine.h"

namespace brondex {
namespace {
constexpr int kStatusRow = 25;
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
}

}  // namespace brondex
