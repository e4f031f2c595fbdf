// Shaping of one output line before its colour codes are rendered: centring
// by leading blanks and letter spreading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brondex {

// Pads the line with leading blanks to centre it on `screenWidth` and clears
// `centreNextLine`; a line that cannot be shifted by 2 or more is left alone
// and the request stays for the next line.
void centerText(std::string& line);

// Upper-cases a-z and puts a blank after every byte but the last; clears
// `spreadNextLine`.
void spreadText(std::string& line);

// Positions at which the pattern occurs, overlapping ones included.
std::int16_t countOccurrences(std::string_view text, std::string_view pattern);

}  // namespace brondex
