// Lines of a text file. Lines end in CR LF as DOS writes them; a lone LF (a
// file edited on Linux) or a lone CR ends a line too. A last line without
// its end still counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

// At most `maxLines` lines (all when negative).
std::vector<std::string> splitLines(std::string_view bytes, int maxLines = -1);

}  // namespace text
