// expandShortColourCodes on arbitrary lines: "@", two characters, "@" turns
// into "@X" and the two characters in the same four bytes, an at-sign that
// ends no code may open the next one, and nothing else changes. Checked
// against a reading of that rule written apart from the door's own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "brondex/template_codes.h"
#include "fuzz_support.h"

namespace {

std::string expandedByTheRule(const std::string& line) {
  std::string out = line;
  std::size_t open = out.find('@');
  while (open != std::string::npos) {
    const std::size_t close = out.find('@', open + 1);
    if (close == std::string::npos) break;
    if (close - open == 3) {
      out.replace(open, 4, "@X" + line.substr(open + 1, 2));
      open = out.find('@', close + 1);
    } else {
      open = close;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string given(reinterpret_cast<const char*>(data), size);
  std::string line = given;
  brondex::expandShortColourCodes(line);
  FUZZ_CHECK(line.size() == given.size());
  FUZZ_CHECK(line == expandedByTheRule(given));
  return 0;
}
