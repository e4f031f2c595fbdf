// Numbered lines of the message file BRONDEX.TXT, cached: a line costs a file
// read the first time it is asked for (an empty one every time).
#pragma once

#include <string>

namespace brondex {

// Line n (1..100); a file with fewer lines raises error 62.
std::string configLine(int lineNumber);

// True when the file can be opened for reading.
bool fileExists(std::string_view path);

}  // namespace brondex
