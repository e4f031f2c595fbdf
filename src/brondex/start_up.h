// The door start-up: fills the session record from the defaults, the
// environment, the command line, BRONDEX.TXT, the door configuration file
// and the drop file, opens the caller's line and draws the first screen.
#pragma once

#include <string>
#include <string_view>

namespace brondex {

void doorStartUp();

// The start-up's reading steps alone: defaults, environment, command line,
// BRONDEX.TXT, the door configuration file and the drop file, up to the
// local-mode rule. No port is opened and nothing is drawn.
void readStartUpSettings();

// The score keeper sits above the library, so the program hands the start-up
// the operation that loads the caller's stored standing near its end.
using StandingLoader = void (*)();
void setStandingLoader(StandingLoader loader);

// ... and how the score keeper writes the entry of a place no one holds,
// given the name the message file gives such a place (its line 2). The
// start-up keeps that entry in the session; without a format it stays empty.
using EmptyEntryFormat = std::string (*)(std::string_view placeName);
void setEmptyEntryFormat(EmptyEntryFormat format);

// Every default of the record, set in one block before anything is read.
void setSessionDefaults();

// %NODE%, %DRIVE% and %DIRECTORY% replaced by the environment's values.
std::string replacePathPlaceholders(std::string_view path);

// The status-line templates from callerName, programTitle and programVersion.
void buildStatusLineTemplates();

}  // namespace brondex
