// Everything the door shows goes to the sysop's screen and to the caller at
// once. Colour and cursor changes wait as pending sequences and travel with
// the next text; every output operation ends with the watchdog's checks.
#pragma once

#include <cstdint>
#include <string_view>

namespace brondex {

// Prints one line on both sides; a final ";" is dropped and then no line end
// follows.
void printText(std::string_view text);
// Prints data, such as a caller's name, without a line end: its bytes go to
// both sides as they stand, so colour codes in it show as the characters
// they are. The one-shot requests are left for the next printText.
void printDataText(std::string_view text);
void setColor(std::int16_t foreground, std::int16_t background);
void moveCursor(std::int16_t row, std::int16_t col);
void clearScreen();
void ringBell();
void setScreenWidth(std::int16_t columns);

// Waits seconds x 18 timer ticks, rounded.
void delaySeconds(double seconds);
// Seconds since midnight by the machine's clock.
std::int32_t wholeSecondsNow();

// The sysop's screen shows colour: COLOR was given, or no choice was made
// and the caller takes ANSI.
bool localColourOn();

// The local cursor as the screen holds it, into and out of cursorRow/Col.
void readLocalCursor();
void writeLocalCursor();

}  // namespace brondex
