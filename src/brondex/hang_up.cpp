#include "brondex/hang_up.h"

#include "brondex/output.h"
#include "brondex/session.h"
#include "system/machine.h"

namespace brondex {
namespace {
constexpr double kModemPauseSeconds = 2.0;
}

void hangUp() {
  if (session.noModem != 0) return;
  sys::SerialKit& line = sys::machine().line;
  line.setDtr(false);
  // The commands must reach the modem although the carrier is gone.
  line.setCarrierWatch(0);
  line.purgeReceive();
  line.sendString("+++AT\r\n");
  delaySeconds(kModemPauseSeconds);
  line.purgeReceive();
  line.sendString("+++ATH1\r\n");
  delaySeconds(kModemPauseSeconds);
}

}  // namespace brondex
