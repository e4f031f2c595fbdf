/*
 * Cuts bytes into lines in one forward scan, copying each without its end.
 */
#include "text/lines.h"

namespace text {

std::vector<std::string> splitLines(std::string_view bytes, int maxLines) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line end adds no empty line after it.
  while (start < bytes.size() && (maxLines < 0 || static_cast<int>(lines.size()) < maxLines)) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
    // Without this skip, "a\r\nb" would give an empty line between a and b.
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace text
