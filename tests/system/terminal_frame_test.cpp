// What the sysop's terminal is given to draw for the screen model: glyphs on
// Unicode and on plain terminals, colours, bold and blink with sixteen
// colours or eight, the blank right half of a 40-column screen, what changed
// between two screens, and the text left behind when the door leaves
// full-screen mode.
#include "system/terminal_frame.h"

#include <gtest/gtest.h>

#include "system/cp437.h"

#include <string>
#include <vector>

namespace sys {
namespace {

constexpr TerminalAbilities kUnicodeManyColours{.utf8 = true, .colours = true, .manyColours = true};
constexpr TerminalAbilities kPlainEightColours{.utf8 = false, .colours = true, .manyColours = false};
constexpr TerminalAbilities kNoColours{};
const FrameLooks kUnicodeLooks = frameLooksFor(kUnicodeManyColours);
const FrameLooks kPlainLooks = frameLooksFor(kPlainEightColours);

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
    EXPECT_EQ(drawnCell(model, 3, 7, kUnicodeLooks).glyph, k.unicode) << int{k.byte};
    EXPECT_EQ(drawnCell(model, 3, 7, kPlainLooks).glyph, k.plain) << int{k.byte};
  }
}

TEST(TerminalFrame, AttributesBecomeTerminalColoursBoldAndBlink) {
  struct Case {
    std::uint8_t attr;
    TerminalAbilities abilities;
    DrawnCell expected;
  };
  static constexpr Case kCases[] = {
      // The terminal's numbers are ANSI's: red 1, yellow (brown) 3, blue 4.
      {0x07, kUnicodeManyColours, {U'x', 7, 0, false, false}},
      {0x0F, kUnicodeManyColours, {U'x', 15, 0, false, false}},
      {0x1E, kUnicodeManyColours, {U'x', 11, 4, false, false}},
      {0x70, kUnicodeManyColours, {U'x', 0, 7, false, false}},
      {0x8C, kUnicodeManyColours, {U'x', 9, 0, false, true}},
      {0xFF, kUnicodeManyColours, {U'x', 15, 7, false, true}},
      // Eight colours: a bright foreground is its dark one in bold.
      {0x07, kPlainEightColours, {U'x', 7, 0, false, false}},
      {0x0F, kPlainEightColours, {U'x', 7, 0, true, false}},
      {0x1E, kPlainEightColours, {U'x', 3, 4, true, false}},
      {0x70, kPlainEightColours, {U'x', 0, 7, false, false}},
      {0xFF, kPlainEightColours, {U'x', 7, 7, true, true}},
      // No colours: the terminal's own, with bold and blink still shown.
      {0x1E, kNoColours, {U'x', -1, -1, true, false}},
      {0x8C, kNoColours, {U'x', -1, -1, true, true}},
      {0x07, kNoColours, {U'x', -1, -1, false, false}},
  };
  for (const Case& k : kCases) {
    TextScreen model;
    model.putCell(25, 80, 'x', k.attr);
    EXPECT_EQ(drawnCell(model, 25, 80, frameLooksFor(k.abilities)), k.expected)
        << int{k.attr} << " with " << (k.abilities.manyColours ? 16 : 8) << " colours";
  }
}

// Black, blue, green, cyan, red, magenta, brown and grey, each as the
// terminal names it, dark and bright, foreground and background.
TEST(TerminalFrame, EveryPcColourIsTheTerminalsColourOfTheSameName) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) {
    TextScreen model;
    model.putCell(1, 1, 'x', static_cast<std::uint8_t>(pc << 4 | pc));
    model.putCell(1, 2, 'x', static_cast<std::uint8_t>(pc + 8));
    EXPECT_EQ(drawnCell(model, 1, 1, kUnicodeLooks).foreground, kAnsi[pc]) << pc;
    EXPECT_EQ(drawnCell(model, 1, 1, kUnicodeLooks).background, kAnsi[pc]) << pc;
    EXPECT_EQ(drawnCell(model, 1, 2, kUnicodeLooks).foreground, kAnsi[pc] + 8) << pc;
    EXPECT_EQ(drawnCell(model, 1, 2, kPlainLooks).foreground, kAnsi[pc]) << pc;
    EXPECT_TRUE(drawnCell(model, 1, 2, kPlainLooks).bold) << pc;
  }
}

TEST(TerminalFrame, TheRightHalfOfAFortyColumnScreenIsBlank) {
  TextScreen model;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    model.writeCells(row, 1, std::string(TextScreen::kMaxColumns, '#'), 0x1E);
  }
  model.setWidth(40);
  model.writeCells(5, 1, std::string(40, '*'), 0x4F);
  const DrawnCell blank{U' ', 7, 0, false, false};
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 41; col <= TextScreen::kMaxColumns; ++col) {
      ASSERT_EQ(drawnCell(model, row, col, kUnicodeLooks), blank) << row << "," << col;
    }
  }
  EXPECT_EQ(drawnCell(model, 5, 40, kUnicodeLooks), (DrawnCell{U'*', 15, 1, false, false}));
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
    TextScreen shown;
    shown.writeCells(9, 1, "The cells around the changes stay as they were.", 0x1E);
    TextScreen next = shown;
    for (const Change& change : k.changes) next.putCell(change.row, change.col, '*', 0x1E);
    next.setCursor(20, 20);
    EXPECT_EQ(changedCells(shown, next), k.expected) << k.name;
  }
}

// A screen that goes to 40 columns has its right half drawn blank, and one
// that comes back has it drawn again.
TEST(TerminalFrame, AChangeOfWidthChangesTheRightHalf) {
  TextScreen wide;
  wide.writeCells(3, 1, std::string(80, '#'), 0x07);
  TextScreen narrow = wide;
  narrow.setWidth(40);  // which blanks the screen
  narrow.writeCells(3, 1, std::string(40, '#'), 0x07);
  const std::vector<ChangedCells> expected = [] {
    std::vector<ChangedCells> rows;
    for (int row = 1; row <= TextScreen::kRows; ++row) rows.push_back({row, 41, 80});
    return rows;
  }();
  EXPECT_EQ(changedCells(wide, narrow), expected);
  EXPECT_EQ(changedCells(narrow, wide), expected);
  EXPECT_TRUE(changedCells(narrow, narrow).empty());
}

TEST(TerminalFrame, TextLeftAtExitEndsAtTheLastRowWithAnything) {
  struct Case {
    const char* name;
    bool utf8;
    std::string expected;
  };
  const Case kCases[] = {
      {"Unicode", true, "Carrier Lost!\r\n\r\n  \xE2\x95\x90\xE2\x95\x90 end \xC2\xA3\r\n"},
      {"plain", false, "Carrier Lost!\r\n\r\n  ?? end ?\r\n"},
  };
  for (const Case& k : kCases) {
    TextScreen model;
    model.writeCells(1, 1, "Carrier Lost!", 0x0C);
    model.writeCells(3, 3, "\xCD\xCD end \x9C   ", 0x07);
    EXPECT_EQ(textLeftAtExit(model, k.utf8), k.expected) << k.name;
    EXPECT_EQ(textLeftAtExit(TextScreen(), k.utf8), "") << k.name;
  }
}

// Every byte a cell can hold, before a letter that ends the row: only the
// space counts as blank, and each other byte is its code page 437 glyph on a
// Unicode terminal and itself or "?" on a plain one.
TEST(TerminalFrame, TextLeftAtExitShowsEveryByteAsItsGlyph) {
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    TextScreen model;
    model.writeCells(TextScreen::kRows, 1, std::string{static_cast<char>(byte), 'x'}, 0x07);
    std::string glyph;
    appendCp437AsUtf8(glyph, byte);
    std::string rowsAbove;
    for (int row = 1; row < TextScreen::kRows; ++row) rowsAbove += "\r\n";
    EXPECT_EQ(textLeftAtExit(model, true), rowsAbove + glyph + "x\r\n") << value;
    const char plain = byte >= 32 && byte < 127 ? static_cast<char>(byte) : '?';
    EXPECT_EQ(textLeftAtExit(model, false), rowsAbove + plain + "x\r\n") << value;
  }
}

// A 40-column screen ends its rows at its own width, and a row whose last
// cell holds a NUL keeps it: the NUL is not a blank.
TEST(TerminalFrame, TextLeftAtExitOnANarrowScreen) {
  TextScreen model;
  model.setWidth(40);
  model.writeCells(1, 1, std::string(40, '#') + "beyond", 0x07);
  model.writeCells(2, 39, std::string{'a', '\0'}, 0x07);
  EXPECT_EQ(textLeftAtExit(model, false), std::string(40, '#') + "\r\n" +
                                              std::string(38, ' ') + "a?\r\n");
  EXPECT_EQ(textLeftAtExit(model, true), std::string(40, '#') + "\r\n" +
                                             std::string(38, ' ') + "a \r\n");
}

}  // namespace
}  // namespace sys
