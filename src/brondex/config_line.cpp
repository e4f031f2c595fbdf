#include "brondex/config_line.h"

#include <vector>

#include "brondex/session.h"
#include "system/failure.h"
#include "system/files.h"
#include "text/lines.h"

namespace brondex {

namespace {
constexpr std::int32_t kLocationConfigLine = 60200;
}

std::string configLine(int lineNumber) {
  const sys::AtLocation here(kLocationConfigLine);
  if (!session.libConfigLines[lineNumber].empty()) return session.libConfigLines[lineNumber];
  const std::vector<std::string> lines =
      text::splitLines(sys::readWholeFile(session.libConfigPath), lineNumber);
  if (static_cast<int>(lines.size()) < lineNumber) sys::raise(sys::kErrorInputPastEnd);
  for (int n = 1; n <= lineNumber; ++n) session.libConfigLines[n] = lines[n - 1];
  return session.libConfigLines[lineNumber];
}

bool fileExists(std::string_view path) { return sys::fileCanBeOpened(path); }

}  // namespace brondex
