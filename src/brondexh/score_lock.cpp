#include "brondexh/score_lock.h"

#include <optional>
#include <utility>

#include "system/failure.h"
#include "system/files.h"

namespace brondexh {
namespace {
constexpr std::int32_t kLocationLock = 60530;
}

// Beside the file the host finds for the score file's name, so that every
// node names the same lock file however the sysop spelled the name.
std::string scoreLockPath(std::string_view scoreFilePath) {
  return sys::hostPath(scoreFilePath) + ".LCK";
}

sys::WholeFileLock lockScoreFile(std::string_view scoreFilePath,
                                 std::chrono::milliseconds patience) {
  const sys::AtLocation here(kLocationLock);
  std::optional<sys::WholeFileLock> lock =
      sys::WholeFileLock::acquire(scoreLockPath(scoreFilePath), patience);
  if (!lock) sys::raiseFailure(sys::kErrorPermissionDenied);
  return std::move(*lock);
}

}  // namespace brondexh
