#include "system/clock_text.h"

namespace sys {
namespace {

int digitAt(std::string_view clock, std::size_t index) {
  if (index >= clock.size()) return 0;
  const char c = clock[index];
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

int twoDigitsAt(std::string_view clock, std::size_t index) {
  return digitAt(clock, index) * 10 + digitAt(clock, index + 1);
}

}  // namespace

std::int32_t clockToSeconds(std::string_view clock) {
  return twoDigitsAt(clock, 0) * 3600 + twoDigitsAt(clock, 3) * 60 + twoDigitsAt(clock, 6);
}

}  // namespace sys
