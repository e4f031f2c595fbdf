// RINSTR: the 1-based position of the last occurrence of a find text.
#pragma once

#include <string_view>

namespace text {

// 0 when the find text does not occur.
int RINSTR(std::string_view text, std::string_view find);

}  // namespace text
