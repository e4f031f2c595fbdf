// RINSTR: position of the last occurrence of a find text, found as the first
// occurrence of the reversed find text in the reversed text.
#include "text/rinstr.h"

#include <string>

#include "text/bytes.h"
#include "text/reverse_string.h"

namespace text {

int RINSTR(std::string_view text, std::string_view find) {
  std::string reversedText(text);
  std::string reversedFind(find);
  reverseString(reversedText);
  reverseString(reversedFind);
  const int c = positionOf(reversedText, reversedFind);
  if (c == 0) return 0;
  // The match covers reversed positions c .. c+len(find)-1; its far end maps
  // back to the start of the occurrence in the original text.
  return static_cast<int>(text.size()) - static_cast<int>(find.size()) - c + 2;
}

}  // namespace text
