// Numbers in text. The numeric value of a text is that of its leading number:
// blanks in front are skipped, then an optional sign, digits and an optional
// decimal point with more digits; reading stops at the first other byte, and
// a text without a number is 0. Numbers shown to users take the shortest
// decimal form that reads back as the same value, with a leading blank when
// not negative ("230", never "230.0"); numbers in data files have no blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

double numericValue(std::string_view bytes);

// The nearest integer, halves going to the even neighbour.
double roundHalfEven(double value);

// " 230", "-5", " 2.5"
std::string shownNumber(double value);
// "230", "-5", "2.5"
std::string dataNumber(double value);

}  // namespace text
