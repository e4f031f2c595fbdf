// Auto-colouring of bracket groups, short colour codes, the substitution
// codes of pager files and the scrambled credit texts.
#include "brondex/template_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "brondex/colour_codes.h"
#include "brondex/session.h"
#include "support/scripted_machine.h"

namespace brondex {
namespace {

void setAutoColourDefaults() {
  session.autoColourOnce = 0;
  session.autoColourOther = "";
  session.autoColourUpper = "0B";
  session.autoColourLower = "0A";
  session.autoColourDigit = "0C";
  session.autoColourBracket = "0F";
}

class AutoColourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startFreshCall();
    setAutoColourDefaults();
    session.currentFg = 15;
    session.currentBg = 0;
  }
  void TearDown() override { startFreshCall(); }
};

struct AutoColourCase {
  const char* line;
  std::int16_t fg = 15;
  std::int16_t bg = 0;
  const char* upper = "0B";
  const char* lower = "0A";
  const char* digit = "0C";
  const char* bracket = "0F";
  const char* other = "";
  const char* expected = "";
  const char* shown = nullptr;  // what a plain screen shows; the line itself when null
};

const AutoColourCase kAutoColourCases[] = {
    {.line = "Do you want instructions (y/N) ",
     .expected = "Do you want instructions @X0F(@X0Ay@X0F/@X0BN@X0F)@X0F "},
    // Hidden brackets: the repeated code is written once.
    {.line = "Type [QUIT] to leave",
     .upper = "0E",
     .bracket = "FF",
     .expected = "Type @X0EQUIT@X0F to leave",
     .shown = "Type QUIT to leave"},
    // The blank after a hidden bracket has no code of its own and goes too.
    {.line = "( A)", .bracket = "FF", .expected = "@X0BA@X0F", .shown = "A"},
    {.line = "[!]", .bracket = "FF", .expected = "@X0F!@X0F", .shown = "!"},
    {.line = "say [secret] now",
     .lower = "FF",
     .bracket = "FF",
     .expected = "say @X0F now",
     .shown = "say  now"},
    // The game's menu line: a forced colour, brackets keep theirs, and each
    // group ends in the colour in effect (light cyan here).
    {.line = "(?)=Help, (!)=Quit, ($)=Scores",
     .fg = 11,
     .other = "0E",
     .expected = "@X0F(@X0E?@X0F)@X0B=Help, @X0F(@X0E!@X0F)@X0B=Quit, @X0F(@X0E$@X0F)@X0B=Scores"},
    {.line = "(a 1)", .fg = 11, .other = "0E", .expected = "@X0F(@X0Ea 1@X0F)@X0B"},
    {.line = "Press (A) or (B)",
     .expected = "Press @X0F(@X0BA@X0F)@X0F or @X0F(@X0BB@X0F)@X0F"},
    {.line = "a) b (c)", .expected = "a) b @X0F(@X0Ac@X0F)@X0F"},
    {.line = "x] (y)", .expected = "x] @X0F(@X0Ay@X0F)@X0F"},
    // An unclosed first group runs to the end; an unclosed later one is text.
    {.line = "Open (end", .expected = "Open @X0F(@X0Aend@X0F"},
    {.line = "(x) then (y", .expected = "@X0F(@X0Ax@X0F)@X0F then (y"},
    // A group ends at the first closing bracket of any kind.
    {.line = "([a])", .expected = "@X0F([@X0Aa@X0F]@X0F)"},
    {.line = "<A> {b} [1]",
     .expected = "@X0F<@X0BA@X0F>@X0F @X0F{@X0Ab@X0F}@X0F @X0F[@X0C1@X0F]@X0F"},
    {.line = "(a b)", .expected = "@X0F(@X0Aa b@X0F)@X0F"},
    // A class colour equal to the colour in effect gives way to its alternate.
    {.line = "(Ab1)", .fg = 11, .expected = "@X0F(@X0EA@X0Ab@X0C1@X0F)@X0B"},
    {.line = "(Ab1)", .fg = 10, .expected = "@X0F(@X0BA@X0Db@X0C1@X0F)@X0A"},
    {.line = "(Ab1)", .fg = 12, .expected = "@X0F(@X0BA@X0Ab@X091@X0F)@X0C"},
    // Brackets have no alternate.
    {.line = "(x)", .fg = 11, .bracket = "0B", .expected = "@X0B(@X0Ax@X0B)@X0B"},
    // The colour in effect is a whole code: blinking yellow on blue.
    {.line = "(a)", .fg = 30, .bg = 1, .expected = "@X0F(@X0Aa@X0F)@X9E"},
    // A colour code inside a group is coloured letter by letter and shows.
    {.line = "(@X0E)",
     .expected = "@X0F(@@X0BX@X0C0@X0BE@X0F)@X0F",
     .shown = "(@X0E)"},
    {.line = "no groups here", .expected = "no groups here"},
    {.line = "only a ) closer", .expected = "only a ) closer"},
    {.line = "", .expected = ""},
};

TEST_F(AutoColourTest, Cases) {
  for (const auto& c : kAutoColourCases) {
    SCOPED_TRACE(c.line);
    session.currentFg = c.fg;
    session.currentBg = c.bg;
    session.autoColourOnce = 1;
    session.autoColourUpper = c.upper;
    session.autoColourLower = c.lower;
    session.autoColourDigit = c.digit;
    session.autoColourBracket = c.bracket;
    session.autoColourOther = c.other;
    std::string line = c.line;
    autoColourText(line);
    EXPECT_EQ(line, c.expected);
    EXPECT_EQ(renderColourCodes(line).plain, c.shown != nullptr ? c.shown : c.line);
  }
}

TEST_F(AutoColourTest, EveryLineUsesUpTheRequestAndItsColours) {
  for (const char* line : {"no brackets", "(with) brackets"}) {
    SCOPED_TRACE(line);
    session.autoColourOnce = 1;
    session.autoColourUpper = "FF";
    session.autoColourLower = "1E";
    session.autoColourDigit = "2D";
    session.autoColourBracket = "FF";
    session.autoColourOther = "0E";
    std::string text = line;
    autoColourText(text);
    EXPECT_EQ(session.autoColourOnce, 0);
    EXPECT_EQ(session.autoColourUpper, "0B");
    EXPECT_EQ(session.autoColourLower, "0A");
    EXPECT_EQ(session.autoColourDigit, "0C");
    EXPECT_EQ(session.autoColourBracket, "0F");
    EXPECT_EQ(session.autoColourOther, "");
  }
}

TEST_F(AutoColourTest, LineAfterALineWithoutGroupsGetsTheDefaultColours) {
  session.autoColourUpper = "FF";
  session.autoColourBracket = "FF";
  std::string first = "nothing to colour";
  autoColourText(first);
  EXPECT_EQ(first, "nothing to colour");
  std::string second = "(A)";
  autoColourText(second);
  EXPECT_EQ(second, "@X0F(@X0BA@X0F)@X0F");
}

struct ShortCodeCase {
  const char* line;
  const char* expected;
};

constexpr ShortCodeCase kShortCodeCases[] = {
    {"x@ab@y", "x@Xaby"},
    {"@1EScore@0F", "@1EScore@0F"},
    {"@1E@Score", "@X1EScore"},
    {"@1E@@0F@", "@X1E@X0F"},
    {"@1E@0F@", "@X1E0F@"},     // the closing at-sign is not reused
    {"a@b@12@c", "a@b@X12c"},   // but that of a non-code opens the next one
    {"@@1E@", "@@X1E"},
    {"@@@@", "@@@@"},
    {"@@@@@", "@@@@@"},
    {"@NAME@", "@NAME@"},
    {"@0f@", "@X0f"},
    {"@X0E", "@X0E"},
    {"@ab", "@ab"},
    {"", ""},
};

TEST(ShortColourCodesTest, Cases) {
  for (const auto& c : kShortCodeCases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    expandShortColourCodes(line);
    EXPECT_EQ(line, c.expected);
  }
}

class FileCodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startFreshCall();
    machine_.setDateTime("03-07-1996", "09:05:00");
    session.sysopName = "Mara Voss";
    session.bbsName = "The Tarnvel BBS";
    session.callerName = "ANN LEE";
  }
  void TearDown() override { startFreshCall(); }

  scripted::ScriptedMachine machine_;
};

// A case may set the BBS's name, the caller's name or the clock (date, time)
// for its line; nullptr keeps the fixture's.
struct FileCodeCase {
  const char* line;
  const char* expected;
  const char* bbsName = nullptr;
  const char* callerName = nullptr;
  const char* date = nullptr;
  const char* time = nullptr;
};

constexpr FileCodeCase kFileCodeCases[] = {
    {"Welcome, @NAME@, to @BBSNAME@!", "Welcome, ANN LEE, to The Tarnvel BBS!"},
    {"Sysop: @SYSOPNAME@", "Sysop: Mara Voss"},
    {"@DATE@ @TIME@", "03-07-1996 09:05"},
    {"@NAME@/@NAME@", "ANN LEE/ANN LEE"},
    {"@LCASE@Hello @X0F", "hello @x0f"},  // the code turns into text
    {"@UCASE@Hi @NAME@ at @SYSOPNAME@", "HI ANN LEE AT MARA VOSS"},
    {"@LCASE@@UCASE@Mixed", "MIXED"},
    {"@UCASE@ab@LCASE@", "AB"},
    {"@LCASE@\x8e" "AB", "\x8e" "ab"},
    {"@name@ @NAME", "@name@ @NAME"},
    {"@CLS@@CENTER@", "@CLS@@CENTER@"},
    {"e-mail a@b", "e-mail a@b"},
    {"no codes", "no codes"},
    // An empty value removes the code.
    {"Hi @NAME@!", "Hi !", nullptr, ""},
    // The time is hours and minutes, not rounded.
    {"[@TIME@] [@DATE@]", "[23:59] [12-31-1999]", nullptr, nullptr, "12-31-1999", "23:59:59"},
    // Later codes act on what earlier ones inserted, not the other way round.
    {"@BBSNAME@", "ANN LEE's Board on 03-07-1996", "@NAME@'s Board on @DATE@"},
    {"@BBSNAME@", "@SYSOPNAME@", "@SYSOPNAME@"},
    // A value holding its own code is inserted once.
    {"@BBSNAME@ @BBSNAME@", "x@BBSNAME@ x@BBSNAME@", "x@BBSNAME@"},
};

TEST_F(FileCodesTest, Cases) {
  for (const auto& c : kFileCodeCases) {
    SCOPED_TRACE(c.line);
    SCOPED_TRACE(c.expected);
    session.bbsName = c.bbsName != nullptr ? c.bbsName : "The Tarnvel BBS";
    session.callerName = c.callerName != nullptr ? c.callerName : "ANN LEE";
    machine_.setDateTime(c.date != nullptr ? c.date : "03-07-1996",
                         c.time != nullptr ? c.time : "09:05:00");
    std::string line = c.line;
    substituteFileCodes(line);
    EXPECT_EQ(line, c.expected);
  }
}

// The pager expands short codes after the case change, so a short code
// survives "@LCASE@" and still colours the line.
TEST_F(FileCodesTest, ShortCodeStillColoursALowerCasedLine) {
  std::string line = "@LCASE@@0F@HELLO";
  substituteFileCodes(line);
  expandShortColourCodes(line);
  EXPECT_EQ(line, "@X0fhello");
  EXPECT_EQ(renderColourCodes(line).ansi, "\x1b[0;1;37;40mhello");
}

struct ScrambleCase {
  const char* stored;
  const char* shown;
};

// Stored with every byte raised by 0x5B, wrapping past 255.
constexpr ScrambleCase kScrambleCases[] = {
    {"\xa3\xc0\xc7\xc7\xca", "Hello"},
    {"\x7b\x8c\x94", " 19"},
    {"\x5a\xfe", "\xff\xa3"},
    {"\x01\x24", "\xa6\xc9"},
    {"", ""},
};

TEST(UnscrambleTextTest, Cases) {
  for (const auto& c : kScrambleCases) {
    SCOPED_TRACE(c.shown);
    std::string text = c.stored;
    unscrambleText(text);
    EXPECT_EQ(text, c.shown);
  }
}

TEST(UnscrambleTextTest, StoredZeroByteIsPartOfTheText) {
  std::string text("\x00\x5b", 2);
  unscrambleText(text);
  EXPECT_EQ(text, std::string("\xa5\x00", 2));
}

}  // namespace
}  // namespace brondex
