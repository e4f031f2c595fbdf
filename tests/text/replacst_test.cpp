// REPLACST: replace-all that resumes behind each inserted text.
#include "text/replacst.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

// Runs REPLACST over a table of texts and then over two special inputs. It edits the text in place
// and reports through ReplaceOutcome: changed is -1 when the text came out different and 0
// otherwise, and failed is -1 for a find text that is empty.
struct ReplaceCase {
  const char* text;
  const char* find;
  const char* replacement;
  const char* expected;
  int changed;
};

// Changed follows the result, not the matches: in the last row %NODE% is found but replaced by
// itself, so it stays 0.
constexpr ReplaceCase kCases[] = {
    {R"(C:\NODE%NODE%\%NODE%.SYS)", "%NODE%", "3", R"(C:\NODE3\3.SYS)", -1},
    {"AAA", "A", "AA", "AAAAAA", -1},         // never rescans the inserted text
    {"AB", "A", "AAAA", "AAAAB", -1},         // resumes behind the longer replacement
    {"a-b-c", "-", "", "abc", -1},
    {"aabb", "ab", "", "ab", -1},             // the join of the two sides is not searched again
    {"Press @OPTEXT@ now", "@OPTEXT@", "ENTER", "Press ENTER now", -1},
    {"%N%%N%", "%N%", "12", "1212", -1},
    {"end.", ".", "!!", "end!!", -1},
    {"abc", "ABC", "x", "abc", 0},            // case matters
    {"abc", "abcd", "x", "abc", 0},
    {"", "x", "y", "", 0},
    {"%NODE%", "%NODE%", "%NODE%", "%NODE%", 0},
};

TEST(ReplacstTest, Cases) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.find + " -> " + c.replacement);
    std::string text = c.text;
    const ReplaceOutcome outcome = REPLACST(text, c.find, c.replacement);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(outcome.changed, c.changed);
    EXPECT_EQ(outcome.failed, 0);
  }
}

TEST(ReplacstTest, EmptyFindFailsAndLeavesTextAlone) {
  std::string text = "abc";
  const ReplaceOutcome outcome = REPLACST(text, "", "x");
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(outcome.failed, -1);
  EXPECT_EQ(outcome.changed, 0);
}

TEST(ReplacstTest, ReplacesAroundZeroAndHighBytes) {
  // The length of 5 counts both zero bytes, one inside the text and one at its end.
  std::string text("\xc9\0@X\0", 5);
  // Passed as a plain literal, the zero byte would read as an empty find text and the call would
  // fail.
  const ReplaceOutcome outcome = REPLACST(text, std::string("\0", 1), "\xcd");
  EXPECT_EQ(text, "\xc9\xcd@X\xcd");
  EXPECT_EQ(outcome.changed, -1);
}

}  // namespace
}  // namespace text
