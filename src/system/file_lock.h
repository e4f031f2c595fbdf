// An exclusive lock on a whole file, as nodes of a BBS take while one of
// them updates a file they share. fcntl locks: other processes wait, the
// holder's own descriptors do not; the lock goes with the descriptor.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

#include "system/descriptor.h"

namespace sys {

// Asked between tries while another process holds a lock: true ends the
// wait at once, as if the patience had run out. The Linux machine answers
// whether the BBS has asked the door to end (SIGTERM), so that a lock held
// elsewhere cannot keep a door the BBS is ending.
void setLockWaitEnd(bool (*endRequested)());

class WholeFileLock {
 public:
  // Opens (creating when missing) and locks the file, retrying while another
  // process holds it, for at most `patience`; empty when it stayed locked.
  // A file that cannot be opened raises its error number; a symbolic link or
  // something that is no regular file in its place raises 70. A file it
  // creates is open to the door's user and group only (0660).
  static std::optional<WholeFileLock> acquire(std::string_view path,
                                              std::chrono::milliseconds patience);

  WholeFileLock(WholeFileLock&& other) noexcept = default;
  WholeFileLock& operator=(WholeFileLock&&) = delete;
  WholeFileLock(const WholeFileLock&) = delete;

 private:
  // Closing the descriptor releases the lock.
  explicit WholeFileLock(Descriptor fd) : fd_(std::move(fd)) {}
  Descriptor fd_;
};

}  // namespace sys
