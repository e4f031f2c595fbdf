// Colour codes in text and their ANSI SGR sequences, and the two conversions
// between the session's colour pair and a code.
#include "brondex/colour_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "brondex/session.h"

namespace brondex {
namespace {

struct SequenceCase {
  bool bright;
  bool blink;
  int foregroundIndex;
  int backgroundIndex;
  const char* expected;
};

// The colour map is where a PC/ANSI mix-up shows: blue is 4, red is 1,
// brown is 3 on the wire.
constexpr SequenceCase kSequenceCases[] = {
    {true, false, 6, 0, "\x1b[0;1;33;40m"},    // yellow
    {true, true, 4, 0, "\x1b[0;1;5;31;40m"},   // blinking light red
    {false, false, 7, 0, "\x1b[0;37;40m"},     // light grey
    {false, false, 0, 7, "\x1b[0;30;47m"},     // black on light grey
    {false, false, 1, 4, "\x1b[0;34;41m"},     // blue on red
    {false, true, 3, 5, "\x1b[0;5;36;45m"},    // blinking cyan on magenta
    {true, false, 2, 6, "\x1b[0;1;32;43m"},    // light green on brown
};

TEST(AnsiColourSequenceTest, Cases) {
  for (const auto& c : kSequenceCases) {
    SCOPED_TRACE(c.expected + 1);
    EXPECT_EQ(ansiColourSequence(c.bright, c.blink, c.foregroundIndex, c.backgroundIndex),
              c.expected);
  }
}

struct RenderCase {
  const char* line;
  const char* ansi;
  const char* plain;
};

constexpr RenderCase kRenderCases[] = {
    {"Score @X0E42", "Score \x1b[0;1;33;40m" "42", "Score 42"},
    {"@X0Ca@X0Cb@X0C", "\x1b[0;1;31;40ma\x1b[0;1;31;40mb\x1b[0;1;31;40m", "ab"},
    {"Hi@X0", "Hi\x1b[0;30;40m", "Hi"},          // missing foreground digit
    {"end@X", "end\x1b[0;30;40m", "end"},        // both digits missing
    {"@X0e@X0E!", "\x1b[0;1;33;40m\x1b[0;1;33;40m!", "!"},  // lower-case digits
    {"@XZ9x", "\x1b[0;1;34;40mx", "x"},          // a bad digit reads as 0
    {"@X8Cwarn", "\x1b[0;1;5;31;40mwarn", "warn"},  // background 8-F blinks
    {"@XC1x", "\x1b[0;5;34;41mx", "x"},          // and keeps its colour mod 8
    {"@X70x", "\x1b[0;30;47mx", "x"},
    {"@x0F stays", "@x0F stays", "@x0F stays"},  // only an upper-case X starts a code
    {"plain text", "plain text", "plain text"},
    {"", "", ""},
    // Codes are found in the line as given: removing "@X0E" here makes a new
    // "@X0C" out of its neighbours, which stays as text.
    {"@@X0EX0C", "@\x1b[0;1;33;40mX0C", "@X0C"},
    // A code made of the next code's "@X" swallows it.
    {"@X@X0E", "\x1b[0;30;40m0E", "0E"},
    // The ANSI form shows "@X12" as text where "@X00" joined it; the plain
    // form must show it too, not take it for the later code "@X12".
    {"@@X00X12@X12", "@\x1b[0;30;40mX12\x1b[0;32;44m", "@X12"},
};

TEST(RenderColourCodesTest, Cases) {
  for (const auto& c : kRenderCases) {
    SCOPED_TRACE(c.line);
    const RenderedLine rendered = renderColourCodes(c.line);
    EXPECT_EQ(rendered.ansi, c.ansi);
    EXPECT_EQ(rendered.plain, c.plain);
  }
}

TEST(RenderColourCodesTest, KeepsZeroAndHighBytes) {
  const std::string line("\xc9\0@X1F\xcd", 7);
  const RenderedLine rendered = renderColourCodes(line);
  EXPECT_EQ(rendered.ansi, std::string("\xc9\0\x1b[0;1;37;44m\xcd", 15));
  EXPECT_EQ(rendered.plain, std::string("\xc9\0\xcd", 3));
}

class ColourPairTest : public ::testing::Test {
 protected:
  void SetUp() override { startFreshCall(); }
  void TearDown() override { startFreshCall(); }
};

struct PairCase {
  std::int16_t foreground;
  std::int16_t background;
  const char* code;
};

constexpr PairCase kPairCases[] = {
    {30, 1, "@X9E"},  // blinking yellow on blue
    {15, 0, "@X0F"},
    {7, 0, "@X07"},
    {11, 4, "@X4B"},
    {16, 0, "@X80"},  // blinking black
    {28, 0, "@X8C"},
    {31, 7, "@XFF"},
    {0, 7, "@X70"},
};

TEST_F(ColourPairTest, CurrentColourCodeCases) {
  for (const auto& c : kPairCases) {
    SCOPED_TRACE(c.code);
    session.currentFg = c.foreground;
    session.currentBg = c.background;
    EXPECT_EQ(currentColourCode(), c.code);
  }
}

TEST_F(ColourPairTest, ParseColourCodeCases) {
  for (const auto& c : kPairCases) {
    SCOPED_TRACE(c.code);
    std::int16_t foreground = -1;
    std::int16_t background = -1;
    parseColourCode(std::string(c.code).substr(2), foreground, background);
    EXPECT_EQ(foreground, c.foreground);
    EXPECT_EQ(background, c.background);
  }
}

struct ParseCase {
  const char* body;
  std::int16_t foreground;
  std::int16_t background;
};

constexpr ParseCase kParseCases[] = {
    {"9e", 30, 1},  // lower-case digits
    {"ZZ", 0, 0},   // bad digits read as 0
    {"4G", 0, 4},
    {"G9", 9, 0},
    {"9", 16, 1},   // a missing digit reads as 0
    {"", 0, 0},
};

TEST_F(ColourPairTest, ParseColourCodeOfOddBodies) {
  for (const auto& c : kParseCases) {
    SCOPED_TRACE(c.body);
    std::int16_t foreground = -1;
    std::int16_t background = -1;
    parseColourCode(c.body, foreground, background);
    EXPECT_EQ(foreground, c.foreground);
    EXPECT_EQ(background, c.background);
  }
}

// The score display saves a colour as a code and sets it again later: every
// pair that setColor accepts must survive the trip.
TEST_F(ColourPairTest, EveryColourPairSurvivesTheCode) {
  for (std::int16_t fg = 0; fg <= 31; ++fg) {
    for (std::int16_t bg = 0; bg <= 7; ++bg) {
      session.currentFg = fg;
      session.currentBg = bg;
      const std::string code = currentColourCode();
      ASSERT_EQ(code.size(), 4u);
      std::int16_t foreground = -1;
      std::int16_t background = -1;
      parseColourCode(code.substr(2), foreground, background);
      EXPECT_EQ(foreground, fg) << code;
      EXPECT_EQ(background, bg) << code;
    }
  }
}

// The code of the colour in effect renders to the same sequence that
// setColor sends for that colour.
TEST_F(ColourPairTest, CurrentCodeRendersAsTheColourInEffect) {
  session.currentFg = 28;
  session.currentBg = 1;
  EXPECT_EQ(renderColourCodes(currentColourCode()).ansi, "\x1b[0;1;5;31;44m");
}

}  // namespace
}  // namespace brondex
