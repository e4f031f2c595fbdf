// The small pieces of the start-up: the command line's words and keywords,
// capital initials for MIXEDCASE, the cached message lines of BRONDEX.TXT,
// and the status line's templates and drawing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "brondex/command_line.h"
#include "brondex/config_line.h"
#include "brondex/names.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "brondex/start_up.h"
#include "brondex/status_line.h"
#include "support/failure_of.h"
#include "support/file_bytes.h"
#include "support/session_fixture.h"
#include "system/failure.h"

namespace brondex {
namespace {

using scripted::errorOf;
using scripted::fileBytes;
using scripted::writeFileBytes;
using Words = std::vector<std::string>;

// One command tail and the exact words it must split into. The whole vector is compared, so order
// and count matter as well as spelling, and the expected words are in capitals because splitting
// also folds the case.
struct SplitCase {
  const char* tail;
  Words words;
};

// A "/" is a separator only where keywords alone follow it. In
// "/usr/local/bbs/quirdel.cfg/local/port:2" the run "local/port:2" splits off, while the slashes
// of the path stay. At most fifteen words come back: A to Q is seventeen, so P and Q are dropped.
// Words split off at a "/" count towards the limit too: CFG and its seven keywords make eight,
// which leaves room for A to G.
const SplitCase kSplitCases[] = {
    {"QUIRDEL.CFG/LOCAL/NAME:JOHN", {"QUIRDEL.CFG", "LOCAL", "NAME:JOHN"}},
    {"quirdel.cfg/local/name:john", {"QUIRDEL.CFG", "LOCAL", "NAME:JOHN"}},
    {"/LOCAL", {"LOCAL"}},
    {"/usr/local/bbs/quirdel.cfg", {"/USR/LOCAL/BBS/QUIRDEL.CFG"}},
    {"/usr/local/bbs/quirdel.cfg local", {"/USR/LOCAL/BBS/QUIRDEL.CFG", "LOCAL"}},
    {"/usr/local/bbs/quirdel.cfg/local/port:2", {"/USR/LOCAL/BBS/QUIRDEL.CFG", "LOCAL", "PORT:2"}},
    {"C:\\BBS\\QUIRDEL.CFG/NODE:2", {"C:\\BBS\\QUIRDEL.CFG", "NODE:2"}},
    {"QUIRDEL.CFG NODE:2 PORT:2 SECS:5400", {"QUIRDEL.CFG", "NODE:2", "PORT:2", "SECS:5400"}},
    // Only a run of keywords splits off: one word that is none keeps the "/".
    {"QUIRDEL.CFG/LOCAL/EXTRA", {"QUIRDEL.CFG/LOCAL/EXTRA"}},
    {"DOORS/QUIRDEL.CFG", {"DOORS/QUIRDEL.CFG"}},
    {"QUIRDEL.CFG/LOCALX", {"QUIRDEL.CFG/LOCALX"}},
    // Runs of separators count as one, in front of the first word too.
    {"   QUIRDEL.CFG    LOCAL   ", {"QUIRDEL.CFG", "LOCAL"}},
    {"QUIRDEL.CFG//LOCAL", {"QUIRDEL.CFG", "LOCAL"}},
    {"QUIRDEL.CFG/ /COLOR", {"QUIRDEL.CFG", "COLOR"}},
    {"//LOCAL", {"LOCAL"}},
    {"QUIRDEL.CFG/", {"QUIRDEL.CFG"}},
    {"", {}},
    {"    ", {}},
    {"/", {}},
    {"A B C D E F G H I J K L M N O P Q",
     {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O"}},
    {"CFG/LOCAL/COLOR/SOUND/FOSSIL/MIXEDCASE/NOSOUND/NOCOLOR A B C D E F G H I",
     {"CFG", "LOCAL", "COLOR", "SOUND", "FOSSIL", "MIXEDCASE", "NOSOUND", "NOCOLOR", "A", "B", "C",
      "D", "E", "F", "G"}},
};

TEST(SplitCommandLineTest, Cases) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(splitCommandLine(c.tail), c.words);
  }
}

// Starts each test from a known session record, which is shared by the whole program and written
// to by applyKeywords.
class KeywordTest : public ::testing::Test {
 protected:
  // The record as the start-up has it when it applies the keywords.
  void SetUp() override {
    startFreshCall();
    setSessionDefaults();
    // Port 1 and drop file 1 differ from the 0 that LOCAL stores in both, so its effect can be
    // seen. In the same way -1 stands for no choice made and differs from the 0 and 1 of NOCOLOR
    // and COLOR.
    session.comPort = 1;
    session.readDropFile = 1;
    session.colourChoice = -1;
    session.soundChoice = -1;
  }
  // The record outlives the test, so it is reset here to keep one test's keywords out of the next.
  void TearDown() override { startFreshCall(); }
};

// The defaults are the state SetUp leaves behind, so a row names just the fields its words change.
// They must be kept in step with SetUp and with setSessionDefaults, which SetUp relies on for
// values it does not assign itself, such as the 3600 seconds.
struct KeywordCase {
  Words words;
  std::int16_t readDropFile = 1;
  std::int16_t comPort = 1;
  std::int16_t colourChoice = -1;
  std::int16_t soundChoice = -1;
  std::int16_t fossilMode = 0;
  std::int16_t irqNumber = 0;
  std::int16_t nodeNumber = 0;
  std::int32_t secondsAllowed = 3600;
  std::string callerName = "SYSOP";
  bool mixedCase = false;
};

// Words apply from left to right and the later one wins: LOCAL then PORT:2 ends on port 2, PORT:2
// then LOCAL on port 0. Fractions round to the nearest whole number and halves to the even one, so
// 2.5 gives 2, 3.5 gives 4 and 4.4 gives 4. Text after the digits is ignored, as in 90MIN, and a
// value with no digits counts as 0. A word must match a keyword whole, colon included, so NAME and
// PORT alone change nothing.
const KeywordCase kKeywordCases[] = {
    {.words = {"QUIRDEL.CFG"}},
    {.words = {"QUIRDEL.CFG", "COLOR", "NOCOLOR"}, .colourChoice = 0},
    {.words = {"QUIRDEL.CFG", "NOCOLOR", "COLOR"}, .colourChoice = 1},
    {.words = {"QUIRDEL.CFG", "SOUND", "NOSOUND"}, .soundChoice = 0},
    {.words = {"QUIRDEL.CFG", "NOSOUND", "SOUND"}, .soundChoice = 1},
    {.words = {"QUIRDEL.CFG", "PORT:2", "NODE:2", "SECS:5400"},
     .comPort = 2,
     .nodeNumber = 2,
     .secondsAllowed = 5400},
    {.words = {"QUIRDEL.CFG", "SECS:100000"}, .secondsAllowed = 100000},
    {.words = {"LOCAL"}, .readDropFile = 0, .comPort = 0},
    {.words = {"QUIRDEL.CFG", "LOCAL", "PORT:2"}, .readDropFile = 0, .comPort = 2},
    {.words = {"QUIRDEL.CFG", "PORT:2", "LOCAL"}, .readDropFile = 0, .comPort = 0},
    {.words = {"QUIRDEL.CFG", "NAME:JOHN"}, .callerName = "JOHN"},
    {.words = {"QUIRDEL.CFG", "NAME:JOHN", "NAME:"}, .callerName = ""},
    // A name is data: its control bytes become blanks, its codes stay text.
    {.words = {"QUIRDEL.CFG", "NAME:A\x1b[2JB\tC\x7f\r\n@X4F"}, .callerName = "A [2JB C   @X4F"},
    {.words = {"QUIRDEL.CFG", "FOSSIL", "IRQ:7"}, .fossilMode = 1, .irqNumber = 7},
    {.words = {"QUIRDEL.CFG", "MIXEDCASE"}, .mixedCase = true},
    {.words = {"QUIRDEL.CFG", "LOCALX", "XPORT:3", "COLORS", "NAME", "PORT", "MIXED"}},
    {.words = {"QUIRDEL.CFG", "PORT:2.5", "NODE:3.5", "IRQ:4.4"},
     .comPort = 2,
     .irqNumber = 4,
     .nodeNumber = 4},
    {.words = {"QUIRDEL.CFG", "PORT:X", "NODE:-2", "SECS:90MIN"},
     .comPort = 0,
     .nodeNumber = -2,
     .secondsAllowed = 90},
};

TEST_F(KeywordTest, Cases) {
  for (const KeywordCase& c : kKeywordCases) {
    std::string trace;
    for (const std::string& word : c.words) trace += word + " ";
    SCOPED_TRACE(trace);
    // The framework runs SetUp once for the whole test, not once for each row. Without this call a
    // row would start from the fields the row before had changed.
    SetUp();
    // MIXEDCASE is reported through the return value, while the other keywords are checked in the
    // session record. All fields are compared for each row, which also shows that unrelated ones
    // were left alone.
    EXPECT_EQ(applyKeywords(c.words), c.mixedCase);
    EXPECT_EQ(session.readDropFile, c.readDropFile);
    EXPECT_EQ(session.comPort, c.comPort);
    EXPECT_EQ(session.colourChoice, c.colourChoice);
    EXPECT_EQ(session.soundChoice, c.soundChoice);
    EXPECT_EQ(session.fossilMode, c.fossilMode);
    EXPECT_EQ(session.irqNumber, c.irqNumber);
    EXPECT_EQ(session.nodeNumber, c.nodeNumber);
    EXPECT_EQ(session.secondsAllowed, c.secondsAllowed);
    EXPECT_EQ(session.callerName, c.callerName);
  }
}

TEST_F(KeywordTest, SplitAndAppliedTogether) {
  // The keywords are typed in small letters here, so this passes only if the split hands capitals
  // on to applyKeywords.
  applyKeywords(splitCommandLine("quirdel.cfg/local/name:john"));
  EXPECT_EQ(session.readDropFile, 0);
  EXPECT_EQ(session.comPort, 0);
  EXPECT_EQ(session.callerName, "JOHN");
}

TEST_F(KeywordTest, PortNumberTooLargeForItsFieldOverflows) {
  // The port is held in sixteen signed bits, whose largest value is 32767, so 40000 must raise an
  // overflow instead of wrapping to a negative port. SECS:100000 in the table above is accepted
  // because its field has thirty-two bits.
  EXPECT_EQ(errorOf([] { applyKeywords({"QUIRDEL.CFG", "PORT:40000"}); }), sys::kErrorOverflow);
}

struct CapitalCase {
  const char* name;
  const char* capitalised;
};

// Only the start of the text and a blank begin a word. A hyphen or an apostrophe does not, and a
// digit uses up the initial, so 1ST becomes 1st. Runs of blanks keep their length. The last
// literal is written in two pieces because a hex escape would otherwise take in the D that follows
// it.
constexpr CapitalCase kCapitalCases[] = {
    {"JOHN SMITH", "John Smith"},
    {"JEAN-LUC", "Jean-luc"},
    {"MCDONALD", "Mcdonald"},
    {"O'BRIEN", "O'brien"},
    {"mary ann", "Mary Ann"},
    {"JOHN  SMITH", "John  Smith"},
    {" JOHN", " John"},
    {"1ST PLACE", "1st Place"},
    {"A", "A"},
    {"", ""},
    {"\x8e" "DIE", "\x8e" "die"},  // only ASCII letters have a case
};

TEST(CapitaliseWordsTest, Cases) {
  for (const CapitalCase& c : kCapitalCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capitaliseWords(c.name), c.capitalised);
  }
}

// Gives each test a private directory with its own message file, so the tests can rewrite or
// delete that file freely.
class ConfigLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place with a unique ending, so the pattern has to
    // be a writable string. It becomes the directory's name once the call has succeeded.
    std::string pattern = (std::filesystem::temp_directory_path() / "brondex-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    startFreshCall();
    // Set after startFreshCall, so that the reset cannot undo it.
    session.libConfigPath = (directory_ / "BRONDEX.TXT").string();
  }
  void TearDown() override {
    startFreshCall();
    std::error_code ignored;
    // With the error code argument a failed removal is not thrown, so leftovers on disk do not
    // fail a test.
    std::filesystem::remove_all(directory_, ignored);
  }

  void writeMessageFile(std::string_view bytes) {
    writeFileBytes(session.libConfigPath, bytes);
  }

 private:
  std::filesystem::path directory_;
};

TEST_F(ConfigLineTest, LinesAreReadOnce) {
  writeMessageFile(fileBytes(std::filesystem::path(QUIRDEL_TEST_DATA) / "BRONDEX.TXT"));
  EXPECT_EQ(configLine(13), "<Press any key to go on>");

  std::string changed;
  for (int n = 1; n <= 20; ++n) changed += "Changed " + std::to_string(n) + "\r\n";
  writeMessageFile(changed);
  EXPECT_EQ(configLine(13), "<Press any key to go on>");
  EXPECT_EQ(configLine(3), "Quirdel Leaders") << "the lines before it were kept on the way";
  EXPECT_EQ(configLine(14), "Changed 14") << "a line not yet asked for is read from the file";
}

TEST_F(ConfigLineTest, CachedLinesNeedNoFile) {
  writeMessageFile("One\r\nTwo\r\nThree\r\n");
  // The highest line is asked for first, so that all three are held before the file is removed.
  EXPECT_EQ(configLine(3), "Three");
  std::filesystem::remove(session.libConfigPath);
  EXPECT_EQ(configLine(1), "One");
  EXPECT_EQ(configLine(2), "Two");
  EXPECT_EQ(configLine(3), "Three");
}

// An empty line cannot be told from one not yet read, so asking for it again goes back to the file
// and finds the new text.
TEST_F(ConfigLineTest, EmptyLineIsReadAgain) {
  writeMessageFile("One\r\n\r\nThree\r\n");
  EXPECT_EQ(configLine(2), "");
  writeMessageFile("One\r\nTwo\r\nThree\r\n");
  EXPECT_EQ(configLine(2), "Two");
}

// Line numbers start at 1, and 100 is the highest one tested.
TEST_F(ConfigLineTest, LastLineOfTheHundred) {
  std::string lines;
  for (int n = 1; n <= 100; ++n) lines += "L" + std::to_string(n) + "\r\n";
  writeMessageFile(lines);
  EXPECT_EQ(configLine(100), "L100");
  EXPECT_EQ(configLine(1), "L1");
}

// A failure of 0 means the line must be found, and only then is its text compared.
struct ShortFileCase {
  const char* name;
  const char* bytes;
  int lineNumber;
  const char* line;  // when it is there
  int failure;       // the error number otherwise
};

constexpr ShortFileCase kShortFileCases[] = {
    {"last line", "One\r\nTwo\r\nThree\r\n", 3, "Three", 0},
    {"one past the end", "One\r\nTwo\r\nThree\r\n", 4, "", sys::kErrorInputPastEnd},
    {"far past the end", "One\r\nTwo\r\nThree\r\n", 40, "", sys::kErrorInputPastEnd},
    {"last line without its line end", "One\r\nTwo", 2, "Two", 0},
    {"an empty last line counts", "One\r\n\r\n", 2, "", 0},
    {"and ends the file", "One\r\n\r\n", 3, "", sys::kErrorInputPastEnd},
    {"an empty file", "", 1, "", sys::kErrorInputPastEnd},
    {"lines edited on Linux", "One\nTwo\n", 2, "Two", 0},
};

TEST_F(ConfigLineTest, ShortFiles) {
  for (const ShortFileCase& c : kShortFileCases) {
    SCOPED_TRACE(c.name);
    session.libConfigLines.fill("");
    writeMessageFile(c.bytes);
    EXPECT_EQ(errorOf([&] { configLine(c.lineNumber); }), c.failure);
    if (c.failure == 0) {
      // errorOf yields just the error number, so the text needs a second call. That call is
      // guarded because a failure here would not be caught.
      EXPECT_EQ(configLine(c.lineNumber), c.line);
    }
  }
}

struct TemplateCase {
  const char* name;
  std::string callerName;
  std::string title;  // programTitle " " programVersion
  std::string line40;
  std::string line80;
};

// `text` written over `base` from 1-based column `column`.
std::string placed(std::string base, int column, std::string_view text) {
  // The length stays the same only while the text fits inside the base. Nothing is cut at the
  // right edge, so the rows that run over it spell out their result with substr.
  base.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return base;
}

// These strings must stay above kTemplateCases. Globals of one source file are built in order of
// definition, and the table copies from them while it is being built.
const std::string kBlank40(40, ' ');
const std::string kBlank80(80, ' ');
const std::string kLongName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz"
                              "ABCDEFGHIJKLMNOPQRSTUVW";  // 85 bytes

// The narrow line holds the name alone. On the wide one this twelve-byte title starts at column 33
// plus half the name's length, rounded down: 9 bytes give 37, while 10 and 11 both give 38.
const TemplateCase kTemplateCases[] = {
    // Ten and twelve bytes: columns 38 to 49.
    {"ten-byte name", "JOHN SMITH", "Quirdel v2.5", placed(kBlank40, 1, "JOHN SMITH"),
     placed(placed(kBlank80, 1, "JOHN SMITH"), 38, "Quirdel v2.5")},
    {"eleven-byte name", "JOHN SMITHS", "Quirdel v2.5", placed(kBlank40, 1, "JOHN SMITHS"),
     placed(placed(kBlank80, 1, "JOHN SMITHS"), 38, "Quirdel v2.5")},
    {"nine-byte name", "JOHN SMIT", "Quirdel v2.5", placed(kBlank40, 1, "JOHN SMIT"),
     placed(placed(kBlank80, 1, "JOHN SMIT"), 37, "Quirdel v2.5")},
    {"empty name", "", "Quirdel v2.5", kBlank40, placed(kBlank80, 33, "Quirdel v2.5")},
    {"one-byte name", "A", "Quirdel v2.5", placed(kBlank40, 1, "A"),
     placed(placed(kBlank80, 1, "A"), 33, "Quirdel v2.5")},
    // 70 + 12 bytes: the title starts at column 68, over the name's end.
    {"seventy-byte name", kLongName.substr(0, 70), "Quirdel v2.5", kLongName.substr(0, 40),
     kLongName.substr(0, 67) + "Quirdel v2.5" + " "},
    // 85 bytes: both templates cut, the title from column 75 cut at 80.
    {"name wider than the screen", kLongName, "Quirdel v2.5", kLongName.substr(0, 40),
     kLongName.substr(0, 74) + "Quirde"},
};

TEST(StatusLineTemplateTest, Cases) {
  for (const TemplateCase& c : kTemplateCases) {
    SCOPED_TRACE(c.name);
    startFreshCall();
    setSessionDefaults();
    session.callerName = c.callerName;
    // The title is cut at its first blank into program name and version, so a row's title needs a
    // blank. "Quirdel v2.5" gives "Quirdel" and "v2.5", which the template has to join again.
    session.programTitle = c.title.substr(0, c.title.find(' '));
    session.programVersion = c.title.substr(c.title.find(' ') + 1);
    buildStatusLineTemplates();
    EXPECT_EQ(session.statusLine40, c.line40);
    EXPECT_EQ(session.statusLine80, c.line80);
  }
  // There is no fixture here to clean up, so the last row's values are cleared by hand.
  startFreshCall();
}

class DrawStatusLineTest : public scripted::SessionFixture {};

struct MinutesCase {
  std::int32_t secondsLeft;
  std::int16_t minutes;
  const char* number;  // as it ends row 25
};

// Minutes round down, not towards zero: 2699 seconds give 44, and -1 already gives -1. A number
// that is not negative carries a blank where the minus sign would be, so 45 takes three columns
// and -10 takes three as well.
constexpr MinutesCase kMinutesCases[] = {
    {2730, 45, " 45"},  // 45 minutes 30 seconds
    {2700, 45, " 45"},
    {2699, 44, " 44"},
    {60, 1, " 1"},
    {59, 0, " 0"},
    {0, 0, " 0"},
    {-1, -1, "-1"},
    {-60, -1, "-1"},
    {-61, -2, "-2"},
    {-600, -10, "-10"},
    {600000, 10000, " 10000"},
};

// A template without blanks shows exactly how many columns the number takes.
TEST_F(DrawStatusLineTest, MinutesAtTheRightEdge) {
  for (const MinutesCase& c : kMinutesCases) {
    SCOPED_TRACE(c.secondsLeft);
    session.statusLine80 = std::string(80, '#');
    session.secondsLeft = c.secondsLeft;
    drawStatusLine();
    const std::string_view number = c.number;
    EXPECT_EQ(machine.screen().rowText(25),
              std::string(80 - number.size(), '#') + std::string(number));
    EXPECT_EQ(session.minutesLeftShown, c.minutes);
  }
}

TEST_F(DrawStatusLineTest, TitleSitsAtColumns38To49) {
  // Nothing is drawn in this test, so row 25 must already be there when the fixture has started
  // the session. The slice covers columns 37 to 50, the title with one blank on either side.
  EXPECT_EQ(machine.screen().rowText(25).substr(36, 14), " Quirdel v2.5 ");
}

TEST_F(DrawStatusLineTest, OnlyTheSysopSeesItAndTheCursorStays) {
  sys::TextScreen& screen = machine.screen();
  screen.setCursor(7, 12);
  session.secondsLeft = 125;
  drawStatusLine();
  // 125 seconds are two whole minutes. The slice is columns 77 to 80: two blanks of the template,
  // then the number with its own leading blank.
  EXPECT_EQ(screen.rowText(25).substr(76), "   2");
  EXPECT_EQ(screen.cell(25, 1).attr, 0x70);
  EXPECT_EQ(screen.cell(25, 80).attr, 0x70);
  EXPECT_EQ(screen.cursor(), (sys::CursorPosition{7, 12}));
  EXPECT_TRUE(screen.cursorVisible());
  // The session keeps its own copy of the cursor position, which must agree with the screen after
  // the drawing.
  EXPECT_EQ(session.cursorRow, 7);
  EXPECT_EQ(session.cursorCol, 12);
  EXPECT_EQ(machine.sent(), "");
}

struct RestoreCase {
  const char* name;
  std::int16_t ansiEnabled;
  std::int16_t colourChoice;
  std::uint8_t attr;  // the sysop's screen colour afterwards, after 14 on 1
};

// The attribute is background times 16 plus foreground, so 14 on 1 is 0x1E. With no choice made,
// colour needs an ANSI flag of exactly 1, and 5 counts as plain. A choice of 1 or 0 overrides the
// flag in both directions.
constexpr RestoreCase kRestoreCases[] = {
    {"ANSI caller, no choice", 1, -1, 0x1E},
    {"plain caller, no choice", 0, -1, 0x07},
    {"ANSI flag of 5, no choice", 5, -1, 0x07},
    {"COLOR", 0, 1, 0x1E},
    {"NOCOLOR", 1, 0, 0x07},
};

TEST_F(DrawStatusLineTest, ColourAfterwards) {
  for (const RestoreCase& c : kRestoreCases) {
    SCOPED_TRACE(c.name);
    startSession(
        scripted::SessionSetup{.ansiEnabled = c.ansiEnabled, .colourChoice = c.colourChoice});
    setColor(14, 1);
    // 0x5A is none of the expected results. It shows that drawStatusLine sets the colour from the
    // session afterwards and does not put back whatever the screen held before.
    machine.screen().setAttribute(0x5A);
    drawStatusLine();
    EXPECT_EQ(machine.screen().attribute(), c.attr);
  }
}

}  // namespace
}  // namespace brondex
