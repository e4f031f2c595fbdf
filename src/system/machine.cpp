#include "system/machine.h"

#include <cstdlib>

namespace sys {
namespace {
Machine* current = nullptr;
}

std::optional<std::string> EchoAhead::echoOf(std::uint8_t byte) const {
  constexpr std::uint8_t kBackspace = 8;
  constexpr std::uint8_t kDelete = 127;
  if (printable && byte >= 32 && byte <= 126) {
    const char echoed = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A')
                                                   : static_cast<char>(byte);
    return lead + echoed;
  }
  if (backspace && (byte == kBackspace || byte == kDelete)) return lead + "\b \b";
  return std::nullopt;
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
