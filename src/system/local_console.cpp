// The door's local console output. DOS function 06h reads a key when it is
// asked to write byte 255, so the door's output routine sends a blank in its
// place; everything else reaches the ANSI driver unchanged.
#include "system/local_console.h"

#include <string>

namespace sys {

void LocalConsole::consoleWrite(std::string_view bytes) {
  std::string shown(bytes);
  for (char& byte : shown) {
    if (static_cast<std::uint8_t>(byte) == 255) byte = ' ';
  }
  ansi_.write(shown);
  written(shown);
}

}  // namespace sys
