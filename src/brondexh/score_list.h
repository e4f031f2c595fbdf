// The score list screen, shown on the "$" key and offered after every
// finished puzzle: the layout of the bulletins, each part in the colour its
// message line of BRONDEX.TXT gives, always in 80 columns.
#pragma once

#include <cstdint>
#include <string>

namespace brondexh {

// Sets the colour for the next piece of the list from a colour line: a
// colour code (long or short form) gives the colour, a line that begins with
// ESC "[" travels in front of the next text as it stands, and anything else
// leaves the default.
void applyListColour(std::string line, std::int16_t defaultFg, std::int16_t defaultBg);

// Shows the list and returns once the caller has pressed a key.
void showScoreList();

}  // namespace brondexh
