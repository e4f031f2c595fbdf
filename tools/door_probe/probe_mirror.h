// The door's stand-in for the echo figures' floor: the least a program can
// do on the same line, show the instructions question and echo each key as
// the door does (a backspace as BS, blank, BS), waiting in poll(2) between
// keys. What the line and the machine cost shows as its latency; what the
// door adds is the difference.
#pragma once

#include <string>
#include <vector>

namespace probe {

// The words the probe gives a door: STDIO, SOCKET:n, or none for the pty
// that PORTDEVICE names. Returns when the caller has gone.
int runMirror(const std::vector<std::string>& words);

}  // namespace probe
