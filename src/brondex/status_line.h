// The status line on row 25 of the sysop's screen: the caller's name, the
// program's title and version, and the whole minutes left at the right edge.
// The caller never receives it.
#pragma once

#include <cstdint>

#include "system/machine.h"

namespace brondex {

// The largest whole number of minutes not above secondsLeft / 60.
std::int16_t wholeMinutesLeft();

// Also tells the sysop's watch the caller and the minutes left.
void drawStatusLine();

// What the caller is doing, for the sysop's list of running doors: the
// pager or the score list while one lives, a prompt again after it.
class CallerActivityShown {
 public:
  explicit CallerActivityShown(sys::CallerActivity activity);
  ~CallerActivityShown();
  CallerActivityShown(const CallerActivityShown&) = delete;
  CallerActivityShown& operator=(const CallerActivityShown&) = delete;

 private:
  sys::CallerActivity before_;
};

}  // namespace brondex
