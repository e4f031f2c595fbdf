// The session watchdog: the checks that notice a lost carrier, the end of the
// caller's time and an idle caller, and endDoor, the door's one way out. The
// checks run at the end of every output and every key poll.
#pragma once

#include <cstdint>

namespace brondex {

inline constexpr int kIdleAllowanceSeconds = 300;

// Ends the door when a caller's carrier is gone.
void carrierCheck();
// Recomputes secondsLeft, keeps the status line current, warns at 3, 2 and
// 1 minutes left and ends the door when the time is up.
void checkTimeLeft();
// Ends the door 300 seconds after the inactivity clock last restarted.
void checkIdle();
// The same at `secondOfDay` (wholeSecondsNow), for a poll that runs both
// checks and reads the clock once for them.
void checkTimeLeft(std::int32_t secondOfDay);
void checkIdle(std::int32_t secondOfDay);

// How many whole seconds of the clock a door that waits for a key may sleep
// through before the checks above can come out otherwise: the next whole
// minute of the time left (the status line, a warning, the end of time), the
// idle end, or midnight, past which the clock's seconds start again. Its
// arguments are the checks' figures for the second now (secondOfDay 0 to
// 86399); always at least 1.
std::int32_t secondsUntilWatchdogDue(std::int32_t secondsLeft, std::int32_t idleSecondsLeft,
                                     std::int32_t secondOfDay);
// The same, from the figures the last checks left in the session.
std::int32_t secondsUntilWatchdogDue();

// Shows the closing screen (or, after a lost carrier, hangs up), closes the
// port, fixes the exit code 0 and ends the program.
[[noreturn]] void endDoor();

}  // namespace brondex
