#include "system/terminal_frame.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>

#include "system/cp437.h"

namespace sys {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;
// PC colour index 0-7 (black, blue, green, cyan, red, magenta, brown, grey)
// to the terminal's (ANSI: black, red, green, yellow, blue, magenta, cyan,
// white).
constexpr std::int8_t kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBrightForeground = 8;
// The longest run of unchanged cells drawn again rather than moved over: a
// cursor movement is about as many bytes as that.
constexpr int kGapKeptInRun = 4;

// Bytes 0 and 255 are blanks on the PC screen; other controls have glyphs
// that only a Unicode terminal can show.
char32_t glyphOf(std::uint8_t byte, bool utf8) {
  const char32_t point = cp437ToUnicode(byte);
  if (utf8 && point >= 32) return point;
  if (byte >= 32 && byte < 127) return byte;
  if (byte != 0 && byte != 255) return U'?';
  return U' ';
}

}  // namespace

FrameLooks frameLooksFor(const TerminalAbilities& abilities) {
  FrameLooks looks;
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    looks.glyphs[byte] = glyphOf(byte, abilities.utf8);
    const int fg = byte & 0x0F;
    const int bg = (byte >> 4) & 0x07;
    DrawnCell& look = looks.attributes[byte];
    if (abilities.colours) {
      const int bright = fg >= kBrightForeground && abilities.manyColours ? 8 : 0;
      look.foreground = static_cast<std::int8_t>(kTerminalColour[fg % 8] + bright);
      look.background = static_cast<std::int8_t>(kTerminalColour[bg]);
    }
    look.bold = !abilities.manyColours && fg >= kBrightForeground;
    look.blink = (byte & kBlinkBit) != 0;
  }
  return looks;
}

DrawnCell drawnCell(const TextScreen& model, int row, int col, const FrameLooks& looks) {
  static constexpr Cell kBlank{' ', kLightGreyOnBlack};
  const Cell& cell = col <= model.width() ? model.cell(row, col) : kBlank;
  DrawnCell drawn = looks.attributes[cell.attr];
  drawn.glyph = looks.glyphs[cell.ch];
  return drawn;
}

// The model's cells are compared, not what they look like: two bytes drawn
// alike (a NUL and a blank) are only drawn again.
std::vector<ChangedCells> changedCells(const TextScreen& shown, const TextScreen& next) {
  std::vector<ChangedCells> changes;
  const int sameWidth = std::min(shown.width(), next.width());
  const int widest = std::max(shown.width(), next.width());
  static_assert(std::has_unique_object_representations_v<Cell>);
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    const Cell* before = &shown.cell(row, 1);
    const Cell* after = &next.cell(row, 1);
    // Most rows are as they were: compared as bytes.
    if (sameWidth == widest &&
        std::memcmp(before, after, sizeof(Cell) * static_cast<std::size_t>(sameWidth)) == 0) {
      continue;
    }
    ChangedCells* run = nullptr;
    for (int col = 1; col <= widest; ++col) {
      if (col <= sameWidth && before[col - 1] == after[col - 1]) continue;
      if (run != nullptr && col - run->lastCol - 1 <= kGapKeptInRun) {
        run->lastCol = col;
      } else {
        run = &changes.emplace_back(ChangedCells{row, col, col});
      }
    }
  }
  return changes;
}

// It runs on the way out, after a hang-up, while the BBS waits for the door
// to end: one pass over the cells, with no row copied.
std::string textLeftAtExit(const TextScreen& model, bool utf8) {
  const auto kept = [](std::span<const Cell> cells) {
    while (!cells.empty() && cells.back().ch == ' ') cells = cells.first(cells.size() - 1);
    return cells;
  };
  int lastRow = TextScreen::kRows;
  while (lastRow > 0 && kept(model.row(lastRow)).empty()) --lastRow;
  // A cell takes at most three bytes of UTF-8.
  constexpr std::size_t kMostBytesOfACell = 3;
  std::string text;
  text.reserve(static_cast<std::size_t>(lastRow) *
               (static_cast<std::size_t>(model.width()) * kMostBytesOfACell + 2));
  for (int row = 1; row <= lastRow; ++row) {
    for (const Cell& cell : kept(model.row(row))) {
      if (cell.ch >= 32 && cell.ch < 127) {
        text.push_back(static_cast<char>(cell.ch));  // the same in code page 437
      } else if (utf8) {
        appendCp437AsUtf8(text, cell.ch);
      } else {
        text.push_back('?');
      }
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace sys
