#include "brondex/session.h"

#include "brondex/call_state.h"
#include "system/failure.h"

namespace brondex {

DoorSession session;
CallState callState;

void startFreshCall() {
  session = DoorSession{};
  callState = CallState{};
  sys::markLocation(0);
}

}  // namespace brondex
