#pragma once

#include <string>

namespace text {

void reverseString(std::string& text);

}  // namespace text
