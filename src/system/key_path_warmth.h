// Between two keys a door sleeps for milliseconds, and on a shared machine
// its code leaves the caches meanwhile: the key's way then stalls on one
// line of code after another, each fetched only once the one before has
// run. Asked for all at once when the door wakes, the same lines come in
// side by side, and the echo goes out a few microseconds sooner (the figures
// are in docs/PERFORMANCE.md).
//
// The program's linker script (src/quirdel/key_path.ld) gathers that code in
// one section and marks where it begins and ends; a program linked without
// it (the tests, the sanitizer builds) has no marks, and nothing is asked.
#pragma once

namespace sys {

// Asks for the key path's code, a cache line at a time, without waiting for
// any of it.
void warmKeyPath();

}  // namespace sys
