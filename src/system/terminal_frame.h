// What the sysop's terminal shows of the PC screen model, worked out apart
// from the terminal so that it can be checked cell by cell: the glyph of each
// of the 25 x 80 cells, its colours, bold and blink, which cells changed
// between two screens, and the text left below the sysop's prompt when the
// door leaves full-screen mode.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "system/text_screen.h"

namespace sys {

struct TerminalAbilities {
  bool utf8 = false;     // code page 437 glyphs can be shown as Unicode
  bool colours = false;  // the terminal sets foreground and background colours
  // 16 foreground colours of their own; otherwise bright ones are the eight
  // with bold.
  bool manyColours = false;
};

struct DrawnCell {
  char32_t glyph = U' ';
  // The terminal's colour numbers (its setaf and setab), -1 for its default:
  // the eight ANSI colours, and 8-15 bright with sixteen foreground colours.
  std::int8_t foreground = -1;
  std::int8_t background = -1;
  bool bold = false;
  bool blink = false;
  bool operator==(const DrawnCell&) const = default;
};

// How each of the 256 bytes and the 256 attributes of a cell is drawn on
// the terminal, worked out once for a terminal rather than once a cell.
struct FrameLooks {
  std::array<char32_t, 256> glyphs{};
  std::array<DrawnCell, 256> attributes{};  // each one's glyph left blank
};
FrameLooks frameLooksFor(const TerminalAbilities& abilities);

// How the model's cell is drawn. In 40-column mode the right half is blank.
DrawnCell drawnCell(const TextScreen& model, int row, int col, const FrameLooks& looks);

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
std::vector<ChangedCells> changedCells(const TextScreen& shown, const TextScreen& next);

// The model's rows down to the last that holds anything, each without its
// trailing blanks and ended by CR LF (a terminal in raw mode takes no line
// feed for a new line).
std::string textLeftAtExit(const TextScreen& model, bool utf8);

}  // namespace sys
