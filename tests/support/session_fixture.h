// A door session without the game, with the test message file, for tests of
// single door operations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "support/door_session.h"
#include "support/expect_door_ends.h"
#include "support/scripted_machine.h"

namespace scripted {

// Fails the running test when the door wrote an escape sequence on the
// sysop's screen, or sent one to the caller, that the ANSI console's model
// does not understand, and shows where the first one ends.
void expectSequencesUnderstood(const ScriptedMachine& machine);

class SessionFixture : public ::testing::Test {
 protected:
  SessionFixture();
  // Every session test also checks what reached the sysop's screen.
  ~SessionFixture() override;
  // Resets the record and applies the setup; the line is opened as the
  // start-up opens it, with the carrier watch on for a caller on a port.
  void startSession(const SessionSetup& setup = {});
  // Runs an operation that is expected to end the door; returns the exit code.
  template <typename Operation>
  std::int16_t expectDoorEnds(Operation&& operation);

  ScriptedMachine machine;
};

}  // namespace scripted

namespace scripted {

template <typename Operation>
std::int16_t SessionFixture::expectDoorEnds(Operation&& operation) {
  return scripted::expectDoorEnds(std::forward<Operation>(operation));
}

}  // namespace scripted
