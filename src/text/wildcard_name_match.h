// DOS 8.3 name patterns with "?" and "*", as the drop-file names are matched:
// both names are expanded to an 8-byte name field, ".", and a 3-byte
// extension field, then compared position by position. Case matters.
#pragma once

#include <cstdint>
#include <string_view>

namespace text {

// -1 when the name matches the pattern, 0 when it does not.
std::int16_t wildcardNameMatch(std::string_view pattern, std::string_view name);

}  // namespace text
