// The PC text screen model: a 25 x 80 cell array of which the first 40 or 80
// columns exist, with the BIOS's rules for scrolling a window (function 06h)
// and for a video mode change (everything blank, cursor home).
#include "system/text_screen.h"

#include <algorithm>

namespace sys {

namespace {

const Cell kOutsideCell{};

}  // namespace

std::uint8_t attributeOf(int foreground, int background) {
  const int blink = (foreground & 16) != 0 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | ((background & 7) << 4) | (foreground & 0x0F));
}

TextScreen::TextScreen() = default;

void TextScreen::setWidth(int columns) {
  if (columns != 40 && columns != kMaxColumns) return;
  width_ = columns;
  // A mode change blanks the whole buffer, so switching back to 80 columns
  // shows nothing that was written before the switch to 40.
  for (auto& row : cells_) row.fill(Cell{' ', attribute_});
  cursor_ = CursorPosition{};
  ++revision_;
}

const Cell& TextScreen::cell(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > width_) return kOutsideCell;
  return cells_[row - 1][col - 1];
}

std::span<const Cell> TextScreen::row(int row) const {
  if (row < 1 || row > kRows) return {};
  return std::span<const Cell>(cells_[row - 1]).first(static_cast<std::size_t>(width_));
}

Cell& TextScreen::at(int row, int col) { return cells_[row - 1][col - 1]; }

void TextScreen::putCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (row < 1 || row > kRows || col < 1 || col > width_) return;
  const Cell wanted{ch, attr};
  Cell& target = at(row, col);
  if (target == wanted) return;
  target = wanted;
  ++revision_;
}

void TextScreen::writeCells(int row, int col, std::string_view bytes, std::uint8_t attr) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int column = col + static_cast<int>(i);
    if (column > width_) break;
    putCell(row, column, static_cast<std::uint8_t>(bytes[i]), attr);
  }
}

void TextScreen::setCursor(int row, int col) {
  const CursorPosition wanted{std::clamp(row, 1, kRows), std::clamp(col, 1, width_)};
  if (wanted == cursor_) return;
  cursor_ = wanted;
  ++revision_;
}

void TextScreen::setCursorVisible(bool visible) {
  if (visible == cursorVisible_) return;
  cursorVisible_ = visible;
  ++revision_;
}

void TextScreen::setAttribute(std::uint8_t attr) {
  if (attr == attribute_) return;
  attribute_ = attr;
  ++revision_;
}

void TextScreen::setWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  if (top > bottom) return;
  if (top == windowTop_ && bottom == windowBottom_) return;
  windowTop_ = top;
  windowBottom_ = bottom;
  ++revision_;
}

void TextScreen::clearWindow() {
  const Cell blank{' ', attribute_};
  for (int row = windowTop_; row <= windowBottom_; ++row) {
    std::fill_n(cells_[row - 1].begin(), width_, blank);
  }
  ++revision_;
}

void TextScreen::clearAll() {
  const Cell blank{' ', attribute_};
  for (auto& row : cells_) std::fill_n(row.begin(), width_, blank);
  ++revision_;
}

// As the BIOS does, a rectangle reaching past the screen is cut to it, and a
// count of 0 blanks the whole rectangle just like a count of its height.
void TextScreen::scrollUp(int top, int left, int bottom, int right, int lines,
                          std::uint8_t fillAttr) {
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, kRows);
  right = std::min(right, width_);
  if (top > bottom || left > right || lines < 0) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  const auto columns = static_cast<std::size_t>(right - left + 1);
  for (int row = top; row + lines <= bottom; ++row) {
    std::copy_n(&at(row + lines, left), columns, &at(row, left));
  }
  const Cell blank{' ', fillAttr};
  for (int row = bottom - lines + 1; row <= bottom; ++row) {
    std::fill_n(&at(row, left), columns, blank);
  }
  ++revision_;
}

std::string TextScreen::rowText(int row) const {
  if (row < 1 || row > kRows) return {};
  std::string text;
  text.reserve(static_cast<std::size_t>(width_));
  for (int col = 1; col <= width_; ++col) text += static_cast<char>(cells_[row - 1][col - 1].ch);
  return text;
}

std::string TextScreen::dump() const {
  std::string text;
  text.reserve(static_cast<std::size_t>((width_ + 1) * kRows));
  for (int row = 1; row <= kRows; ++row) {
    text += rowText(row);
    text += '\n';
  }
  return text;
}

}  // namespace sys
