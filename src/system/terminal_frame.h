// What the sysop's terminal shows of the PC screen model, worked out apart
// from ncurses so that it can be checked cell by cell: the glyph of each of
// the 25 x 80 cells, its colour pair, bold and blink, and the cursor; and
// the text left below the sysop's prompt when the door leaves full-screen
// mode.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "system/text_screen.h"

namespace sys {

struct TerminalAbilities {
  bool utf8 = false;     // code page 437 glyphs can be shown as Unicode
  bool colours = false;  // the terminal has colour pairs at all
  // 16 foreground colours of their own; otherwise bright ones are the eight
  // with bold.
  bool manyColours = false;
};

struct DrawnCell {
  char32_t glyph = U' ';
  std::int16_t colourPair = 0;  // 0: the terminal's default colours
  bool bold = false;
  bool blink = false;
  bool operator==(const DrawnCell&) const = default;
};

struct TerminalFrame {
  std::array<std::array<DrawnCell, TextScreen::kMaxColumns>, TextScreen::kRows> cells{};
  CursorPosition cursor{};
  bool cursorVisible = true;

  // Rows and columns count from 1, as on the model.
  const DrawnCell& at(int row, int col) const { return cells[row - 1][col - 1]; }
};

// The colour pair that shows a PC foreground (0-15) on a PC background
// (0-7); pairs are numbered from 1, as the terminal's start-up sets them.
std::int16_t colourPairOf(int pcForeground, int pcBackground, bool manyColours);

// The whole terminal screen for the model. In 40-column mode the right half
// is blank.
TerminalFrame frameOf(const TextScreen& model, const TerminalAbilities& abilities);

// A run of cells on one row that differ between two frames; columns count
// from 1 and `lastCol` is included.
struct ChangedCells {
  int row = 0;
  int firstCol = 0;
  int lastCol = 0;
  bool operator==(const ChangedCells&) const = default;
};

// Where `next` differs from `shown`, row by row, each run from its first
// changed cell to its last. Unchanged cells between two changed ones split
// the run only when there are more than a few of them: a short gap costs
// less to draw again than a cursor movement. The cursor is not compared.
std::vector<ChangedCells> changedCells(const TerminalFrame& shown, const TerminalFrame& next);

// The model's rows down to the last that holds anything, each without its
// trailing blanks and ended by a line feed.
std::string textLeftAtExit(const TextScreen& model, bool utf8);

}  // namespace sys
