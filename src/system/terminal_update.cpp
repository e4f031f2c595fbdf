/*
 * Builds the byte strings that repaint a terminal from the PC screen model; the caller gets a
 * string and nothing is written here. A frame update takes the changed runs, cuts them to the
 * terminal's size, draws them and then puts the cursor where the model has it. No state is kept
 * between calls, so colours and bold are set afresh in each update that draws. The model counts
 * rows and columns from 1 and cursorTo from 0, hence the subtractions.
 */
#include "system/terminal_update.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "system/cp437.h"

namespace sys {
namespace {

// The glyph is left out: a change of letter alone needs no new colour sequence.
bool sameLook(const DrawnCell& a, const DrawnCell& b) {
  return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold &&
         a.blink == b.blink;
}

// From whatever the terminal had in effect: sgr0 first, so that a bold or
// blink of the cell before does not stay on.
void appendLook(std::string& out, const DrawnCell& look, const TerminalStrings& terminal) {
  out += terminal.normal;
  if (look.bold) out += terminal.bold;
  if (look.blink) out += terminal.blink;
  // -1 adds nothing, which leaves the colour that `normal` has just set.
  if (look.foreground >= 0) out += terminal.foregrounds[static_cast<std::size_t>(look.foreground)];
  if (look.background >= 0) out += terminal.backgrounds[static_cast<std::size_t>(look.background)];
}

// To where the model has the cursor, as far as the terminal reaches.
std::string cursorToModel(const TextScreen& model, const TerminalStrings& terminal) {
  const int rows = std::min(TextScreen::kRows, terminal.rows);
  const int columns = std::min(TextScreen::kMaxColumns, terminal.columns);
  // The inner max keeps the upper bound at 1 or more, since std::clamp is undefined when it lies
  // below the lower one. On a terminal of 24 rows a cursor at row 25 goes to row 24, sent as 23.
  const int row = std::clamp(model.cursor().row, 1, std::max(rows, 1));
  const int col = std::clamp(model.cursor().col, 1, std::max(columns, 1));
  return terminal.cursorTo(row - 1, col - 1);
}

}  // namespace

std::string withoutPadding(std::string_view sequence) {
  std::string out;
  out.reserve(sequence.size());
  for (std::size_t at = 0; at < sequence.size();) {
    if (sequence.compare(at, 2, "$<") == 0) {
      const std::size_t end = sequence.find('>', at + 2);
      // Only digits, dot, star and slash may stand before the closing bracket: "a$<5>b" becomes
      // "ab", while "$<x>" is copied as it is.
      if (end != std::string_view::npos &&
          sequence.find_first_not_of("0123456789.*/", at + 2) == end) {
        at = end + 1;
        continue;
      }
    }
    out.push_back(sequence[at++]);
  }
  return out;
}

std::string screenUpdate(const TextScreen* shown, const TextScreen& next, const FrameLooks& looks,
                         const TerminalStrings& terminal) {
  std::string out;
  std::vector<ChangedCells> runs;
  if (shown == nullptr) {
    out += terminal.normal;
    out += terminal.clearScreen;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      runs.push_back({row, 1, TextScreen::kMaxColumns});
    }
  } else {
    runs = changedCells(*shown, next);
  }
  const int rows = std::min(TextScreen::kRows, terminal.rows);
  const int columns = std::min(TextScreen::kMaxColumns, terminal.columns);
  // What the terminal has in effect is not known at the start of an update:
  // something else may have written to it since the last one.
  std::optional<DrawnCell> inEffect;
  bool drewCells = false;
  for (const ChangedCells& run : runs) {
    if (run.row > rows) continue;
    int lastCol = std::min(run.lastCol, columns);
    // On a terminal of exactly 25 x 80, a run on row 25 ending at column 80 now ends at 79. A run
    // of that one cell becomes empty and is skipped below.
    if (terminal.lastCellScrolls && run.row == terminal.rows && lastCol == terminal.columns) {
      --lastCol;
    }
    if (lastCol < run.firstCol) continue;
    out += terminal.cursorTo(run.row - 1, run.firstCol - 1);
    for (int col = run.firstCol; col <= lastCol; ++col) {
      const DrawnCell cell = drawnCell(next, run.row, col, looks);
      if (!inEffect || !sameLook(*inEffect, cell)) {
        appendLook(out, cell, terminal);
        inEffect = cell;
      }
      appendUtf8(out, cell.glyph);
    }
    drewCells = true;
  }
  // Drawing moves the terminal's cursor, so it is put back even when the model's did not move.
  if (shown == nullptr || drewCells || next.cursor() != shown->cursor()) {
    out += cursorToModel(next, terminal);
  }
  if (shown == nullptr || next.cursorVisible() != shown->cursorVisible()) {
    out += next.cursorVisible() ? terminal.showCursor : terminal.hideCursor;
  }
  return out;
}

std::string lineBelowScreen(std::string_view text, const TextScreen& model,
                            const TerminalStrings& terminal) {
  if (terminal.rows <= TextScreen::kRows) return "";
  std::string out = terminal.cursorTo(TextScreen::kRows, 0);
  out += terminal.normal;
  out += terminal.clearToLineEnd;
  if (!text.empty()) {
    out += terminal.reverse;
    // The cut counts bytes. Without the max, a negative width would turn into a huge length.
    out += text.substr(0, static_cast<std::size_t>(std::max(terminal.columns, 0)));
    out += terminal.normal;
  }
  out += cursorToModel(model, terminal);
  return out;
}

std::string leavingUpdate(const TerminalStrings& terminal) {
  std::string out = terminal.normal;
  out += terminal.showCursor;
  out += terminal.cursorTo(std::max(terminal.rows, 1) - 1, 0);
  out += terminal.clearToLineEnd;
  out += terminal.leaveFullScreen;
  return out;
}

}  // namespace sys
