// The pager's preparation of one file line, on arbitrary lines: the row must
// take exactly the 80 columns of the screen once its colour codes are
// rendered, whatever codes and text the line holds, and a line without
// codes is the line cut or padded with blanks.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static scripted::ScriptedMachine machine;
  static bool sessionReady = false;
  if (!sessionReady) {
    brondex::resetDoorState();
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
  FUZZ_CHECK(shown.plain.size() == kColumns);
  return 0;
}
