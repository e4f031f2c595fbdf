// Case changes, searching and blank padding for CP437 byte strings. Bytes
// above 127 are box-drawing and accented characters that the door must pass
// through untouched, so only the ASCII letters change case.
#include "text/bytes.h"

#include <cstddef>

namespace text {

std::string upperCase(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string lowerCase(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A start below 1 searches from the beginning, as a caller counting back from
// a position would expect, rather than failing.
int positionOf(std::string_view bytes, std::string_view find, int start) {
  if (start < 1) start = 1;
  const auto from = static_cast<std::size_t>(start - 1);
  if (from > bytes.size()) return 0;
  const std::size_t at = bytes.find(find, from);
  if (at == std::string_view::npos) return 0;
  return static_cast<int>(at) + 1;
}

std::string blanks(int count) {
  if (count <= 0) return {};
  return std::string(static_cast<std::size_t>(count), ' ');
}

}  // namespace text
