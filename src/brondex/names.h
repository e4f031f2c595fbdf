#pragma once

#include <string>
#include <string_view>

namespace brondex {

// A name with capital initials: only the blank separates words, so JEAN-LUC
// becomes Jean-luc.
std::string capitaliseWords(std::string_view name);

}  // namespace brondex
