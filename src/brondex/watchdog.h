// The session watchdog: the checks that notice a lost carrier, the end of the
// caller's time and an idle caller, and endDoor, the door's one way out. The
// checks run at the end of every output and every key poll.
#pragma once

namespace brondex {

inline constexpr int kIdleAllowanceSeconds = 300;

// Ends the door when a caller's carrier is gone.
void carrierCheck();
// Recomputes secondsLeft, keeps the status line current, warns at 3, 2 and
// 1 minutes left and ends the door when the time is up.
void checkTimeLeft();
// Ends the door 300 seconds after the inactivity clock last restarted.
void checkIdle();

// Shows the closing screen (or, after a lost carrier, hangs up), closes the
// port, fixes the exit code 0 and ends the program.
[[noreturn]] void endDoor();

}  // namespace brondex
