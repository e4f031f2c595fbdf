// Shaping of one output line before its colour codes are rendered: centring
// by leading blanks and letter spreading. Both work on bytes, so a line's
// colour codes count towards its width; that is how the door has always
// measured lines, and sysops' screens are laid out around it.
#include "brondex/text_shaping.h"

#include <cstddef>

#include "brondex/session.h"
#include "text/bytes.h"

namespace brondex {

// A line that would move by a single blank stays flush left and leaves the
// request for the next line, so a nearly full line is never nudged. Hidden
// brackets ("FF") are dropped later by the auto-colouring, so their two
// bytes do not count here.
void centerText(std::string& line) {
  int length = static_cast<int>(line.size());
  if (session.autoColourBracket == "FF") length -= 2;
  const int width = session.screenWidth;
  if (length > width) return;
  const int pad = (width - length + 1) / 2;
  if (pad >= 2 && length + pad <= width) {
    line.insert(0, text::blanks(pad));
    session.centreNextLine = 0;
  }
}

void spreadText(std::string& line) {
  const std::string upper = text::upperCase(line);
  std::string spread;
  spread.reserve(upper.size() * 2);
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (i > 0) spread += ' ';
    spread += upper[i];
  }
  line = spread;
  session.spreadNextLine = 0;
}

// An empty pattern occurs nowhere: counting it at every position would tell
// the pager that a line is full of colour codes.
std::int16_t countOccurrences(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  std::int16_t count = 0;
  int hit = text::positionOf(text, pattern);
  while (hit != 0) {
    ++count;
    hit = text::positionOf(text, pattern, hit + 1);
  }
  return count;
}

}  // namespace brondex
