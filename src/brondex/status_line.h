// The status line on row 25 of the sysop's screen: the caller's name, the
// program's title and version, and the whole minutes left at the right edge.
// The caller never receives it.
#pragma once

#include <cstdint>

namespace brondex {

// The largest whole number of minutes not above secondsLeft / 60.
std::int16_t wholeMinutesLeft();

void drawStatusLine();

}  // namespace brondex
