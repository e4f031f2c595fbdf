// EXTRACT and fieldText: delimited fields, as in the comma-separated entries
// of the score file. An empty field between two delimiters is a field of its
// own, so "a,,c" has three fields.
#include "text/extract.h"

#include <cstddef>

#include "text/bytes.h"

namespace text {

void EXTRACT(std::string_view text, std::string_view delimiter, int fieldNumber, int& start,
             int& length) {
  if (delimiter.empty() || fieldNumber < 1) {
    length = -1;
    return;
  }
  const int textLength = static_cast<int>(text.size());
  const int delimiterLength = static_cast<int>(delimiter.size());
  start = 1;
  int n = fieldNumber;
  for (;;) {
    const int b = positionOf(text, delimiter, start);
    --n;
    if (n == 0) {
      length = b != 0 ? b - start : textLength - start + 1;
      return;
    }
    if (b == 0) {
      length = 0;
      return;
    }
    start = b + delimiterLength;
  }
}

std::string fieldText(std::string_view text, std::string_view delimiter, int fieldNumber) {
  int start = 1;
  int length = 0;
  EXTRACT(text, delimiter, fieldNumber, start, length);
  if (length <= 0) return {};
  return std::string(text.substr(static_cast<std::size_t>(start - 1),
                                 static_cast<std::size_t>(length)));
}

}  // namespace text
