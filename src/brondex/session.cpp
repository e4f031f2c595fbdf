#include "brondex/session.h"

#include "brondex/caller_line.h"
#include "brondex/error_trap.h"
#include "brondex/private_state.h"

namespace brondex {

DoorSession session;
OutputState outputState;
WatchdogState watchdogState;
InputState inputState;
DoorNoteState doorNoteState;

void resetDoorState() {
  session = DoorSession{};
  outputState = OutputState{};
  watchdogState = WatchdogState{};
  inputState = InputState{};
  doorNoteState = DoorNoteState{};
  callerLine = CallerLine{};
  reportStartUpFailures(false);
}

}  // namespace brondex
