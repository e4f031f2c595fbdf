// The PC text screen as our own model: 25 rows of 80 (or 40) cells, each a
// code page 437 byte and a colour attribute, a cursor, a text window and a
// current attribute. The real console draws it on the sysop's terminal; the
// tests read it. Rows and columns are 1-based, as the door counts them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sys {

// A PC attribute: blink in bit 7, background in bits 4-6, foreground 0-15.
inline constexpr std::uint8_t kLightGreyOnBlack = 0x07;

// Foreground 0-31 (16 and up blinks) and background 0-7 as one attribute.
std::uint8_t attributeOf(int foreground, int background);

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kLightGreyOnBlack;
  bool operator==(const Cell&) const = default;
};

struct CursorPosition {
  int row = 1;
  int col = 1;
  bool operator==(const CursorPosition&) const = default;
};

class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kMaxColumns = 80;

  TextScreen();

  int width() const { return width_; }
  // Switches to 40 or 80 columns; like a video mode change it clears the
  // screen and homes the cursor. Other widths are ignored.
  void setWidth(int columns);

  const Cell& cell(int row, int col) const;
  // One row's cells, `width()` of them; none for a row outside the screen.
  std::span<const Cell> row(int row) const;
  void putCell(int row, int col, std::uint8_t ch, std::uint8_t attr);
  // Writes bytes from (row, col) onwards in one attribute, cut at the right
  // edge; the cursor does not move.
  void writeCells(int row, int col, std::string_view bytes, std::uint8_t attr);

  CursorPosition cursor() const { return cursor_; }
  // Positions outside the screen are brought inside it.
  void setCursor(int row, int col);
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible);

  std::uint8_t attribute() const { return attribute_; }
  void setAttribute(std::uint8_t attr);

  int windowTop() const { return windowTop_; }
  int windowBottom() const { return windowBottom_; }
  void setWindow(int top, int bottom);
  // Blanks the rows of the text window in the current attribute.
  void clearWindow();
  void clearAll();

  // Scrolls the rectangle up by `lines`, filling the freed lines with blanks
  // in `fillAttr`; a count of its height or more clears it.
  void scrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t fillAttr);

  // One row's bytes, `width()` of them.
  std::string rowText(int row) const;
  // The whole screen as text: 25 lines of `width()` bytes, each ended by "\n".
  std::string dump() const;

  // Grows on every change, so a renderer can skip an unchanged screen.
  std::uint64_t revision() const { return revision_; }

 private:
  Cell& at(int row, int col);

  std::array<std::array<Cell, kMaxColumns>, kRows> cells_{};
  int width_ = kMaxColumns;
  CursorPosition cursor_{};
  bool cursorVisible_ = true;
  std::uint8_t attribute_ = kLightGreyOnBlack;
  int windowTop_ = 1;
  int windowBottom_ = kRows;
  std::uint64_t revision_ = 0;
};

}  // namespace sys
