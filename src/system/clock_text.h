// Clock texts as the door counts them: "hh:mm:ss" to seconds since midnight.
#pragma once

#include <cstdint>
#include <string_view>

namespace sys {

// Characters 1-2, 4-5 and 7-8 as hours, minutes and seconds, unchecked; a
// text shorter than that, or a non-digit, counts its missing digits as 0.
std::int32_t clockToSeconds(std::string_view clock);

}  // namespace sys
