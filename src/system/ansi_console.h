// Bytes written to a PC console with an ANSI driver loaded, interpreted into
// a TextScreen: printable bytes at the cursor in the current attribute with
// the wrap and scroll of the BIOS teletype output, CR, LF, BS, TAB and BEL,
// and the escape sequences ESC [ ... that the door's output carries:
//   m          colours (0 reset, 1 bright, 5 blink, 30-37 and 40-47)
//   H f        cursor position (row;col, missing parts count as 1)
//   A B C D    cursor up, down, forward, back
//   J          2 clears the screen and homes the cursor (unless told not to)
//   K          erase to the end of the line
//   s u        save and restore the cursor
//   = n h      screen mode: 0 and 1 are 40 columns, 2 and 3 are 80
// Other sequences are consumed, ignored and counted as not understood. A
// sequence may arrive split over several writes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "system/text_screen.h"

namespace sys {

// The parameter bytes of one sequence as they arrive: an optional private-mode
// marker ('=' or '?') in front, then numbers separated by ';', any of them
// left out. Kept in place, so that no sequence allocates.
class CsiParameters {
 public:
  // A runaway sequence must not grow without bound; ANSI.SYS itself kept
  // only a short buffer, and no sequence the door writes comes near this.
  // Bytes past it are dropped.
  static constexpr std::size_t kMaxBytes = 64;
  // Every byte kept can end at most one number, and the last one ends there.
  static constexpr std::size_t kMaxValues = kMaxBytes + 1;
  static constexpr int kMaxValue = 9999;

  static bool isParameterByte(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || byte == ';' || byte == '=' || byte == '?';
  }

  void clear() { *this = CsiParameters{}; }
  void add(std::uint8_t byte);
  // The number being read, if any, counts once the final byte has come.
  void finish();

  char marker() const { return marker_; }
  // False when a marker byte came after the first.
  bool wellFormed() const { return wellFormed_; }
  std::size_t count() const { return count_; }
  int value(std::size_t index, int fallback) const {
    if (index >= count_ || values_[index] == kMissing) return fallback;
    return values_[index];
  }
  // Counts and coordinates: ANSI.SYS takes a left-out number and 0 alike as 1.
  int atLeastOne(std::size_t index) const { return std::max(value(index, 1), 1); }

 private:
  static constexpr std::int16_t kMissing = -1;
  void push(std::int16_t value);

  std::array<std::int16_t, kMaxValues> values_{};
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
  std::int16_t current_ = kMissing;
  bool numbersStarted_ = false;
  bool wellFormed_ = true;
  char marker_ = 0;
};

class AnsiConsole {
 public:
  struct Options {
    // A caller's terminal clears on form feed; the DOS console shows its glyph.
    bool formFeedClears = false;
    // ANSI.SYS and ANSI-BBS terminals home the cursor on ESC [2J; VT100-type
    // terminals (xterm, most telnet and SSH clients) leave it where it was.
    bool clearHomes = true;
  };

  explicit AnsiConsole(TextScreen& screen) : AnsiConsole(screen, Options{}) {}
  AnsiConsole(TextScreen& screen, Options options);

  void write(std::string_view bytes);

  // Bells (BEL bytes) written so far.
  int bells() const { return bells_; }
  // Escape sequences written so far that the model has no meaning for: an
  // ESC not followed by '[', a sequence broken off by a byte that cannot
  // belong to it, a marker out of place, a final byte and marker with no
  // handler, or a number the handler does not take.
  int unknownSequences() const { return unknownSequences_; }

 private:
  // One byte outside an escape sequence.
  void textByte(std::uint8_t byte);
  void printable(std::uint8_t byte);
  void lineFeed();
  void control(std::uint8_t byte);
  void finishSequence(std::uint8_t finalByte);

  struct Handler;
  // The handler for a final byte and marker, or nullptr.
  static const Handler* findHandler(std::uint8_t finalByte, char marker);
  bool cursorUp();
  bool cursorDown();
  bool cursorForward();
  bool cursorBack();
  bool cursorPosition();
  bool eraseInDisplay();
  bool eraseInLine();
  bool screenMode();
  bool rendition();
  bool saveCursor();
  bool restoreCursor();
  void blankRow(int row, int fromCol, int toCol);

  TextScreen& screen_;
  Options options_;
  enum class State { kText, kEscape, kSequence } state_ = State::kText;
  CsiParameters params_;
  CursorPosition saved_{};
  int bells_ = 0;
  int unknownSequences_ = 0;
};

}  // namespace sys
