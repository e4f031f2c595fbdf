// Centring, letter spreading and the counting of a pattern in a line.
#include "brondex/text_shaping.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "brondex/session.h"

namespace brondex {
namespace {

// Runs tables of lines through centerText, spreadText and countOccurrences and compares the
// results byte for byte. The first two edit the line in place and clear their one-shot requests in
// the shared session, so the tests check those flags as well as the text. The width and bracket
// colour both enter the padding, so they are set after startFreshCall, and a second fresh call
// keeps changes from leaking into later tests.
class TextShapingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startFreshCall();
    session.screenWidth = 80;
    session.autoColourBracket = "0F";
  }
  void TearDown() override { startFreshCall(); }
};

// The pad is half the free width, with halves rounded up: 77 of 80 leaves 3, so 1.5 becomes 2.
struct CentreCase {
  int length;
  int width;
  const char* bracket;
  int pad;  // 0: the line is left alone and the request stays
};

constexpr CentreCase kCentreCases[] = {
    {10, 80, "0F", 35},
    {77, 80, "0F", 2},
    {78, 80, "0F", 0},  // a pad of one adds nothing
    {79, 80, "0F", 0},
    {80, 80, "0F", 0},
    {81, 80, "0F", 0},
    {200, 80, "0F", 0},
    {0, 80, "0F", 40},
    {1, 80, "0F", 40},
    {10, 40, "0F", 15},
    {37, 40, "0F", 2},
    {38, 40, "0F", 0},
    {41, 40, "0F", 0},
    // Hidden brackets: two bytes fewer count.
    {12, 80, "FF", 35},
    {79, 80, "FF", 2},
    {80, 80, "FF", 0},
    {82, 80, "FF", 0},
    {83, 80, "FF", 0},
    {0, 80, "FF", 41},
    {12, 80, "ff", 34},  // only the upper-case hiding value hides
};

TEST_F(TextShapingTest, CentreCases) {
  for (const auto& c : kCentreCases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + " width " + std::to_string(c.width) +
                 " bracket " + c.bracket);
    session.screenWidth = static_cast<std::int16_t>(c.width);
    session.autoColourBracket = c.bracket;
    // Raised anew for each row, so a 1 afterwards shows that the line was refused and a 0 that it
    // was centred.
    session.centreNextLine = 1;
    const std::string original(static_cast<std::size_t>(c.length), 'x');
    std::string line = original;
    centerText(line);
    EXPECT_EQ(line, std::string(static_cast<std::size_t>(c.pad), ' ') + original);
    EXPECT_EQ(session.centreNextLine, c.pad == 0 ? 1 : 0);
  }
}

TEST_F(TextShapingTest, ColourCodesCountTowardsTheWidth) {
  std::string line = "@X0Etitle!";  // ten bytes, six shown
  centerText(line);
  // Ten bytes leave 70, hence 35 blanks; counting only the six shown would give 37.
  EXPECT_EQ(line, std::string(35, ' ') + "@X0Etitle!");
}

TEST_F(TextShapingTest, CentringALineThatFitsDoesNotRaiseTheRequest) {
  session.centreNextLine = 0;
  std::string line(79, 'x');
  centerText(line);
  EXPECT_EQ(session.centreNextLine, 0);
}

TEST_F(TextShapingTest, RequestLeftByALongLineCentresTheNext) {
  session.centreNextLine = 1;
  std::string tooLong(81, 'x');
  centerText(tooLong);
  EXPECT_EQ(tooLong.size(), 81u);
  // An assertion that stops the test, since the second half relies on the request still standing.
  ASSERT_EQ(session.centreNextLine, 1);
  std::string next = "next";
  centerText(next);
  EXPECT_EQ(next, std::string(38, ' ') + "next");
  EXPECT_EQ(session.centreNextLine, 0);
}

// A blank goes between neighbouring bytes but not after the last, so n bytes become 2n-1. A blank
// in the line is spread too and shows as three.
struct SpreadCase {
  const char* line;
  const char* spread;
};

constexpr SpreadCase kSpreadCases[] = {
    {"quiz", "Q U I Z"},
    {"Hi 5!", "H I   5 !"},
    {"a", "A"},
    {"", ""},
    {"\x82t{z}", "\x82 T { Z }"},  // only a-z change case
};

TEST_F(TextShapingTest, SpreadCases) {
  for (const auto& c : kSpreadCases) {
    SCOPED_TRACE(c.line);
    session.spreadNextLine = 1;
    std::string line = c.line;
    spreadText(line);
    EXPECT_EQ(line, c.spread);
    // Holds for the empty line too: the request is used up even when nothing is spread.
    EXPECT_EQ(session.spreadNextLine, 0);
  }
}

// printText spreads before it centres: the spread width is what is centred.
TEST_F(TextShapingTest, SpreadLineIsCentredByItsSpreadWidth) {
  session.spreadNextLine = 1;
  session.centreNextLine = 1;
  std::string line = "quiz";
  spreadText(line);
  centerText(line);
  // Four letters spread to seven bytes, and (80-7)/2 = 36.5 rounds up to 37; the unspread word
  // would get 38.
  EXPECT_EQ(line, std::string(37, ' ') + "Q U I Z");
  EXPECT_EQ(session.spreadNextLine, 0);
  EXPECT_EQ(session.centreNextLine, 0);
}

struct CountCase {
  const char* text;
  const char* pattern;
  int count;
};

// The search moves on by one byte after a hit, so "aa" is found in "aaaa" at 0, 1 and 2. An empty
// pattern counts as no hit.
constexpr CountCase kCountCases[] = {
    {"@X0Ea@X0Fb", "@X", 2},
    {"aaaa", "aa", 3},  // overlapping hits count
    {"@X@X@X", "@X@X", 2},
    {"abc", "d", 0},
    {"abc", "abcd", 0},
    {"", "a", 0},
    {"abc", "", 0},
    {"@x0E", "@X", 0},  // case matters
    {"abc", "abc", 1},
};

TEST_F(TextShapingTest, CountCases) {
  for (const auto& c : kCountCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    EXPECT_EQ(countOccurrences(c.text, c.pattern), c.count);
  }
}

}  // namespace
}  // namespace brondex
