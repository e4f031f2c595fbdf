// The check that an operation ends the door in order, for the session and
// whole-call fixtures alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "brondex/door_ended.h"

namespace scripted {

// Runs an operation that is expected to end the door; returns the exit code.
template <typename Operation>
std::int16_t expectDoorEnds(Operation&& operation) {
  try {
    operation();
  } catch (const brondex::DoorEnded& ended) {
    return ended.exitCode;
  }
  ADD_FAILURE() << "the door did not end";
  return -1;
}

}  // namespace scripted
