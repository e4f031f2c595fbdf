// Reading the leading number of a text (configuration values, drop-file
// lines, score entries) and writing numbers back for the caller's screen and
// for data files. Parsing and printing go through <charconv> so they are
// exact and do not depend on the C locale's decimal point.
#include "text/numbers.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

namespace text {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view digitsAt(std::string_view bytes, std::size_t from) {
  std::size_t end = from;
  while (end < bytes.size() && isDigit(bytes[end])) ++end;
  return bytes.substr(from, end - from);
}

std::string shortestForm(double value) {
  // -0.0 comes out of sums like -1 + 1 in scores and must not show as "-0".
  if (value == 0) value = 0.0;
  // Plain shortest form would print a score of 100000 as "1e+05"; keep
  // ordinary magnitudes in positional notation and allow an exponent only
  // where positional digits would run long.
  const double magnitude = std::fabs(value);
  const bool positional = value == 0 || (magnitude >= 1e-6 && magnitude < 1e16);
  char buffer[64];
  const auto result = positional
                          ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::fixed)
                          : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// floor(3) of a finite value, exactly, without the maths library, which the
// door does not map for it.
double wholeBelow(double value) {
  // From 2^52 up every double is a whole number.
  if (!(std::fabs(value) < 0x1p52)) return value;
  const double truncated = static_cast<double>(static_cast<std::int64_t>(value));
  return truncated > value ? truncated - 1.0 : truncated;
}

}  // namespace

double numericValue(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] == ' ') ++pos;

  bool negative = false;
  if (pos < bytes.size() && (bytes[pos] == '+' || bytes[pos] == '-')) {
    negative = bytes[pos] == '-';
    ++pos;
  }

  const std::size_t numberStart = pos;
  const std::string_view whole = digitsAt(bytes, pos);
  pos += whole.size();
  std::string_view fraction;
  if (pos < bytes.size() && bytes[pos] == '.') {
    fraction = digitsAt(bytes, pos + 1);
    pos += 1 + fraction.size();
  }
  if (whole.empty() && fraction.empty()) return 0.0;

  const std::string_view number = bytes.substr(numberStart, pos - numberStart);
  double value = 0.0;
  const auto result =
      std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large for a double when any digit before the point is not zero;
    // otherwise the number is too small to tell from zero.
    const bool large = whole.find_first_not_of('0') != std::string_view::npos;
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (value == 0) return 0.0;
  return negative ? -value : value;
}

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double below = wholeBelow(value);
  // The difference is exact except for values just below zero, where it may
  // round up towards 1 but never onto 0.5, so the comparison still holds.
  const double rest = value - below;
  double rounded = below;
  // Halving and flooring a whole number are exact, so this tells an odd one.
  const bool odd = wholeBelow(below / 2.0) * 2.0 != below;
  if (rest > 0.5 || (rest == 0.5 && odd)) rounded = below + 1.0;
  return rounded == 0 ? 0.0 : rounded;
}

std::string shownNumber(double value) {
  std::string digits = shortestForm(value);
  if (digits.front() != '-') digits.insert(digits.begin(), ' ');
  return digits;
}

std::string dataNumber(double value) { return shortestForm(value); }

}  // namespace text
