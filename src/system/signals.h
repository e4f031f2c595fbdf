// The signals a door receives from the BBS and the system. The BBS sends
// SIGHUP when the caller hangs up and SIGTERM a few seconds later; SIGINT and
// SIGQUIT are the Linux form of the break keys. Handlers only set flags and
// write to a pipe that wakes a waiting door; the door acts on them when it
// next polls.
#pragma once

namespace sys::signals {

// Installs the handlers once; `restoreTerminal` runs (async-signal-safe
// code only) before a fatal or unhandled signal ends the program.
void install(void (*restoreTerminal)());

bool hangUpReceived();
bool terminateReceived();

// While the break keys are hooked, SIGINT and SIGQUIT do nothing.
void setBreakKeysHooked(bool hooked);
bool breakKeysHooked();

// A descriptor that becomes readable when a signal arrives; drain() empties it.
int wakeDescriptor();
void drain();

// SIGWINCH: the sysop's terminal changed size since the last call.
bool takeResize();

}  // namespace sys::signals
