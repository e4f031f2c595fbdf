// The door's machine on Linux: the monotonic clock as the PC timer, the
// sysop's terminal as the local screen and keyboard, signals as the break
// keys and the BBS's hang-up, and poll(2) as the time-slice release, so that
// a waiting door sleeps until a key, a signal or the next whole second.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/machine.h"

namespace sys {

class TerminalConsole;

class LinuxMachine {
 public:
  struct Options {
    // Draw the sysop's screen and read local keys when there is a terminal.
    bool useTerminal = true;
    // Timer waits and time slices return at once (a sysop's check of the
    // installation reads files and shows nothing).
    bool noWaiting = false;
    // The caller is on the door's standard input and output (the door's
    // command line names STDIO): the terminal is the caller's from the start
    // and is never drawn on. The door's own word splitter decides this.
    bool callerOnStandardIo = false;
    // Offer the sysop's screen to `quirdel --watch` once the node is known.
    bool offerWatch = false;
  };

  // The arguments after the program's name form the command tail.
  LinuxMachine(std::vector<std::string> arguments, Options options);
  ~LinuxMachine();
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  Machine& machine();
  // Puts the sysop's terminal back before the program leaves.
  void restoreTerminal();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace sys
