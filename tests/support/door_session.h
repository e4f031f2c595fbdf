// A door session without the game on a scripted machine: the record's
// defaults, a message file, and a caller on port 1 (or a local session), with
// the start time set to the machine's clock, the line opened as the start-up
// opens it and the status line drawn. Shared by the tests and the fuzz
// targets, so it needs no test framework.
#pragma once

#include <cstdint>
#include <string>

#include "support/scripted_machine.h"

namespace scripted {

struct SessionSetup {
  std::int16_t comPort = 1;
  std::int16_t ansiEnabled = 1;
  std::int16_t colourChoice = -1;
  std::int16_t soundEnabled = 0;
  std::int16_t soundChoice = -1;
  std::int32_t secondsAllowed = 3600;
  std::string callerName = "JOHN SMITH";
};

// Resets the record and applies the setup; the carrier watch is on for a
// caller on a port.
void startDoorSession(ScriptedMachine& machine, const SessionSetup& setup,
                      const std::string& messageFile, const std::string& errorLogPath);

}  // namespace scripted
