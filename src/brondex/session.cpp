#include "brondex/session.h"

#include "brondex/private_state.h"

namespace brondex {

DoorSession session;
OutputState outputState;
WatchdogState watchdogState;

void resetDoorState() {
  session = DoorSession{};
  outputState = OutputState{};
  watchdogState = WatchdogState{};
}

}  // namespace brondex
