// The numbers of text. Input starting with an even byte: the rest is a text,
// whose numeric value must be that of its leading number (blanks, a sign,
// digits, a point and digits) as strtod reads the same characters, never
// NaN, and then rounds and prints as below. Input starting with an odd byte:
// the next eight bytes are a double. For a value: roundHalfEven gives an
// integer at most a half away, an even one on a half; dataNumber and
// shownNumber read back as the same value wherever they write positional
// digits (no exponent), show no "-0", and shownNumber puts a blank in front
// of a value that is not negative.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/numbers.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading number as the rule describes it, read by strtod.
double leadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) {
    number += text[i++];
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && isDigit(text[i])) {
      number += text[i++];
      ++digits;
    }
  }
  if (digits == 0) return 0.0;
  const double value = std::strtod(number.c_str(), nullptr);
  return value == 0 ? 0.0 : value;
}

void checkValue(double value) {
  const double rounded = text::roundHalfEven(value);
  if (std::isfinite(value)) {
    FUZZ_CHECK(rounded == std::floor(rounded));
    FUZZ_CHECK(std::fabs(rounded - value) <= 0.5);
    if (std::fabs(rounded - value) == 0.5) FUZZ_CHECK(std::fmod(rounded, 2.0) == 0.0);
    FUZZ_CHECK(!(rounded == 0 && std::signbit(rounded)));
  } else if (!std::isnan(value)) {
    FUZZ_CHECK(rounded == value);
  }

  const std::string data = text::dataNumber(value);
  const std::string shown = text::shownNumber(value);
  FUZZ_CHECK(!data.empty() && !shown.empty());
  FUZZ_CHECK(data != "-0" && shown != "-0");
  if (!std::isnan(value)) FUZZ_CHECK((shown[0] == '-') == (value < 0));
  if (value >= 0) FUZZ_CHECK(shown == " " + data);
  const bool positional = data.find_first_of("eE") == std::string::npos && std::isfinite(value);
  if (positional) {
    FUZZ_CHECK(text::numericValue(data) == value);
    FUZZ_CHECK(text::numericValue(shown) == value);
  }
  // Ordinary magnitudes never take an exponent.
  if (std::isfinite(value) &&
      (value == 0 || (std::fabs(value) >= 1e-6 && std::fabs(value) < 1e16))) {
    FUZZ_CHECK(positional);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if ((data[0] & 1) == 0) {
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const double value = text::numericValue(text);
    FUZZ_CHECK(!std::isnan(value));
    FUZZ_CHECK(value == leadingNumber(text));
    checkValue(value);
    return 0;
  }
  if (size < 9) return 0;
  double value = 0;
  std::memcpy(&value, data + 1, sizeof value);
  checkValue(value);
  return 0;
}
