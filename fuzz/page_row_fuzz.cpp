// The pager's preparation of one file line, on arbitrary lines: the row must
// take exactly the 80 columns of the screen once its colour codes are
// rendered, and a line without codes is the line cut or padded with blanks.
// Codes that overlap ("@X@X0E", a code whose digits hold an at-sign) render
// by rules of their own and are left out of the width check.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brondex/colour_codes.h"
#include "brondex/pager.h"
#include "brondex/session.h"
#include "fuzz_support.h"

namespace {

using brondex::session;

constexpr std::size_t kColumns = 80;

bool codesApart(std::string_view row) {
  for (std::size_t at = row.find("@X"); at != std::string_view::npos; at = row.find("@X", at + 1)) {
    if (row.substr(at + 2, 2).find('@') != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static scripted::ScriptedMachine machine;
  static bool sessionReady = false;
  if (!sessionReady) {
    brondex::startFreshCall();
    session.screenWidth = 80;
    session.callerName = "JOHN SMITH";
    session.sysopName = "Sysop";
    session.bbsName = "The Board";
    sessionReady = true;
  }
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string row = brondex::pageRow(line);
  if (line.find('@') == std::string_view::npos) {
    std::string expected(line.substr(0, kColumns));
    expected.resize(kColumns, ' ');
    FUZZ_CHECK(row == expected);
  }
  const brondex::RenderedLine shown = brondex::renderColourCodes(row);
  if (codesApart(row)) FUZZ_CHECK(shown.plain.size() == kColumns);
  return 0;
}
