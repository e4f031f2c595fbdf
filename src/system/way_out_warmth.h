// The door ends by an exception: the end is found deep in a look for a key or
// a send (a hang-up, the time up, the sysop's hot key) and unwinds to main,
// which hands the line back. The first exception a process throws pays for
// the unwinder's start, its code paged in and its one-time set-up: about
// 40 us here, at the very moment a BBS waits for the door to go. One throw,
// caught at once, made while the door first waits for its caller pays that
// cost then instead (the figures are in docs/PERFORMANCE.md).
#pragma once

namespace sys {

// Throws and catches one exception, the first time only.
void warmWayOut();

}  // namespace sys
