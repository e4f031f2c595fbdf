// The door as the BBS starts it, `quirdel CONFIG [WORDS...]`, or a tool for
// the sysop when the first argument starts with "--".
#include <algorithm>
#include <string>
#include <vector>

#include "brondex/command_line.h"
#include "brondex/door_ended.h"
#include "quirdel/game.h"
#include "quirdel/tools.h"
#include "system/files.h"
#include "system/linux_machine.h"
#include "system/watch_client.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments.front() == quirdel::kCheckTool) {
    const std::vector<std::string> doorWords(arguments.begin() + 1, arguments.end());
    sys::LinuxMachine machine(doorWords, {.useTerminal = false, .noWaiting = true});
    return quirdel::checkInstallation();
  }
  if (!arguments.empty() && arguments.front() == quirdel::kWatchTool) {
    const quirdel::WatchRequest request = quirdel::watchRequest(arguments);
    if (request.misuse.exitCode != quirdel::kToolDone) {
      sys::writeStandardError(request.misuse.errors);
      return request.misuse.exitCode;
    }
    return sys::runWatch(request.node);
  }
  if (!arguments.empty() && arguments.front().starts_with("--")) {
    return quirdel::runTool(arguments);
  }
  // Whether the caller is on standard I/O must be known before anything is
  // drawn; the door's own splitter decides it, so that a Linux path with a
  // directory named stdio is no STDIO keyword. The tail is the arguments
  // joined by blanks, as the door reads it.
  std::string tail;
  for (const std::string& argument : arguments) tail += (tail.empty() ? "" : " ") + argument;
  const std::vector<std::string> words = brondex::splitCommandLine(tail);
  sys::LinuxMachine::Options options;
  options.callerOnStandardIo = std::find(words.begin(), words.end(), "STDIO") != words.end();
  options.offerWatch = true;
  sys::LinuxMachine machine(arguments, options);
  try {
    quirdel::startFreshCall();
    quirdel::runGame();
  } catch (const brondex::DoorEnded&) {
  } catch (...) {
    // A failure while the door was already ending after another: it ends at once.
  }
  machine.restoreTerminal();
  // The BBS always gets 0 back.
  return 0;
}
