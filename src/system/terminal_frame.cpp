#include "system/terminal_frame.h"

#include <cstring>
#include <type_traits>

#include "system/cp437.h"

namespace sys {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;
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

std::int16_t colourPairOf(int pcForeground, int pcBackground, bool manyColours) {
  const int foregrounds = manyColours ? 16 : 8;
  return static_cast<std::int16_t>(pcBackground * foregrounds + pcForeground % foregrounds + 1);
}

// Each byte's glyph and each attribute's colours are worked out once a frame,
// not once a cell: a frame is drawn after every key the caller types.
TerminalFrame frameOf(const TextScreen& model, const TerminalAbilities& abilities) {
  std::array<char32_t, 256> glyphs{};
  std::array<DrawnCell, 256> looks{};
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    glyphs[byte] = glyphOf(byte, abilities.utf8);
    const int fg = byte & 0x0F;
    const int bg = (byte >> 4) & 0x07;
    DrawnCell& look = looks[byte];
    look.colourPair = abilities.colours ? colourPairOf(fg, bg, abilities.manyColours) : 0;
    look.bold = !abilities.manyColours && fg >= kBrightForeground;
    look.blink = (byte & kBlinkBit) != 0;
  }
  const Cell blank{' ', kLightGreyOnBlack};
  TerminalFrame frame;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kMaxColumns; ++col) {
      const Cell& cell = col <= model.width() ? model.cell(row, col) : blank;
      DrawnCell& drawn = frame.cells[row - 1][col - 1];
      drawn = looks[cell.attr];
      drawn.glyph = glyphs[cell.ch];
    }
  }
  frame.cursor = model.cursor();
  frame.cursorVisible = model.cursorVisible();
  return frame;
}

std::vector<ChangedCells> changedCells(const TerminalFrame& shown, const TerminalFrame& next) {
  std::vector<ChangedCells> changes;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    const auto& before = shown.cells[row - 1];
    const auto& after = next.cells[row - 1];
    // Most rows are as they were: compared as bytes, which a cell without
    // padding allows.
    static_assert(std::has_unique_object_representations_v<DrawnCell>);
    if (std::memcmp(before.data(), after.data(), sizeof before) == 0) continue;
    ChangedCells* run = nullptr;
    for (int col = 1; col <= TextScreen::kMaxColumns; ++col) {
      if (before[col - 1] == after[col - 1]) continue;
      if (run != nullptr && col - run->lastCol - 1 <= kGapKeptInRun) {
        run->lastCol = col;
      } else {
        run = &changes.emplace_back(ChangedCells{row, col, col});
      }
    }
  }
  return changes;
}

std::string textLeftAtExit(const TextScreen& model, bool utf8) {
  int lastRow = 0;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    if (model.rowText(row).find_first_not_of(' ') != std::string::npos) lastRow = row;
  }
  std::string text;
  for (int row = 1; row <= lastRow; ++row) {
    std::string bytes = model.rowText(row);
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    for (const char byte : bytes) {
      if (utf8) {
        appendCp437AsUtf8(text, static_cast<std::uint8_t>(byte));
      } else {
        text.push_back(byte >= 32 && byte < 127 ? byte : '?');
      }
    }
    text.push_back('\n');
  }
  return text;
}

}  // namespace sys
