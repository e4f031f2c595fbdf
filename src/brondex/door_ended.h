// The end of the program. endDoor never returns: it throws this, and the
// program's entry (or a test) catches it and leaves with its exit code. It is
// not a std::exception, so nothing that traps failures can swallow it.
#pragma once

#include <cstdint>

namespace brondex {

struct DoorEnded {
  std::int16_t exitCode = 0;
};

}  // namespace brondex
