// Case changes, positionOf and blanks on CP437 byte strings.
#include "text/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

// The letters sit between '@', '[', '`' and '{'; CP437 has accented letters
// (0x80-0xA5) whose case a locale-aware toupper might change.
const std::string kMixed = std::string("@Az[`aZ{ 09") + "\x81\x9a\x84\x8e\xe1\xff";

TEST(CaseTest, UpperCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(upperCase(kMixed), std::string("@AZ[`AZ{ 09") + "\x81\x9a\x84\x8e\xe1\xff");
}

TEST(CaseTest, LowerCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(lowerCase(kMixed), std::string("@az[`az{ 09") + "\x81\x9a\x84\x8e\xe1\xff");
}

TEST(CaseTest, KeepsEmbeddedZeroBytes) {
  const std::string withZero("a\0b", 3);
  EXPECT_EQ(upperCase(withZero), std::string("A\0B", 3));
}

struct PositionCase {
  const char* bytes;
  const char* find;
  int start;
  int expected;
};

constexpr PositionCase kPositionCases[] = {
    {"abcabc", "bc", 1, 2},
    {"abcabc", "bc", 2, 2},   // an occurrence right at the start counts
    {"abcabc", "bc", 3, 5},
    {"abcabc", "bc", 6, 0},   // would run past the end
    {"abcabc", "abcabcx", 1, 0},
    {"aaa", "aa", 2, 2},
    {"abc", "C", 1, 0},       // case matters
    {"abc", "", 2, 2},
    {"abc", "", 4, 4},        // just past the end
    {"abc", "", 5, 0},
    {"", "", 1, 1},
    {"", "a", 1, 0},
    {"abc", "a", 0, 1},       // below 1 searches from the beginning
};

TEST(PositionOfTest, Cases) {
  for (const auto& c : kPositionCases) {
    SCOPED_TRACE(std::string(c.bytes) + " / " + c.find + " from " + std::to_string(c.start));
    EXPECT_EQ(positionOf(c.bytes, c.find, c.start), c.expected);
  }
}

TEST(PositionOfTest, StartDefaultsToOne) { EXPECT_EQ(positionOf("xyx", "x"), 1); }

TEST(PositionOfTest, FindsBytesAfterAZeroByte) {
  EXPECT_EQ(positionOf(std::string("a\0b", 3), "b"), 3);
}

TEST(BlanksTest, Counts) {
  EXPECT_EQ(blanks(3), "   ");
  EXPECT_EQ(blanks(0), "");
  EXPECT_EQ(blanks(-4), "");
}

}  // namespace
}  // namespace text
