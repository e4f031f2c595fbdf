// A door session without the game: the record's defaults, the test message
// file, and a caller on port 1 (or a local session), with the start time set
// to the machine's clock. For tests of single door operations.
#pragma once

#include <gtest/gtest.h>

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

class SessionFixture : public ::testing::Test {
 protected:
  SessionFixture();
  // Resets the record and applies the setup; the line is opened as the
  // start-up opens it, with the carrier watch on for a caller on a port.
  void startSession(const SessionSetup& setup = {});
  // Runs an operation that is expected to end the door; returns the exit code.
  template <typename Operation>
  std::int16_t expectDoorEnds(Operation&& operation);

  ScriptedMachine machine;
};

}  // namespace scripted

#include "brondex/door_ended.h"

namespace scripted {

template <typename Operation>
std::int16_t SessionFixture::expectDoorEnds(Operation&& operation) {
  try {
    operation();
  } catch (const brondex::DoorEnded& ended) {
    return ended.exitCode;
  }
  ADD_FAILURE() << "the door did not end";
  return -1;
}

}  // namespace scripted
