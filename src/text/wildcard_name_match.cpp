// DOS-style matching of 8.3 file names against patterns with "?" and "*".
// Both names are first laid out the way DOS lays out a name in a file control
// block (8-byte name, ".", 3-byte extension), so "*" fills only its own field
// and overlong parts are cut, then the two layouts are compared byte by byte.
#include "text/wildcard_name_match.h"

#include <array>
#include <cstddef>

namespace text {
namespace {

constexpr std::size_t kNameWidth = 8;
constexpr std::size_t kExtensionWidth = 3;
constexpr std::size_t kDotIndex = kNameWidth;
constexpr std::size_t kLayoutWidth = kNameWidth + 1 + kExtensionWidth;

using Layout = std::array<char, kLayoutWidth>;

// Moves pos past the next "." (or to the end when there is none).
void skipPastDot(std::string_view source, std::size_t& pos) {
  while (pos < source.size() && source[pos] != '.') ++pos;
  if (pos < source.size()) ++pos;
}

// Fills out[first .. first+width) from source at pos, leaving pos at the
// start of the next field. Zero bytes mark positions the source left empty,
// which is what lets "?" tell DORINFO1 from DORINFO.
void fillField(std::string_view source, std::size_t& pos, Layout& out, std::size_t first,
               std::size_t width, bool isNameField) {
  std::size_t i = 0;
  while (i < width) {
    if (pos >= source.size()) {
      for (; i < width; ++i) out[first + i] = '\0';
      return;
    }
    const char c = source[pos];
    if (c == '*') {
      for (; i < width; ++i) out[first + i] = '*';
      ++pos;
      skipPastDot(source, pos);
      return;
    }
    if (c == '.') {
      // A name that starts with its dot (".DAT") stands for any name.
      const char fill = (isNameField && i == 0) ? '*' : '\0';
      for (; i < width; ++i) out[first + i] = fill;
      ++pos;
      return;
    }
    out[first + i] = c;
    ++i;
    ++pos;
  }
  skipPastDot(source, pos);
}

Layout layOut(std::string_view source) {
  Layout out{};
  std::size_t pos = 0;
  fillField(source, pos, out, 0, kNameWidth, true);
  out[kDotIndex] = '.';
  fillField(source, pos, out, kDotIndex + 1, kExtensionWidth, false);
  return out;
}

}  // namespace

std::int16_t wildcardNameMatch(std::string_view pattern, std::string_view name) {
  const Layout wanted = layOut(pattern);
  const Layout given = layOut(name);
  for (std::size_t i = 0; i < kLayoutWidth; ++i) {
    const char p = wanted[i];
    const char n = given[i];
    if (p == '*') continue;
    if (p == '?') {
      if (n == '\0') return 0;
      continue;
    }
    if (p != n) return 0;
  }
  return -1;
}

}  // namespace text
