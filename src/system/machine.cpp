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

Machine* installMachine(Machine* installed) {
  Machine* replaced = current;
  current = installed;
  return replaced;
}

}  // namespace sys
