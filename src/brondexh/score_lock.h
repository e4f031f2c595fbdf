// The lock that makes a node's update of the score file and the bulletins
// one step for every other node: re-read, merge, write the score file, write
// both bulletins. It is held on a lock file beside the score file, because
// the score file itself is replaced by a rename on every write and a lock on
// a replaced file no longer keeps the next writer out. Readers take no lock:
// they always find a whole file.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "system/file_lock.h"

namespace brondexh {

// As long as the sharing retry that the start-up asks of the system.
inline constexpr std::chrono::milliseconds kScoreLockPatience{10'000};

// The lock file for a score file: its name with ".LCK" added
// (QUIRDEL.SCR.LCK).
std::string scoreLockPath(std::string_view scoreFilePath);

// Waits at most `patience` for the lock. When another node keeps it that
// long, error 70 (permission denied, what DOS reported for a file another
// process held locked) goes to the trap.
sys::WholeFileLock lockScoreFile(std::string_view scoreFilePath,
                                 std::chrono::milliseconds patience = kScoreLockPatience);

}  // namespace brondexh
