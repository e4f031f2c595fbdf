// wildcardNameMatch on arbitrary patterns and names: the first input byte
// says how many of the next bytes are the pattern, the rest is the name.
// Besides not failing, the match must answer only -1 or 0, a name without
// wildcard characters (nor a leading dot) must match itself, two such names
// must match each other alike in either order, and "*.*" must match every
// name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "text/wildcard_name_match.h"

namespace {

// A name that starts with its dot stands for any name, as "*" would.
bool hasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos || name.starts_with('.');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t patternSize = std::min<std::size_t>(data[0], size - 1);
  const std::string_view pattern(reinterpret_cast<const char*>(data + 1), patternSize);
  const std::string_view name(reinterpret_cast<const char*>(data + 1 + patternSize),
                              size - 1 - patternSize);

  const std::int16_t match = text::wildcardNameMatch(pattern, name);
  FUZZ_CHECK(match == -1 || match == 0);
  FUZZ_CHECK(text::wildcardNameMatch("*.*", name) == -1);
  FUZZ_CHECK(text::wildcardNameMatch("*.*", pattern) == -1);
  if (!hasWildcards(name)) FUZZ_CHECK(text::wildcardNameMatch(name, name) == -1);
  if (!hasWildcards(pattern) && !hasWildcards(name)) {
    FUZZ_CHECK(text::wildcardNameMatch(name, pattern) == match);
  }
  return 0;
}
