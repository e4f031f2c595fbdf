#include "brondex/config_line.h"

#include <vector>

#include "brondex/session.h"
#include "system/failure.h"
#include "system/files.h"
#include "text/lines.h"

namespace brondex {

namespace {
constexpr std::int32_t kLocationConfigLine = 60200;
// The message file's 90 lines are a few KiB; 4 MiB still holds a line of a
// MiB and the rest. Lines past it are not there (error 62).
constexpr std::size_t kMessageFileBytes = std::size_t{4} << 20;
}

std::string configLine(int lineNumber) {
  const sys::AtLocation here(kLocationConfigLine);
  if (!session.libConfigLines[lineNumber].empty()) return session.libConfigLines[lineNumber];
  const std::vector<std::string> lines =
      text::splitLines(sys::readWholeFile(session.libConfigPath, kMessageFileBytes), lineNumber);
  if (static_cast<int>(lines.size()) < lineNumber) sys::raiseFailure(sys::kErrorInputPastEnd);
  for (int n = 1; n <= lineNumber; ++n) session.libConfigLines[n] = lines[n - 1];
  return session.libConfigLines[lineNumber];
}

bool fileExists(std::string_view path) { return sys::fileCanBeOpened(path); }

}  // namespace brondex
