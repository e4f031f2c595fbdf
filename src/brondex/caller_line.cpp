#include "brondex/caller_line.h"

#include "brondex/call_state.h"
#include "brondex/session.h"

namespace brondex {

void settleCallerLine() {
  if (callState.callerLine.choice.kind == sys::LineKind::kSerial) return;
  // Any port number other than 0 makes the carrier, time and output rules of
  // a remote caller apply; the line itself ignores it.
  if (session.comPort == 0) session.comPort = 1;
  session.noModem = 1;
}

}  // namespace brondex
