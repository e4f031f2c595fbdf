// Screen output to both sides: the bytes printText, setColor, moveCursor,
// clearScreen, ringBell and setScreenWidth send to the caller and write to
// the sysop's console, and what the sysop's screen shows afterwards.
#include "brondex/output.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "brondex/session.h"
#include "support/session_fixture.h"

namespace brondex {
namespace {

using scripted::SessionSetup;

// A machine made inside another's life (a helper building its own) must not
// leave the outer test without one.
TEST(ScriptedMachineTest, PutsBackTheMachineItReplaced) {
  scripted::ScriptedMachine outer;
  sys::Machine* outerMachine = &sys::machine();
  {
    scripted::ScriptedMachine inner;
    EXPECT_NE(&sys::machine(), outerMachine);
  }
  EXPECT_EQ(&sys::machine(), outerMachine);
}

// The colour sequences the cases below expect, written out once.
constexpr char kYellow[] = "\x1b[0;1;33;40m";     // 14 on 0
constexpr char kLightCyan[] = "\x1b[0;1;36;40m";  // 11 on 0

// The status line the fixture's caller gets with 60 minutes left.
std::string fixtureStatusLine() {
  std::string line(80, ' ');
  line.replace(0, 10, "JOHN SMITH");
  line.replace(37, 12, "Quirdel v2.5");
  line.replace(77, 3, " 60");
  return line;
}

class OutputTest : public scripted::SessionFixture {
 protected:
  // A new session on a blank 80-column screen: the machine's screen outlives
  // the session record, and a case must not see the one before it.
  void freshSession(const SessionSetup& setup = {}) {
    machine.screen().setWidth(80);
    startSession(setup);
  }
  // Bytes the caller received since `mark` (an earlier size of sent()).
  std::string sentSince(std::size_t mark) const { return machine.sent().substr(mark); }
  std::string localSince(std::size_t mark) const {
    return machine.localTranscript().substr(mark);
  }
};

struct PrintCase {
  const char* name;
  std::int16_t ansiEnabled;
  std::int16_t colourChoice;
  std::int16_t comPort;
  bool yellowPending;  // setColor(14, 0) right before the text
  const char* text;
  const char* toCaller;
  const char* toLocal;
};

const PrintCase kPrintCases[] = {
    {"empty text is a line end after the pending colour", 1, -1, 1, true, "",
     "\x1b[0;1;33;40m\r\n", "\x1b[0;1;33;40m\r\n"},
    {"a lone semicolon sends only the pending colour", 1, -1, 1, true, ";", "\x1b[0;1;33;40m",
     "\x1b[0;1;33;40m"},
    {"two semicolons print one and no line end", 1, -1, 1, false, ";;", ";", ";"},
    {"a semicolon inside the text stays", 1, -1, 1, false, "a;b", "a;b\r\n", "a;b\r\n"},
    {"NOCOLOR: the caller gets the colour, the sysop plain text", 1, 0, 1, false,
     "Score @X0E42", "Score \x1b[0;1;33;40m42\r\n", "Score 42\r\n"},
    {"NOCOLOR: the pending colour stays off the sysop's screen too", 1, 0, 1, true, "@X1Chi",
     "\x1b[0;1;33;40m\x1b[0;1;31;44mhi\r\n", "hi\r\n"},
    {"a code cut short reads its missing foreground as 0", 1, -1, 1, false, "Lives @X0",
     "Lives \x1b[0;30;40m\r\n", "Lives \x1b[0;30;40m\r\n"},
    {"the same code twice is replaced at both places", 1, -1, 1, false, "@X0Ea@X0Eb",
     "\x1b[0;1;33;40ma\x1b[0;1;33;40mb\r\n", "\x1b[0;1;33;40ma\x1b[0;1;33;40mb\r\n"},
    {"a lower-case x starts no code", 1, -1, 1, false, "@x0Ehi", "@x0Ehi\r\n", "@x0Ehi\r\n"},
    {"no choice, ANSI caller: the sysop sees what the caller gets", 1, -1, 1, true, "@X0Bhi",
     "\x1b[0;1;33;40m\x1b[0;1;36;40mhi\r\n", "\x1b[0;1;33;40m\x1b[0;1;36;40mhi\r\n"},
    {"no choice, plain caller: both plain, no pending colour", 0, -1, 1, true, "@X0Bhi",
     "hi\r\n", "hi\r\n"},
    {"COLOR with a plain caller: the sysop still gets colour", 0, 1, 1, true, "@X0Bhi", "hi\r\n",
     "\x1b[0;1;33;40m\x1b[0;1;36;40mhi\r\n"},
    {"COLOR with an ANSI caller", 1, 1, 1, true, "@X0Bhi",
     "\x1b[0;1;33;40m\x1b[0;1;36;40mhi\r\n", "\x1b[0;1;33;40m\x1b[0;1;36;40mhi\r\n"},
    // A drop file may give the marker's position rather than 1: any value
    // but 0 means the caller takes ANSI.
    {"ANSI flag of 5 counts as ANSI", 5, -1, 1, true, "@X0Bhi",
     "\x1b[0;1;33;40m\x1b[0;1;36;40mhi\r\n", "\x1b[0;1;33;40m\x1b[0;1;36;40mhi\r\n"},
    {"local operation sends nothing down the line", 1, -1, 0, true, "hi", "",
     "\x1b[0;1;33;40mhi\r\n"},
};

TEST_F(OutputTest, PrintTextCases) {
  for (const PrintCase& c : kPrintCases) {
    SCOPED_TRACE(c.name);
    startSession(SessionSetup{.comPort = c.comPort,
                              .ansiEnabled = c.ansiEnabled,
                              .colourChoice = c.colourChoice});
    const std::size_t sentMark = machine.sent().size();
    const std::size_t localMark = machine.localTranscript().size();
    if (c.yellowPending) setColor(14, 0);
    printText(c.text);
    EXPECT_EQ(sentSince(sentMark), c.toCaller);
    EXPECT_EQ(localSince(localMark), c.toLocal);
  }
}

TEST_F(OutputTest, ColourCodesLeaveTheCurrentColourAlone) {
  setColor(14, 0);
  printText("@X0Cred");
  EXPECT_EQ(session.currentFg, 14);
  EXPECT_EQ(session.currentBg, 0);
}

// Pending sequences go with the next text even when neither side takes them.
TEST_F(OutputTest, PendingSequencesAreSpentByTextThatDidNotCarryThem) {
  startSession(SessionSetup{.ansiEnabled = 0});
  setColor(14, 0);
  moveCursor(3, 4);
  printText("plain");
  session.ansiEnabled = 1;
  const std::size_t mark = machine.sent().size();
  printText("next");
  EXPECT_EQ(sentSince(mark), "next\r\n");
}

TEST_F(OutputTest, SameColourTwiceSendsOneSequence) {
  setColor(14, 0);
  setColor(14, 0);
  printText("a");
  setColor(14, 0);
  printText("b");
  EXPECT_EQ(machine.sent(), std::string(kYellow) + "a\r\nb\r\n");
}

TEST_F(OutputTest, ColourCodeInTextDoesNotDefeatTheUnchangedColourTest) {
  setColor(14, 0);
  printText("a");
  printText("@X0Cred");
  const std::size_t mark = machine.sent().size();
  setColor(14, 0);
  printText("b");
  EXPECT_EQ(sentSince(mark), "b\r\n");
}

TEST_F(OutputTest, SecondColourBeforeTextReplacesTheFirst) {
  setColor(14, 0);
  setColor(11, 0);
  printText("x");
  EXPECT_EQ(machine.sent(), std::string(kLightCyan) + "x\r\n");
}

// Back to the colour in effect before the text: the sequence still goes,
// because the colour did change twice.
TEST_F(OutputTest, ColourChangedAndBackStillSendsASequence) {
  setColor(7, 0);
  printText("a");
  setColor(14, 0);
  setColor(7, 0);
  const std::size_t mark = machine.sent().size();
  printText("b");
  EXPECT_EQ(sentSince(mark), "\x1b[0;37;40mb\r\n");
}

struct ColourCase {
  std::int16_t fg;
  std::int16_t bg;
  const char* sequence;
};

constexpr ColourCase kColourCases[] = {
    {14, 0, "\x1b[0;1;33;40m"},    // yellow
    {28, 0, "\x1b[0;1;5;31;40m"},  // blinking light red
    {7, 0, "\x1b[0;37;40m"},
    {0, 7, "\x1b[0;30;47m"},
    {17, 4, "\x1b[0;5;34;41m"},  // blinking blue on red, not bright
    {9, 6, "\x1b[0;1;34;43m"},
    {31, 3, "\x1b[0;1;5;37;46m"},
    {6, 5, "\x1b[0;33;45m"},
};

TEST_F(OutputTest, SetColorSequences) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(std::to_string(c.fg) + " on " + std::to_string(c.bg));
    startSession();
    const std::size_t mark = machine.sent().size();
    setColor(c.fg, c.bg);
    EXPECT_EQ(sentSince(mark), "") << "a colour is sent only with text";
    printText(";");
    EXPECT_EQ(sentSince(mark), c.sequence);
    EXPECT_EQ(session.currentFg, c.fg);
    EXPECT_EQ(session.currentBg, c.bg);
  }
}

struct CursorCase {
  const char* name;
  std::int16_t ansiEnabled;
  std::int16_t colourChoice;
  const char* toCaller;
  int localRow;  // where the sysop's screen shows the X
  int localCol;
};

constexpr CursorCase kCursorCases[] = {
    {"ANSI caller", 1, -1, "\x1b[5;10HX\r\n", 5, 10},
    {"plain caller", 0, -1, "X\r\n", 1, 1},
    {"ANSI caller, NOCOLOR sysop", 1, 0, "\x1b[5;10HX\r\n", 1, 1},
    {"plain caller, COLOR sysop", 0, 1, "X\r\n", 5, 10},
};

TEST_F(OutputTest, MoveCursorThenText) {
  for (const CursorCase& c : kCursorCases) {
    SCOPED_TRACE(c.name);
    freshSession(SessionSetup{.ansiEnabled = c.ansiEnabled, .colourChoice = c.colourChoice});
    const std::size_t mark = machine.sent().size();
    moveCursor(5, 10);
    printText("X");
    EXPECT_EQ(sentSince(mark), c.toCaller);
    EXPECT_EQ(machine.screen().cell(c.localRow, c.localCol).ch, 'X');
  }
}

TEST_F(OutputTest, CursorSequenceGoesBeforeTheColour) {
  setColor(14, 0);
  moveCursor(12, 1);
  printText("x");
  EXPECT_EQ(machine.sent(), "\x1b[12;1H" + std::string(kYellow) + "x\r\n");
}

struct ClearCase {
  const char* name;
  std::int16_t ansiEnabled;
  std::int16_t colourChoice;
  const char* toCaller;      // from clearScreen
  const char* nextToCaller;  // from the printText("a") after it
  std::uint8_t clearedAttr;  // of the blanked cells
};

constexpr ClearCase kClearCases[] = {
    {"ANSI caller", 1, -1, "\x1b[0;1;33;41m\x1b[2J\x1b[H", "\x1b[0;1;33;41ma\r\n", 0x4E},
    {"ANSI flag of 5", 5, -1, "\x1b[0;1;33;41m\x1b[2J\x1b[H", "\x1b[0;1;33;41ma\r\n", 0x07},
    {"plain caller", 0, -1, "\x0c", "a\r\n", 0x07},
    {"plain caller, COLOR sysop", 0, 1, "\x0c", "a\r\n", 0x4E},
    {"ANSI caller, NOCOLOR sysop", 1, 0, "\x1b[0;1;33;41m\x1b[2J\x1b[H", "\x1b[0;1;33;41ma\r\n",
     0x07},
};

TEST_F(OutputTest, ClearScreenCases) {
  for (const ClearCase& c : kClearCases) {
    SCOPED_TRACE(c.name);
    freshSession(SessionSetup{.ansiEnabled = c.ansiEnabled, .colourChoice = c.colourChoice});
    sys::TextScreen& screen = machine.screen();
    for (int row = 1; row <= 24; ++row) screen.writeCells(row, 1, "text", 0x07);
    screen.setCursor(17, 30);
    const std::string statusRow = screen.rowText(25);

    const std::size_t mark = machine.sent().size();
    setColor(14, 4);
    clearScreen();
    EXPECT_EQ(sentSince(mark), c.toCaller);
    for (int row = 1; row <= 24; ++row) {
      EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << "row " << row;
    }
    EXPECT_EQ(screen.cell(1, 1).attr, c.clearedAttr);
    EXPECT_EQ(screen.cell(24, 80).attr, c.clearedAttr);
    EXPECT_EQ(screen.rowText(25), statusRow);
    EXPECT_EQ(screen.cursor(), (sys::CursorPosition{1, 1}));
    EXPECT_EQ(session.cursorRow, 1);
    EXPECT_EQ(session.cursorCol, 1);

    // The colour went out with the clear but is still pending.
    const std::size_t afterClear = machine.sent().size();
    printText("a");
    EXPECT_EQ(sentSince(afterClear), c.nextToCaller);
  }
}

// A line end on row 24 leaves the cursor on the status row; the next output
// scrolls the text window instead of writing over the status line.
TEST_F(OutputTest, OutputNeverWritesOnTheStatusRow) {
  for (const int linesBefore : {23, 24}) {
    SCOPED_TRACE(std::to_string(linesBefore) + " lines before");
    freshSession();
    clearScreen();
    setColor(14, 1);
    printText("line 1");
    setColor(7, 0);
    for (int n = 2; n <= linesBefore; ++n) printText("line " + std::to_string(n));
    sys::TextScreen& screen = machine.screen();
    ASSERT_EQ(screen.cursor(), (sys::CursorPosition{linesBefore + 1, 1}));
    const std::string statusRow = screen.rowText(25);

    printText("next");
    if (linesBefore == 23) {
      EXPECT_EQ(screen.rowText(1).substr(0, 7), "line 1 ");
      EXPECT_EQ(screen.rowText(24).substr(0, 5), "next ");
    } else {
      EXPECT_EQ(screen.rowText(1).substr(0, 7), "line 2 ");
      EXPECT_EQ(screen.rowText(23).substr(0, 8), "line 24 ");
      EXPECT_EQ(screen.rowText(24).substr(0, 5), "next ");
      // The freed line takes the colour of the top left cell.
      EXPECT_EQ(screen.cell(24, 80).attr, 0x1E);
      EXPECT_EQ(screen.cell(24, 1).attr, 0x07);
    }
    EXPECT_EQ(screen.rowText(25), statusRow);
    EXPECT_EQ(screen.rowText(25), fixtureStatusLine());
    EXPECT_EQ(screen.cell(25, 1).attr, 0x70);
    EXPECT_EQ(screen.cursor(), (sys::CursorPosition{25, 1}));
  }
}

TEST_F(OutputTest, StatusRowIsKeptWithoutLocalColourToo) {
  startSession(SessionSetup{.colourChoice = 0});
  clearScreen();
  for (int n = 1; n <= 30; ++n) printText("line " + std::to_string(n));
  sys::TextScreen& screen = machine.screen();
  EXPECT_EQ(screen.rowText(1).substr(0, 7), "line 7 ");
  EXPECT_EQ(screen.rowText(24).substr(0, 8), "line 30 ");
  EXPECT_EQ(screen.rowText(25), fixtureStatusLine());
}

struct WidthCase {
  const char* name;
  std::int16_t ansiEnabled;
  std::int16_t colourChoice;
  std::int16_t columns;
  const char* toCaller;
  std::int16_t screenWidth;  // the record's afterwards
  int localWidth;
};

constexpr WidthCase kWidthCases[] = {
    {"80 while 80", 1, -1, 80, "", 80, 80},
    {"40, ANSI caller", 1, -1, 40, "\x1b[=1h", 40, 40},
    {"40, plain caller", 0, -1, 40, "\x1b[=0h", 40, 40},
    {"40, ANSI flag of 5 is not 1", 5, -1, 40, "\x1b[=0h", 40, 40},
    {"40, NOCOLOR sysop keeps 80 columns", 1, 0, 40, "\x1b[=1h", 40, 80},
    {"60 is ignored", 1, -1, 60, "", 80, 80},
    {"0 is ignored", 1, -1, 0, "", 80, 80},
};

TEST_F(OutputTest, SetScreenWidthCases) {
  for (const WidthCase& c : kWidthCases) {
    SCOPED_TRACE(c.name);
    freshSession(SessionSetup{.ansiEnabled = c.ansiEnabled, .colourChoice = c.colourChoice});
    const std::size_t mark = machine.sent().size();
    setScreenWidth(c.columns);
    EXPECT_EQ(sentSince(mark), c.toCaller) << "sent at once, not with the next text";
    EXPECT_EQ(session.screenWidth, c.screenWidth);
    EXPECT_EQ(machine.screen().width(), c.localWidth);
  }
}

TEST_F(OutputTest, FortyColumnsRightAlignsTheStatusLine) {
  setScreenWidth(40);
  EXPECT_EQ(machine.screen().rowText(25), "JOHN SMITH" + std::string(27, ' ') + " 60");
}

TEST_F(OutputTest, BackToEightyColumns) {
  for (const std::int16_t ansi : {1, 0}) {
    SCOPED_TRACE("ANSI " + std::to_string(ansi));
    freshSession(SessionSetup{.ansiEnabled = ansi});
    setScreenWidth(40);
    const std::size_t mark = machine.sent().size();
    setScreenWidth(80);
    EXPECT_EQ(sentSince(mark), ansi == 1 ? "\x1b[=3h" : "\x1b[=2h");
    EXPECT_EQ(machine.screen().width(), 80);
    EXPECT_EQ(machine.screen().rowText(25), fixtureStatusLine());
  }
}

struct BellCase {
  std::int16_t soundEnabled;
  std::int16_t soundChoice;
  int localBeeps;
  const char* toCaller;
};

constexpr BellCase kBellCases[] = {
    {0, -1, 0, ""},      // a caller on a port, no keyword
    {1, -1, 1, "\x07"},  // local operation, no keyword
    {0, 1, 1, ""},       // SOUND: the sysop hears it
    {1, 0, 0, "\x07"},   // NOSOUND keeps the speaker quiet only
    {0, 0, 0, ""},
    {1, 1, 1, "\x07"},
    {2, -1, 0, ""},  // only the value 1 means sound
    {2, 1, 1, ""},
};

TEST_F(OutputTest, RingBellCases) {
  for (const BellCase& c : kBellCases) {
    SCOPED_TRACE("soundEnabled " + std::to_string(c.soundEnabled) + " soundChoice " +
                 std::to_string(c.soundChoice));
    startSession(SessionSetup{.soundEnabled = c.soundEnabled, .soundChoice = c.soundChoice});
    const int beeps = machine.beeps();
    const std::size_t mark = machine.sent().size();
    ringBell();
    EXPECT_EQ(machine.beeps() - beeps, c.localBeeps);
    EXPECT_EQ(sentSince(mark), c.toCaller);
  }
}

TEST_F(OutputTest, OutputAfterTheCarrierDroppedEndsTheDoor) {
  machine.dropCarrierAt(machine.now());
  EXPECT_EQ(expectDoorEnds([] { printText("hello"); }), 0);
  EXPECT_NE(machine.localTranscript().find("Carrier Lost!"), std::string::npos);
}

TEST_F(OutputTest, ClearScreenAfterTheCarrierDroppedEndsTheDoor) {
  machine.dropCarrierAt(machine.now());
  EXPECT_EQ(expectDoorEnds([] { clearScreen(); }), 0);
}

}  // namespace
}  // namespace brondex
