// How the caller is reached on Linux, beside the serial port of the session
// record: a BBS may run the door on its standard input and output, or hand it
// an already-connected socket. The STDIO and SOCKET:n keywords, DOOR32.SYS and
// the COM0:STDIO and COM0:SOCKETn forms of DOOR.SYS choose it.
#pragma once

#include "system/machine.h"

namespace brondex {

struct CallerLine {
  sys::LineChoice choice;
  // STDIO on the command line: stdio whatever the drop file says.
  bool stdioKeyword = false;
  // DOOR32.SYS said comm type 0 and the line was asked for only if its
  // handle turned out a connected socket, so that --check can say which.
  bool localUnlessConnected = false;
};

// A caller on standard I/O or a socket is remote whatever the port says, and
// no modem is there to hang up.
void settleCallerLine();

}  // namespace brondex
