// REPLACST: replace every occurrence of a find text, each search resuming
// behind the text just inserted, so a replacement that holds the find text is
// never rescanned and the loop always ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

struct ReplaceOutcome {
  std::int16_t changed = 0;  // -1 when at least one replacement was made
  std::int16_t failed = 0;   // -1 when the find text is empty
};

ReplaceOutcome REPLACST(std::string& text, std::string_view find, std::string_view replacement);

}  // namespace text
