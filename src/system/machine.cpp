#include "system/machine.h"

#include <cstdlib>

namespace sys {
namespace {
Machine* current = nullptr;
}

Machine& machine() {
  if (current == nullptr) std::abort();
  return *current;
}

void installMachine(Machine* installed) { current = installed; }

}  // namespace sys
