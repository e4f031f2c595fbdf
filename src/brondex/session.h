// The door session record: every piece of state that the game and the door
// library share, in one plain record of which the program has one instance.
// Strings are byte strings of code page 437; flags hold 1 or 0; the keyword
// choices hold -1 (not given), 0 or 1.
#pragma once

#include <cstdint>
#include <string>

#include "brondex/one_based.h"

namespace brondex {

struct DoorSession {
  // Program identity, set by the game before the start-up.
  std::string programTitle;
  std::string programVersion;
  std::string programBaseName;
  std::string creditName;
  std::string openingCreditText;
  OneBased<std::string, 4> openingCreditLines;
  std::string exitCreditText;
  std::int16_t scoreOrder = 0;

  // Caller and BBS.
  std::string callerName;
  std::int16_t nodeNumber = 0;
  std::string bbsName;
  std::string sysopName;
  std::int32_t secondsAllowed = 0;
  std::int32_t startSeconds = 0;
  std::int32_t secondsLeft = 0;
  std::int16_t minutesLeftShown = 0;

  // Serial port and line.
  std::int16_t comPort = 0;
  std::int16_t irqNumber = 0;
  std::int16_t fossilMode = 0;
  std::int32_t baudRate = 0;
  std::int16_t flowControl = 0;
  std::int16_t noModem = 0;

  // Display and sound choices.
  std::int16_t ansiEnabled = 0;
  std::int16_t soundEnabled = 0;
  std::int16_t colourChoice = 0;
  std::int16_t soundChoice = 0;
  std::int16_t readDropFile = 0;
  std::int16_t screenWidth = 0;

  // Environment found at start.
  std::int16_t shareLoaded = 0;
  std::int16_t multitaskerPresent = 0;

  // Files and paths.
  std::string doorConfigPath;
  std::string dropFilePath;
  std::string dropFileName;
  std::string dropFileDir;
  std::string libConfigPath;
  std::string errorLogPath;
  std::string scoreFilePath;
  OneBased<std::string, 100> libConfigLines;
  std::string configLine1Text;
  std::string defaultScoreRecord;

  // Terminal byte strings, set once by the start-up.
  std::string crString;
  std::string lfString;
  std::string crLfString;
  std::string escString;
  std::string formFeedString;
  std::string ansiClearScreen;
  std::string eraseBackspace;

  // Status line templates.
  std::string statusLine40;
  std::string statusLine80;

  // Output and colour state.
  std::int16_t currentFg = 0;
  std::int16_t currentBg = 0;
  std::int16_t cursorRow = 0;
  std::int16_t cursorCol = 0;
  std::int16_t centreNextLine = 0;
  std::int16_t spreadNextLine = 0;
  std::int16_t autoColourOnce = 0;
  std::string autoColourUpper;
  std::string autoColourLower;
  std::string autoColourDigit;
  std::string autoColourBracket;
  std::string autoColourOther;

  // Input state.
  std::int16_t inputMaxLength = 0;
  std::int32_t lastKeySeconds = 0;

  // Pager.
  std::int16_t pagerMustReachEnd = 0;

  // Closing.
  std::int16_t lastWarnedMinutes = 0;
  std::int32_t idleSecondsLeft = 0;

  // Score state shared with the game.
  double gameScore = 0.0;
  std::int16_t scoreListLength = 0;
};

// The one instance.
extern DoorSession session;

// Everything the door library keeps back as at program load, for the next
// call: the record, the call state beside it (call_state.h) and the marked
// location. The score keeper and the game each have a startFreshCall of
// their own that starts the layers below theirs with it; a program, test,
// benchmark or fuzz target calls the one of the highest layer it runs.
void startFreshCall();

}  // namespace brondex
