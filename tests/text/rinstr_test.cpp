// RINSTR and the reverseString it is built on.
#include "text/rinstr.h"

#include <gtest/gtest.h>

#include <string>

#include "text/reverse_string.h"

namespace text {
namespace {

struct RinstrCase {
  const char* text;
  const char* find;
  int expected;
};

constexpr RinstrCase kCases[] = {
    {R"(C:\BBS\DOOR.SYS)", R"(\)", 7},
    {"DOOR.SYS", R"(\)", 0},
    {R"(\DOOR.SYS)", R"(\)", 1},
    {R"(C:\BBS\)", R"(\)", 7},
    {"abcabc", "bc", 5},     // start of a longer find text, not its end
    {"abcabc", "abc", 4},
    {"aaa", "aa", 2},        // overlapping occurrences
    {"abc", "abc", 1},
    {"ab", "abc", 0},
    {"", "a", 0},
    {"ABCabc", "B", 2},      // case matters
};

TEST(RinstrTest, Cases) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.find);
    EXPECT_EQ(RINSTR(c.text, c.find), c.expected);
  }
}

struct ReverseCase {
  const char* text;
  const char* expected;
};

constexpr ReverseCase kReverseCases[] = {
    {"", ""},
    {"a", "a"},
    {"ab", "ba"},
    {"abc", "cba"},
    {"abcd", "dcba"},
    {"\x80x\xff", "\xffx\x80"},
};

TEST(ReverseStringTest, Cases) {
  for (const auto& c : kReverseCases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    reverseString(text);
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace text
