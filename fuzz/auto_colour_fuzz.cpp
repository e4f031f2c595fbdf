// autoColourText on arbitrary lines with arbitrary class colours. The first
// five bytes give the colours of upper-case letters, lower-case letters,
// digits, brackets and "other" (a byte below 0x80 leaves "other" empty), the
// sixth the colour in effect; the rest is the line. The call must use up the
// request and put every colour back, leave a line without brackets alone,
// and only add colour codes: taken out again they give the line, less what
// the hiding colour FF dropped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brondex/session.h"
#include "brondex/template_codes.h"
#include "fuzz_support.h"

namespace {

using brondex::session;

constexpr char kHex[] = "0123456789ABCDEF";

std::string colourOf(std::uint8_t byte) { return {kHex[byte >> 4], kHex[byte & 15]}; }

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The line without its "@X" codes; false when a code lacks its two digits.
bool withoutCodes(std::string_view coloured, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < coloured.size(); ++i) {
    if (coloured[i] == '@') {
      if (i + 3 >= coloured.size()) return false;
      if (coloured.substr(i, 2) != "@X" || !isHex(coloured[i + 2]) || !isHex(coloured[i + 3])) {
        return false;
      }
      i += 3;
      continue;
    }
    out += coloured[i];
  }
  return true;
}

bool isSubsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (const char c : whole) {
    if (at < part.size() && part[at] == c) ++at;
  }
  return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static scripted::ScriptedMachine machine;
  if (size < 6) return 0;
  brondex::startFreshCall();
  session.autoColourUpper = colourOf(data[0]);
  session.autoColourLower = colourOf(data[1]);
  session.autoColourDigit = colourOf(data[2]);
  session.autoColourBracket = colourOf(data[3]);
  session.autoColourOther = data[4] < 0x80 ? std::string() : colourOf(data[4]);
  session.autoColourOnce = 1;
  session.currentFg = static_cast<std::int16_t>(data[5] % 32);
  session.currentBg = static_cast<std::int16_t>((data[5] >> 5) % 8);
  const bool hiding = session.autoColourUpper == "FF" || session.autoColourLower == "FF" ||
                      session.autoColourDigit == "FF" || session.autoColourBracket == "FF" ||
                      session.autoColourOther == "FF";
  const std::string given(reinterpret_cast<const char*>(data + 6), size - 6);

  std::string line = given;
  brondex::autoColourText(line);

  FUZZ_CHECK(session.autoColourOnce == 0);
  FUZZ_CHECK(session.autoColourUpper == "0B" && session.autoColourLower == "0A" &&
             session.autoColourDigit == "0C" && session.autoColourBracket == "0F" &&
             session.autoColourOther.empty());
  if (given.find_first_of("([<{}>])") == std::string::npos) FUZZ_CHECK(line == given);
  if (given.find('@') == std::string::npos) {
    std::string text;
    FUZZ_CHECK(withoutCodes(line, text));
    if (hiding) {
      FUZZ_CHECK(isSubsequence(text, given));
    } else {
      FUZZ_CHECK(text == given);
    }
  }
  return 0;
}
