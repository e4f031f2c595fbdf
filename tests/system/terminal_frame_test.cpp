// What the sysop's terminal is given to draw for the screen model: glyphs on
// Unicode and on plain terminals, colour pairs, bold and blink with sixteen
// colours or eight, the blank right half of a 40-column screen, the cursor,
// what changed between two frames, and the text left behind when the door
// leaves full-screen mode.
#include "system/terminal_frame.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sys {
namespace {

constexpr TerminalAbilities kUnicodeManyColours{.utf8 = true, .colours = true, .manyColours = true};
constexpr TerminalAbilities kPlainEightColours{.utf8 = false, .colours = true, .manyColours = false};
constexpr TerminalAbilities kNoColours{};

TEST(TerminalFrame, GlyphsAreUnicodeOrAsciiWithAQuestionMarkForTheRest) {
  struct Case {
    std::uint8_t byte;
    char32_t unicode;
    char32_t plain;
  };
  static constexpr Case kCases[] = {
      {'A', U'A', U'A'},       {' ', U' ', U' '},       {'~', U'~', U'~'},
      {0x00, U' ', U' '},      {0xFF, U'\u00A0', U' '}, {0x01, U'\u263A', U'?'},
      {0x1B, U'\u2190', U'?'}, {0x7F, U'\u2302', U'?'}, {0xB3, U'\u2502', U'?'},
      {0xDB, U'\u2588', U'?'}, {0x9C, U'\u00A3', U'?'},
  };
  for (const Case& k : kCases) {
    TextScreen model;
    model.putCell(3, 7, k.byte, 0x07);
    EXPECT_EQ(frameOf(model, kUnicodeManyColours).at(3, 7).glyph, k.unicode) << int{k.byte};
    EXPECT_EQ(frameOf(model, kPlainEightColours).at(3, 7).glyph, k.plain) << int{k.byte};
  }
}

TEST(TerminalFrame, AttributesBecomeColourPairsBoldAndBlink) {
  struct Case {
    std::uint8_t attr;
    TerminalAbilities abilities;
    DrawnCell expected;
  };
  static constexpr Case kCases[] = {
      // Pairs count from 1: background times the foregrounds, plus the foreground.
      {0x07, kUnicodeManyColours, {U'x', 8, false, false}},
      {0x0F, kUnicodeManyColours, {U'x', 16, false, false}},
      {0x1E, kUnicodeManyColours, {U'x', 31, false, false}},
      {0x70, kUnicodeManyColours, {U'x', 113, false, false}},
      {0x8C, kUnicodeManyColours, {U'x', 13, false, true}},
      {0xFF, kUnicodeManyColours, {U'x', 128, false, true}},
      // Eight colours: a bright foreground is its dark one in bold.
      {0x07, kPlainEightColours, {U'x', 8, false, false}},
      {0x0F, kPlainEightColours, {U'x', 8, true, false}},
      {0x1E, kPlainEightColours, {U'x', 15, true, false}},
      {0x70, kPlainEightColours, {U'x', 57, false, false}},
      {0xFF, kPlainEightColours, {U'x', 64, true, true}},
      // No colours: the default pair, with bold and blink still shown.
      {0x1E, kNoColours, {U'x', 0, true, false}},
      {0x8C, kNoColours, {U'x', 0, true, true}},
      {0x07, kNoColours, {U'x', 0, false, false}},
  };
  for (const Case& k : kCases) {
    TextScreen model;
    model.putCell(25, 80, 'x', k.attr);
    EXPECT_EQ(frameOf(model, k.abilities).at(25, 80), k.expected)
        << int{k.attr} << " with " << (k.abilities.manyColours ? 16 : 8) << " colours";
  }
}

TEST(TerminalFrame, EveryPcColourHasAPairOfItsOwnWithinTheTerminalsPairs) {
  for (const bool manyColours : {false, true}) {
    const int foregrounds = manyColours ? 16 : 8;
    std::set<int> pairs;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < foregrounds; ++fg) pairs.insert(colourPairOf(fg, bg, manyColours));
    }
    EXPECT_EQ(static_cast<int>(pairs.size()), 8 * foregrounds);
    EXPECT_EQ(*pairs.begin(), 1);
    EXPECT_EQ(*pairs.rbegin(), 8 * foregrounds);
  }
}

TEST(TerminalFrame, TheRightHalfOfAFortyColumnScreenIsBlank) {
  TextScreen model;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    model.writeCells(row, 1, std::string(TextScreen::kMaxColumns, '#'), 0x1E);
  }
  model.setWidth(40);
  model.writeCells(5, 1, std::string(40, '*'), 0x4F);
  const TerminalFrame frame = frameOf(model, kUnicodeManyColours);
  const DrawnCell blank{U' ', colourPairOf(7, 0, true), false, false};
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 41; col <= TextScreen::kMaxColumns; ++col) {
      ASSERT_EQ(frame.at(row, col), blank) << row << "," << col;
    }
  }
  EXPECT_EQ(frame.at(5, 40), (DrawnCell{U'*', colourPairOf(15, 4, true), false, false}));
}

TEST(TerminalFrame, TheCursorIsWhereTheModelHasIt) {
  for (const bool visible : {true, false}) {
    TextScreen model;
    model.setCursor(17, 63);
    model.setCursorVisible(visible);
    const TerminalFrame frame = frameOf(model, kNoColours);
    EXPECT_EQ(frame.cursor, (CursorPosition{17, 63}));
    EXPECT_EQ(frame.cursorVisible, visible);
  }
}

TEST(TerminalFrame, ChangedCellsAreRunsOfTheCellsThatDiffer) {
  struct Change {
    int row;
    int col;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    std::vector<ChangedCells> expected;
  };
  const Case kCases[] = {
      {"nothing", {}, {}},
      {"one cell", {{12, 40}}, {{12, 40, 40}}},
      {"the corners", {{1, 1}, {25, 80}}, {{1, 1, 1}, {25, 80, 80}}},
      {"a short gap is drawn over", {{3, 10}, {3, 15}}, {{3, 10, 15}}},
      {"a longer gap is moved over", {{3, 10}, {3, 16}}, {{3, 10, 10}, {3, 16, 16}}},
      {"rows apart", {{4, 2}, {5, 3}, {5, 4}}, {{4, 2, 2}, {5, 3, 4}}},
      {"a whole row", {{7, 1}, {7, 30}, {7, 34}, {7, 38}, {7, 80}},
       {{7, 1, 1}, {7, 30, 38}, {7, 80, 80}}},
  };
  for (const Case& k : kCases) {
    TextScreen model;
    model.writeCells(9, 1, "The cells around the changes stay as they were.", 0x1E);
    const TerminalFrame shown = frameOf(model, kUnicodeManyColours);
    for (const Change& change : k.changes) model.putCell(change.row, change.col, '*', 0x1E);
    model.setCursor(20, 20);
    const TerminalFrame next = frameOf(model, kUnicodeManyColours);
    EXPECT_EQ(changedCells(shown, next), k.expected) << k.name;
  }
}

TEST(TerminalFrame, DrawingTheChangedCellsOverTheShownFrameGivesTheNext) {
  TextScreen model;
  model.writeCells(2, 1, "Replace which letter: A", 0x0E);
  model.writeCells(25, 1, std::string(80, ' '), 0x70);
  TerminalFrame shown = frameOf(model, kPlainEightColours);
  model.writeCells(2, 23, "B", 0x0E);      // a glyph
  model.writeCells(25, 60, "  ", 0x74);    // colours alone
  model.writeCells(25, 70, " ", 0xF0);     // blink alone
  model.writeCells(2, 5, "l", 0x0F);       // bold alone
  const TerminalFrame next = frameOf(model, kPlainEightColours);
  const std::vector<ChangedCells> changes = changedCells(shown, next);
  EXPECT_EQ(changes.size(), 4U);
  for (const ChangedCells& run : changes) {
    for (int col = run.firstCol; col <= run.lastCol; ++col) {
      shown.cells[run.row - 1][col - 1] = next.at(run.row, col);
    }
  }
  EXPECT_EQ(shown.cells, next.cells);
}

TEST(TerminalFrame, TextLeftAtExitEndsAtTheLastRowWithAnything) {
  struct Case {
    const char* name;
    bool utf8;
    std::string expected;
  };
  const Case kCases[] = {
      {"Unicode", true, "Carrier Lost!\n\n  \xE2\x95\x90\xE2\x95\x90 end \xC2\xA3\n"},
      {"plain", false, "Carrier Lost!\n\n  ?? end ?\n"},
  };
  for (const Case& k : kCases) {
    TextScreen model;
    model.writeCells(1, 1, "Carrier Lost!", 0x0C);
    model.writeCells(3, 3, "\xCD\xCD end \x9C   ", 0x07);
    EXPECT_EQ(textLeftAtExit(model, k.utf8), k.expected) << k.name;
    EXPECT_EQ(textLeftAtExit(TextScreen(), k.utf8), "") << k.name;
  }
}

}  // namespace
}  // namespace sys
