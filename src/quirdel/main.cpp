// The door as the BBS starts it, `quirdel CONFIG [WORDS...]`, or a tool for
// the sysop when the first argument starts with "--".
#include <string>
#include <vector>

#include "brondex/door_ended.h"
#include "quirdel/game.h"
#include "quirdel/tools.h"
#include "system/linux_machine.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments.front().starts_with("--")) {
    return quirdel::runTool(arguments);
  }
  sys::LinuxMachine machine(arguments, sys::LinuxMachine::Options{});
  try {
    quirdel::runGame();
  } catch (const brondex::DoorEnded&) {
  } catch (...) {
    // A failure while the door was already ending after another: it ends at once.
  }
  machine.restoreTerminal();
  // The BBS always gets 0 back.
  return 0;
}
