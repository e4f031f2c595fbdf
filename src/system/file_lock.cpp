#include "system/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "system/failure.h"
#include "system/files.h"

namespace sys {
namespace {
constexpr std::chrono::milliseconds kRetryPause{20};
bool (*lockWaitEnd)() = nullptr;

// The door's user and its group: every node, and no one else. A process
// that can open the file at all can hold a lock on it and keep every node
// from saving.
constexpr mode_t kLockFileMode = 0660;

[[noreturn]] void raiseErrno(int failure) {
  raiseFailure(static_cast<std::int16_t>(errorNumberForErrno(failure)));
}

// Opens the lock file, creating it when missing. A symbolic link in its
// place is never followed (a dangling one would make the door create its
// target), and only a regular file is taken: both raise 70. A file the door
// creates gets its mode whatever the umask; one it finds and owns loses what
// it gave others.
Descriptor openLockFile(const std::string& host) {
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  bool created = true;
  Descriptor file(::open(host.c_str(), kFlags | O_CREAT | O_EXCL, kLockFileMode));
  if (!file.isOpen() && errno == EEXIST) {
    created = false;
    file = Descriptor(::open(host.c_str(), kFlags));
  }
  if (!file.isOpen()) raiseErrno(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    raiseFailure(kErrorPermissionDenied);
  }
  if (created) {
    (void)::fchmod(file.get(), kLockFileMode);
  } else if (info.st_uid == ::geteuid() && (info.st_mode & S_IRWXO) != 0) {
    (void)::fchmod(file.get(), info.st_mode & 07770);
  }
  return file;
}
}  // namespace

void setLockWaitEnd(bool (*endRequested)()) { lockWaitEnd = endRequested; }

std::optional<WholeFileLock> WholeFileLock::acquire(std::string_view path,
                                                    std::chrono::milliseconds patience) {
  forgetCheckedFile();
  Descriptor file = openLockFile(hostPath(path));
  const auto giveUpAt = std::chrono::steady_clock::now() + patience;
  for (;;) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(file.get(), F_SETLK, &whole) == 0) return WholeFileLock(std::move(file));
    const int failure = errno;
    if (failure != EACCES && failure != EAGAIN && failure != EINTR) raiseErrno(failure);
    if (std::chrono::steady_clock::now() >= giveUpAt ||
        (lockWaitEnd != nullptr && lockWaitEnd())) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace sys
