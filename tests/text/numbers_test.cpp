// numericValue, roundHalfEven and the shown and data forms of numbers.
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace text {
namespace {

struct ValueCase {
  const char* bytes;
  double expected;
};

constexpr ValueCase kValueCases[] = {
    {"230", 230},
    {"   230", 230},
    {"-5", -5},
    {"+7", 7},
    {"2.5", 2.5},
    {"0.1", 0.1},       // parsed exactly, not by summing digit by digit
    {"3.14159", 3.14159},
    {".5", 0.5},
    {"-.5", -0.5},
    {"5.", 5},
    {"12abc", 12},
    {"1.2.3", 1.2},     // a second point ends the number
    {"12 34", 12},      // a blank after the digits ends it too
    {"1e5", 1},         // no exponent
    {"007", 7},
    {"3,5", 3},
    {"", 0},
    {"   ", 0},
    {"abc", 0},
    {"-", 0},
    {".", 0},
    {"- 5", 0},         // the sign must touch the digits
    {"+-5", 0},
    {"\t5", 0},         // only blanks are skipped
};

TEST(NumericValueTest, Cases) {
  for (const auto& c : kValueCases) {
    SCOPED_TRACE(std::string("'") + c.bytes + "'");
    EXPECT_EQ(numericValue(c.bytes), c.expected);
  }
}

TEST(NumericValueTest, NegativeZeroReadsAsPlainZero) {
  EXPECT_FALSE(std::signbit(numericValue("-0")));
  EXPECT_FALSE(std::signbit(numericValue("-0.000")));
}

TEST(NumericValueTest, StopsAtByteAfterDigitsEvenWhenZero) {
  EXPECT_EQ(numericValue(std::string("42\0" "9", 4)), 42);
}

TEST(NumericValueTest, OutOfRangeDigits) {
  const std::string huge(400, '9');
  EXPECT_EQ(numericValue(huge), HUGE_VAL);
  EXPECT_EQ(numericValue("-" + huge), -HUGE_VAL);
  EXPECT_EQ(numericValue("0." + std::string(400, '0') + "1"), 0);
}

struct RoundCase {
  double value;
  double expected;
};

constexpr RoundCase kRoundCases[] = {
    {2.5, 2},
    {3.5, 4},
    {-2.5, -2},
    {-3.5, -4},
    {0.5, 0},
    {-0.5, 0},
    {1.5, 2},
    {2.4999999, 2},
    {2.5000001, 3},
    {-2.5000001, -3},
    {-0.4, 0},
    {7, 7},
    {0.49999999999999994, 0},            // adding 0.5 first would round this up
    {4503599627370497.0, 4503599627370497.0},  // 2^52 + 1: adding 0.5 would round to even
    {32767.5, 32768},
    {-1.5, -2},
    {-4.5, -4},
    {1e300, 1e300},
    {4503599627370494.5, 4503599627370494},    // just below 2^52, where every double is whole
    {-4503599627370495.5, -4503599627370496},
    {-32768.5, -32768},
};

TEST(RoundHalfEvenTest, Cases) {
  for (const auto& c : kRoundCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(roundHalfEven(c.value), c.expected);
  }
}

struct FormCase {
  double value;
  const char* shown;
  const char* data;
};

constexpr FormCase kFormCases[] = {
    {230, " 230", "230"},
    {-5, "-5", "-5"},
    {2.5, " 2.5", "2.5"},
    {0, " 0", "0"},
    {-0.0, " 0", "0"},
    {0.1, " 0.1", "0.1"},
    {-0.25, "-0.25", "-0.25"},
    {10000, " 10000", "10000"},
    {100000, " 100000", "100000"},  // a plain shortest form would give 1e+05
    {1234567, " 1234567", "1234567"},
    {2147483647, " 2147483647", "2147483647"},
    {1e20, " 1e+20", "1e+20"},
};

TEST(NumberFormTest, Cases) {
  for (const auto& c : kFormCases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(shownNumber(c.value), c.shown);
    EXPECT_EQ(dataNumber(c.value), c.data);
  }
}

constexpr double kRoundTripValues[] = {0.1, 1.0 / 3.0, -2.0 / 3.0, 123456.789, 1e-5, 9007199254740991.0};

TEST(NumberFormTest, DataFormReadsBackAsTheSameValue) {
  for (const double value : kRoundTripValues) {
    SCOPED_TRACE(dataNumber(value));
    EXPECT_EQ(numericValue(dataNumber(value)), value);
    EXPECT_EQ(numericValue(shownNumber(value)), value);
  }
}

}  // namespace
}  // namespace text
