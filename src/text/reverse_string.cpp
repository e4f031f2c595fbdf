// In-place reversal of a byte string; RINSTR searches the reversed text so
// that a forward search finds the last occurrence.
#include "text/reverse_string.h"

#include <cstddef>
#include <utility>

namespace text {

void reverseString(std::string& text) {
  const std::size_t length = text.size();
  for (std::size_t i = 0; i < length / 2; ++i) {
    std::swap(text[i], text[length - 1 - i]);
  }
}

}  // namespace text
