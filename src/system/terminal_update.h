// The bytes that bring the sysop's terminal from one frame to the next, made
// from the sequences of its terminfo entry: only the cells that changed, each
// run of them after one cursor movement, colours set only where they change,
// and the cursor left where the model has it. Kept apart from the terminal
// itself, so that what is written can be checked byte by byte.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "system/terminal_frame.h"

namespace sys {

// A terminfo sequence without its padding ("$<5>", "$<2*/>"): a delay after
// the sequence that only a terminal on a slow serial line ever needed. The
// door's terminals take the sequences as fast as they come, and the padding
// is left out, as ncurses leaves it out on a terminal with flow control.
std::string withoutPadding(std::string_view sequence);

// What the door draws with, each sequence empty where the terminal has none.
struct TerminalStrings {
  std::string enterFullScreen;  // smcup
  std::string leaveFullScreen;  // rmcup
  std::string clearScreen;      // clear
  std::string clearToLineEnd;   // el
  std::string normal;           // sgr0
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string hideCursor;  // civis
  std::string showCursor;  // cnorm
  std::string bell;
  std::array<std::string, 16> foregrounds;  // setaf 0-15
  std::array<std::string, 8> backgrounds;   // setab 0-7
  // The movement to a row and column counted from 0 (cup).
  std::function<std::string(int row, int col)> cursorTo;
  // The terminal's size; cells beyond it are not drawn.
  int rows = TextScreen::kRows;
  int columns = TextScreen::kMaxColumns;
  // Writing the bottom-right cell scrolls the screen (automatic margins
  // without the VT100's deferred wrap): that cell is left undrawn.
  bool lastCellScrolls = false;
};

// From the model's screen `shown` (nullptr when the terminal's contents are
// not known, as at the start and after a resize: it is cleared and every
// cell drawn) to `next`, each cell drawn as `looks` has it. Empty when
// nothing the terminal shows would change.
std::string screenUpdate(const TextScreen* shown, const TextScreen& next, const FrameLooks& looks,
                         const TerminalStrings& terminal);

// A line of text in reverse video on the terminal's row 26, below the door's
// 25, where a taller terminal has room (nothing on a shorter one), and the
// cursor back where the model has it.
std::string lineBelowScreen(std::string_view text, const TextScreen& model,
                            const TerminalStrings& terminal);

// The terminal as the door leaves it: default colours, the cursor shown on
// its last row, that row cleared, and full-screen mode left.
std::string leavingUpdate(const TerminalStrings& terminal);

}  // namespace sys
