// The text screen model on its own: attributes, the edges of the 80- and
// 40-column screens, the BIOS window scroll and the change counter.
#include "system/text_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sys {
namespace {

// Fills every row with its own letter ('A' for row 1 ...) so that moved rows
// can be recognised, in attribute 0x1E.
void fillRowsWithLetters(TextScreen& screen) {
  // The width is read at the time of the call, so a test that wants 40 columns sets the width
  // first. Row n gets the letter 'A' + n - 1, which makes row 25 all 'Y'.
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    screen.writeCells(row, 1, std::string(screen.width(), static_cast<char>('A' + row - 1)), 0x1E);
  }
}

// Gives the text dump() has for a blank screen: 25 lines of spaces, each ended by a newline. It
// says nothing of attributes, so the tests check those through cell() as well.
std::string blankDump(int width) {
  std::string text;
  for (int row = 0; row < TextScreen::kRows; ++row) text += std::string(width, ' ') + "\n";
  return text;
}

// Foregrounds 16 to 31 are the colours 0 to 15 with blink. For {28, 0}, 28 is 16 + 12: blink sets
// 0x80 and 12 is 0x0C, giving 0x8C. For {17, 1}, blink, background 1 in the high half and
// foreground 1 give 0x80 + 0x10 + 0x01 = 0x91.
TEST(AttributeOf, PacksForegroundBackgroundAndBlink) {
  struct Case {
    int foreground;
    int background;
    std::uint8_t expected;
  };
  static constexpr Case kCases[] = {
      {7, 0, 0x07},   // light grey on black
      {14, 0, 0x0E},  // yellow
      {0, 7, 0x70},   // black on white
      {15, 4, 0x4F},  // bright white on red
      {16, 0, 0x80},  // blinking black
      {28, 0, 0x8C},  // blinking light red
      {31, 7, 0xFF},
      {17, 1, 0x91},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(attributeOf(c.foreground, c.background), c.expected)
        << "fg " << c.foreground << " bg " << c.background;
  }
}

TEST(TextScreen, StartsBlankWithTheCursorHome) {
  const TextScreen screen;
  EXPECT_EQ(screen.width(), 80);
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 1}));
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.attribute(), 0x07);
  EXPECT_EQ(screen.windowTop(), 1);
  EXPECT_EQ(screen.windowBottom(), 25);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // ASSERT rather than EXPECT, so that one wrong cell ends the test instead of printing up to
      // 2000 failures.
      ASSERT_EQ(screen.cell(row, col), (Cell{' ', 0x07})) << row << "," << col;
    }
  }
  EXPECT_EQ(screen.dump(), blankDump(80));
}

TEST(TextScreen, PositionsOffTheScreenReadBlankAndIgnoreWrites) {
  struct Case {
    int width;
    int row;
    int col;
  };
  // The last two positions would be on an 80-column screen; the current width decides what is off
  // the screen.
  static constexpr Case kCases[] = {
      {80, 0, 1}, {80, 26, 1}, {80, 1, 0}, {80, 1, 81}, {80, -5, -5}, {40, 1, 41}, {40, 25, 80},
  };
  for (const Case& c : kCases) {
    TextScreen screen;
    screen.setWidth(c.width);
    const std::string before = screen.dump();
    // Taken after setWidth, which itself raises the counter when it goes to 40 columns. An ignored
    // write must not count as a change.
    const auto revision = screen.revision();
    screen.putCell(c.row, c.col, 'X', 0x4F);
    EXPECT_EQ(screen.cell(c.row, c.col), (Cell{' ', 0x07})) << c.row << "," << c.col;
    EXPECT_EQ(screen.dump(), before);
    EXPECT_EQ(screen.revision(), revision);
  }
}

// A row's cells are as wide as the screen, and a row off it has none.
TEST(TextScreen, RowHoldsTheScreenWidthOfCells) {
  for (const int width : {80, 40}) {
    TextScreen screen;
    screen.setWidth(width);
    // Marks the last column in use, so that back() shows the row ending at the current width and
    // not at column 80 on a 40-column screen.
    screen.putCell(25, width, 'Z', 0x1E);
    const std::span<const Cell> last = screen.row(25);
    ASSERT_EQ(last.size(), static_cast<std::size_t>(width));
    EXPECT_EQ(last.back(), (Cell{'Z', 0x1E}));
    EXPECT_EQ(last.front(), (Cell{' ', 0x07}));
    EXPECT_TRUE(screen.row(0).empty());
    EXPECT_TRUE(screen.row(26).empty());
  }
}

TEST(TextScreen, PutCellStoresByteAndAttributeAtTheCornerCells) {
  TextScreen screen;
  screen.putCell(1, 1, 0xDB, 0x1F);
  screen.putCell(25, 80, 0xB0, 0x8C);
  EXPECT_EQ(screen.cell(1, 1), (Cell{0xDB, 0x1F}));
  EXPECT_EQ(screen.cell(25, 80), (Cell{0xB0, 0x8C}));
  // rowText gives plain chars, so the byte is written as a char literal. Where char is signed,
  // comparing with the int 0xB0 would fail.
  EXPECT_EQ(screen.rowText(25).back(), '\xB0');
  EXPECT_EQ(screen.cell(1, 2), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 1}));
}

// Text that doesn't fit is cut, not wrapped. From column 78 of 80 there is room for three cells,
// so "ABC" is kept and "DE" is dropped.
TEST(TextScreen, WriteCellsStopsAtTheRightEdgeAndLeavesTheCursor) {
  struct Case {
    int width;
    int col;
    std::string expectedTail;  // the row's last five bytes
  };
  const Case kCases[] = {
      {80, 76, "ABCDE"},
      {80, 78, "  ABC"},
      {80, 80, "    A"},
      {40, 38, "  ABC"},
  };
  for (const Case& c : kCases) {
    TextScreen screen;
    screen.setWidth(c.width);
    screen.writeCells(3, c.col, "ABCDE", 0x2E);
    EXPECT_EQ(screen.rowText(3).substr(c.width - 5), c.expectedTail) << c.width << " " << c.col;
    // A wrapped tail would show up here, at the start of the next row.
    EXPECT_EQ(screen.rowText(4), std::string(c.width, ' '));
    EXPECT_EQ(screen.cell(3, c.col), (Cell{'A', 0x2E}));
    EXPECT_EQ(screen.cursor(), (CursorPosition{1, 1}));
  }
}

// Row and column are limited separately, each to its nearest edge: (-3, 200) becomes (1, 80). The
// right edge follows the width, so column 41 becomes 40 on a 40-column screen.
TEST(TextScreen, SetCursorBringsPositionsInsideTheScreen) {
  struct Case {
    int width;
    int row;
    int col;
    CursorPosition expected;
  };
  static constexpr Case kCases[] = {
      {80, 12, 40, {12, 40}}, {80, 0, 0, {1, 1}},    {80, 26, 81, {25, 80}},
      {80, -3, 200, {1, 80}}, {80, 25, 80, {25, 80}}, {40, 5, 41, {5, 40}},
      {40, 5, 40, {5, 40}},
  };
  for (const Case& c : kCases) {
    TextScreen screen;
    screen.setWidth(c.width);
    screen.setCursor(c.row, c.col);
    EXPECT_EQ(screen.cursor(), c.expected) << c.width << ": " << c.row << "," << c.col;
  }
}

TEST(TextScreen, SetWidthClearsInTheCurrentAttributeAndHomes) {
  TextScreen screen;
  fillRowsWithLetters(screen);
  // Column 70 doesn't exist at 40 columns, so the cursor can't simply stay where it is.
  screen.setCursor(10, 70);
  // Set before the width changes, because the cleared cells take the attribute current at that
  // moment: 0x17, not the letters' 0x1E.
  screen.setAttribute(0x17);

  screen.setWidth(40);
  EXPECT_EQ(screen.width(), 40);
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 1}));
  EXPECT_EQ(screen.dump(), blankDump(40));
  EXPECT_EQ(screen.cell(25, 40), (Cell{' ', 0x17}));

  // Back at 80 columns nothing of the old right half reappears.
  screen.writeCells(2, 1, "x", 0x07);
  // Going back clears the screen again, so the "x" just written goes too, and the right half is
  // filled in 0x17.
  screen.setWidth(80);
  EXPECT_EQ(screen.dump(), blankDump(80));
  EXPECT_EQ(screen.cell(7, 80), (Cell{' ', 0x17}));
}

// Only 40 and 80 are widths. Any of these others leaves the width, the text and the cursor alone,
// without rounding to the nearer one.
TEST(TextScreen, SetWidthIgnoresOtherWidths) {
  for (const int columns : {0, 39, 41, 79, 81, 132}) {
    TextScreen screen;
    fillRowsWithLetters(screen);
    screen.setCursor(4, 60);
    const std::string before = screen.dump();
    screen.setWidth(columns);
    EXPECT_EQ(screen.width(), 80) << columns;
    EXPECT_EQ(screen.dump(), before) << columns;
    EXPECT_EQ(screen.cursor(), (CursorPosition{4, 60})) << columns;
  }
}

TEST(TextScreen, ClearWindowBlanksOnlyTheWindowRows) {
  TextScreen screen;
  fillRowsWithLetters(screen);
  screen.setWindow(2, 24);
  screen.setAttribute(0x30);
  screen.setCursor(9, 9);
  // The blanks take the current attribute, 0x30, while rows 1 and 25 keep their letters. Unlike
  // setWidth, this leaves the cursor where it was.
  screen.clearWindow();
  EXPECT_EQ(screen.rowText(1), std::string(80, 'A'));
  EXPECT_EQ(screen.rowText(25), std::string(80, 'Y'));
  EXPECT_EQ(screen.cell(25, 1).attr, 0x1E);
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(screen.cell(row, 1).attr, 0x30) << row;
    EXPECT_EQ(screen.cell(row, 80).attr, 0x30) << row;
  }
  EXPECT_EQ(screen.cursor(), (CursorPosition{9, 9}));
}

TEST(TextScreen, ClearAllBlanksEveryRow) {
  TextScreen screen;
  fillRowsWithLetters(screen);
  // Row 25 is put outside the window to show that clearAll, unlike clearWindow, pays no heed to
  // it.
  screen.setWindow(1, 24);
  screen.setAttribute(0x47);
  screen.clearAll();
  EXPECT_EQ(screen.dump(), blankDump(80));
  EXPECT_EQ(screen.cell(25, 80), (Cell{' ', 0x47}));
}

// Ends beyond the screen are brought to its edge, so 0-30 becomes 1-25. A top below the bottom
// gives the whole screen and isn't swapped: 20-10 becomes 1-25. A window of one row is allowed.
TEST(TextScreen, SetWindowKeepsTheRowsWithinTheScreen) {
  struct Case {
    int top;
    int bottom;
    int expectedTop;
    int expectedBottom;
  };
  static constexpr Case kCases[] = {
      {1, 24, 1, 24}, {3, 3, 3, 3}, {0, 30, 1, 25}, {20, 10, 1, 25},
  };
  for (const Case& c : kCases) {
    TextScreen screen;
    screen.setWindow(c.top, c.bottom);
    EXPECT_EQ(screen.windowTop(), c.expectedTop) << c.top << "-" << c.bottom;
    EXPECT_EQ(screen.windowBottom(), c.expectedBottom) << c.top << "-" << c.bottom;
  }
}

// The status row is kept by scrolling only rows 1-24 of the full width.
TEST(TextScreen, ScrollUpMovesTheRectangleAndFillsTheFreedLine) {
  TextScreen screen;
  fillRowsWithLetters(screen);
  screen.setCursor(24, 5);
  screen.scrollUp(1, 1, 24, 80, 1, 0x30);
  for (int row = 1; row <= 23; ++row) {
    // Each row now holds the letter of the row below it: row 1 has 'B' and row 23 has 'X', which
    // came from row 24.
    EXPECT_EQ(screen.rowText(row), std::string(80, static_cast<char>('A' + row))) << row;
  }
  EXPECT_EQ(screen.rowText(24), std::string(80, ' '));
  EXPECT_EQ(screen.cell(24, 1).attr, 0x30);
  EXPECT_EQ(screen.cell(24, 80).attr, 0x30);
  EXPECT_EQ(screen.rowText(25), std::string(80, 'Y'));
  // Moved cells bring their own attribute along; only the freed line gets the fill attribute.
  EXPECT_EQ(screen.cell(23, 1).attr, 0x1E);
  EXPECT_EQ(screen.cursor(), (CursorPosition{24, 5}));
}

TEST(TextScreen, ScrollUpLeavesCellsOutsideTheRectangle) {
  TextScreen screen;
  fillRowsWithLetters(screen);
  // The arguments are top, left, bottom, right, lines and fill attribute. In columns 3-6, rows 4
  // and 5 move up to rows 2 and 3, and rows 4 and 5 are then blanked in 0x70.
  screen.scrollUp(2, 3, 5, 6, 2, 0x70);
  EXPECT_EQ(screen.rowText(1), std::string(80, 'A'));
  EXPECT_EQ(screen.rowText(2), "BBDDDD" + std::string(74, 'B'));
  EXPECT_EQ(screen.rowText(3), "CCEEEE" + std::string(74, 'C'));
  EXPECT_EQ(screen.rowText(4), "DD    " + std::string(74, 'D'));
  EXPECT_EQ(screen.rowText(5), "EE    " + std::string(74, 'E'));
  EXPECT_EQ(screen.rowText(6), std::string(80, 'F'));
  EXPECT_EQ(screen.cell(4, 3).attr, 0x70);
  // Columns 2 and 7 are the neighbours just outside the rectangle, so an edge wrong by one would
  // show here.
  EXPECT_EQ(screen.cell(4, 2).attr, 0x1E);
  EXPECT_EQ(screen.cell(4, 7).attr, 0x1E);
}

TEST(TextScreen, ScrollUpByTheHeightOrMoreClearsTheRectangle) {
  struct Case {
    int lines;
    std::string row2;
    std::string row4;
  };
  // The rectangle is rows 2-4, columns 1-3: three lines high.
  const Case kCases[] = {
      {1, "CCC", "   "},
      {2, "DDD", "   "},
      {3, "   ", "   "},
      {4, "   ", "   "},
      {100, "   ", "   "},
      {0, "   ", "   "},  // the BIOS takes a count of 0 as "clear"
  };
  for (const Case& c : kCases) {
    TextScreen screen;
    fillRowsWithLetters(screen);
    screen.scrollUp(2, 1, 4, 3, c.lines, 0x07);
    // The fourth byte lies just right of the rectangle and must keep its row's letter. With two
    // lines, row 4 lands on row 2, hence "DDD" and then 'B'.
    EXPECT_EQ(screen.rowText(2).substr(0, 4), c.row2 + "B") << c.lines;
    EXPECT_EQ(screen.rowText(4).substr(0, 4), c.row4 + "D") << c.lines;
    EXPECT_EQ(screen.rowText(5).substr(0, 3), "EEE") << c.lines;
  }
}

TEST(TextScreen, ScrollUpIsCutToTheFortyColumnScreen) {
  TextScreen screen;
  screen.setWidth(40);
  fillRowsWithLetters(screen);
  // The right edge of 80 is beyond this screen; it is cut to 40 and the scroll still takes place.
  screen.scrollUp(1, 1, 24, 80, 1, 0x07);
  EXPECT_EQ(screen.rowText(1), std::string(40, 'B'));
  EXPECT_EQ(screen.rowText(24), std::string(40, ' '));
  EXPECT_EQ(screen.cell(1, 41), (Cell{' ', 0x07}));
}

TEST(TextScreen, DumpHasTwentyFiveLinesOfTheScreenWidth) {
  TextScreen screen;
  screen.setWidth(40);
  screen.writeCells(1, 1, "Quirdel", 0x0E);
  screen.writeCells(13, 17, "centre", 0x07);
  screen.writeCells(25, 35, "12:00", 0x70);
  std::string expected;
  for (int row = 1; row <= 25; ++row) {
    std::string line(40, ' ');
    // Columns count from 1 and string positions from 0, so column 17 is position 16 in the next
    // line and column 35 is position 34.
    if (row == 1) line.replace(0, 7, "Quirdel");
    if (row == 13) line.replace(16, 6, "centre");
    if (row == 25) line.replace(34, 5, "12:00");
    expected += line + "\n";
  }
  EXPECT_EQ(screen.dump(), expected);
  // Each line is 40 cells and a newline, 1025 bytes in all.
  EXPECT_EQ(screen.dump().size(), 25u * 41u);
}

TEST(TextScreen, RevisionGrowsOnEveryChange) {
  struct Case {
    const char* name;
    std::function<void(TextScreen&)> change;
  };
  const Case kCases[] = {
      {"putCell", [](TextScreen& s) { s.putCell(3, 3, 'x', 0x07); }},
      {"putCell attribute only", [](TextScreen& s) { s.putCell(1, 1, ' ', 0x70); }},
      {"writeCells", [](TextScreen& s) { s.writeCells(2, 1, "hello", 0x0F); }},
      {"setCursor", [](TextScreen& s) { s.setCursor(5, 5); }},
      {"setCursorVisible", [](TextScreen& s) { s.setCursorVisible(false); }},
      {"setAttribute", [](TextScreen& s) { s.setAttribute(0x1F); }},
      {"setWindow", [](TextScreen& s) { s.setWindow(1, 24); }},
      {"setWidth", [](TextScreen& s) { s.setWidth(40); }},
      {"clearWindow", [](TextScreen& s) { s.clearWindow(); }},
      {"clearAll", [](TextScreen& s) { s.clearAll(); }},
      {"scrollUp", [](TextScreen& s) { s.scrollUp(1, 1, 24, 80, 1, 0x07); }},
  };
  for (const Case& c : kCases) {
    // Each case starts from a new screen, so no change leans on an earlier one. The clears and the
    // scroll raise the counter even here, where the cells are already blank in 0x07.
    TextScreen screen;
    const auto before = screen.revision();
    c.change(screen);
    // Only growth is promised, not a step of one.
    EXPECT_GT(screen.revision(), before) << c.name;
  }
}

TEST(TextScreen, RevisionStaysWhenNothingChanges) {
  TextScreen screen;
  screen.putCell(2, 2, 'q', 0x0A);
  screen.setCursor(4, 4);
  // Taken after the first write and cursor move, so that the same calls again find their values
  // already in place.
  const auto before = screen.revision();
  screen.putCell(2, 2, 'q', 0x0A);
  screen.setCursor(4, 4);
  // 0x07 and a visible cursor are what a new screen starts with, so setting them changes nothing.
  screen.setAttribute(0x07);
  screen.setCursorVisible(true);
  // A width that is refused must leave the counter alone as well.
  screen.setWidth(50);
  EXPECT_EQ(screen.revision(), before);
}

}  // namespace
}  // namespace sys
