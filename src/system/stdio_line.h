// The caller on the door's own standard input and output, for BBSes that run
// doors on a pty or on redirected stdio (and for inetd, socat, tcpserver):
// the BBS speaks telnet or SSH itself and hands the door clean bytes.
#pragma once

#include <chrono>
#include <memory>

#include "system/linux_line.h"

namespace sys {

// Reads and writes descriptors 0 and 1 without blocking; a tty there is put
// in raw mode. Both are left as they were when the line is destroyed.
std::unique_ptr<StreamLine> openStdioLine(std::chrono::milliseconds sendStallLimit);

}  // namespace sys
