// `quirdel --watch [NODE]`: the sysop's view of a running door from any
// terminal. With a node it shows that door's screen as the door's own
// terminal would (the same console draws it), live, and sends the sysop's
// keys to the door as its local keyboard's; Ctrl-] leaves the watch and
// leaves the door as it was. Without one it lists the running doors of the
// installation, refreshed every second, to choose one from.
#pragma once

#include <cstdint>
#include <optional>

namespace sys {

// The key that leaves the watch, which no door takes: Ctrl-], as telnet's.
inline constexpr char kLeaveWatchKey = '\x1d';

// The tool's exit code: 0 when the sysop left or the door ended, 1 when no
// door could be watched.
int runWatch(std::optional<std::int16_t> node);

}  // namespace sys
