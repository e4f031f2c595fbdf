// State that the output, input and watchdog operations keep beside the
// session record: theirs alone, but reset with it.
#pragma once

#include <cstdint>
#include <string>

namespace brondex {

struct OutputState {
  std::string pendingColorSeq;
  std::string pendingCursorSeq;
  std::int16_t noNewline = 0;
};

struct WatchdogState {
  std::int16_t noKeySinceCheck = 0;
};

extern OutputState outputState;
extern WatchdogState watchdogState;

}  // namespace brondex
