#include "brondex/hang_up.h"

#include "brondex/output.h"
#include "brondex/session.h"
#include "system/machine.h"

namespace brondex {
namespace {
constexpr double kModemPauseSeconds = 2.0;
}

void hangUp() {
  sys::SerialKit& line = sys::machine().line;
  // Modem commands on a line without a modem would only delay the exit the
  // BBS is waiting for.
  if (session.noModem != 0 || !line.hasModem()) return;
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
