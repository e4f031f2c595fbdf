// For now the file is shown from top to bottom in one pass, line by line,
// followed by the pause prompt; paging by keys comes with the full pager.
#include "brondex/pager.h"

#include <string>
#include <vector>

#include "brondex/error_trap.h"
#include "brondex/input.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "system/failure.h"
#include "system/files.h"
#include "text/lines.h"

namespace brondex {

namespace {
constexpr std::int32_t kLocationPager = 60400;
}

void showFile(std::string_view fileName) {
  const sys::AtLocation here(kLocationPager);
  requireFile(fileName);
  for (const std::string& line : text::splitLines(sys::readWholeFile(fileName))) printText(line);
  pausePrompt();
  session.pagerMustReachEnd = 0;
}

void showFileToEnd(std::string_view fileName) {
  session.pagerMustReachEnd = 1;
  showFile(fileName);
}

}  // namespace brondex
