// The caller on a TCP connection that the BBS accepted and handed down (the
// DOOR32.SYS way): telnet on the wire, handled with libtelnet, so that the
// door reads the caller's keys and nothing of the protocol.
#pragma once

#include <chrono>
#include <memory>

#include "system/linux_line.h"

namespace sys {

// Takes over the connected socket `fd` and sends the door's opening telnet
// negotiation. The socket stays open when the line goes: it is the BBS's,
// and a BBS that resumes the call after the door still needs it.
std::unique_ptr<StreamLine> openSocketLine(int fd, std::chrono::milliseconds sendStallLimit);

}  // namespace sys
