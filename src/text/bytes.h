// Small operations on byte strings of code page 437. Only the ASCII letters
// have a case; every other byte is left as it is. Positions are 1-based.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::string upperCase(std::string_view bytes);
std::string lowerCase(std::string_view bytes);

// 1-based position of the first occurrence of `find` at or after `start`;
// 0 when there is none. An empty find text is found at `start` when start
// lies within the text or just past it.
int positionOf(std::string_view bytes, std::string_view find, int start = 1);

// `count` copies of the blank.
std::string blanks(int count);

}  // namespace text
