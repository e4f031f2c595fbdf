/*
 * Brings the global session record and the scripted machine to the state of a call in progress.
 * Defaults go in first so that the setup's values replace them, then the line is opened, and the
 * status line is built and drawn last.
 */
#include "support/door_session.h"

#include "brondex/session.h"
#include "brondex/start_up.h"
#include "brondex/status_line.h"
#include "system/clock_text.h"

namespace scripted {

void startDoorSession(ScriptedMachine& machine, const SessionSetup& setup,
                      const std::string& messageFile, const std::string& errorLogPath) {
  using brondex::session;
  session.programTitle = "Quirdel";
  session.programVersion = "v2.5";
  session.programBaseName = "QUIRDEL";
  brondex::setSessionDefaults();
  session.libConfigPath = messageFile;
  session.errorLogPath = errorLogPath;
  session.comPort = setup.comPort;
  // Port 0 means a local session: noModem becomes 1, the open below leaves the port closed, and
  // the carrier watch stays off.
  session.noModem = setup.comPort == 0 ? 1 : 0;
  session.ansiEnabled = setup.ansiEnabled;
  session.colourChoice = setup.colourChoice;
  session.soundEnabled = setup.soundEnabled;
  session.soundChoice = setup.soundChoice;
  session.secondsAllowed = setup.secondsAllowed;
  session.callerName = setup.callerName;
  session.multitaskerPresent = 1;
  session.startSeconds = sys::clockToSeconds(machine.timeOfDay());
  // open takes this by reference, so it needs a variable; the scripted machine ignores it.
  std::int16_t irq = 0;
  machine.open(session.comPort, irq, 0, 0, 0, 0, 0, 0);
  machine.setCarrierWatch(session.comPort != 0 ? 1 : 0);
  brondex::buildStatusLineTemplates();
  session.secondsLeft = session.secondsAllowed;
  brondex::drawStatusLine();
}

}  // namespace scripted
