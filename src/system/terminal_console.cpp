#include "system/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "system/curses_on_demand.h"
#include "system/signals.h"
#include "system/terminal_frame.h"

namespace sys {
namespace {

// PC colour index 0-7 (black, blue, green, cyan, red, magenta, brown, grey)
// to the curses colour number.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What a fatal signal writes to the sysop's terminal after its settings,
// since the signal path may not call into ncurses: default colours, the
// cursor shown, the main screen back.
constexpr std::string_view kResetFromSignal = "\x1b[0m\x1b[?25h\x1b[?1049l\r\n";

// All of it, unless the terminal has gone.
void writeToTerminal(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

std::int64_t monotonicMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

TerminalConsole::TerminalConsole(bool useTerminal)
    : canDraw_(useTerminal && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {}

// The terminal is taken over only when there is something to show and the
// caller is known not to be on the same standard output.
void TerminalConsole::startDrawing() {
  canDraw_ = false;  // one attempt
  // The terminal under a descriptor of its own: a fatal signal's reset
  // reaches it also while an update is written to memory.
  terminalCopy_ = Descriptor(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  sysopTerminal_.keep(STDIN_FILENO, terminalCopy_.isOpen() ? terminalCopy_.get() : STDOUT_FILENO,
                      kResetFromSignal);
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  SCREEN* terminal = newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) {
    sysopTerminal_.giveBack();
    terminalCopy_.close();
    return;
  }
  terminal_ = terminal;
  drawing_ = true;
  updateFile_ = Descriptor(::memfd_create("quirdel-sysop-update", MFD_CLOEXEC));
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // An update that stopped for the sysop's typeahead would leave cells
  // undrawn until the next refresh, and a screen that has not changed gets
  // none; every update is finished, and no poll of the keyboard is spent on it.
  typeahead(-1);
  if (has_colors()) {
    start_color();
    manyColours_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    const int foregrounds = manyColours_ ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < foregrounds; ++fg) {
        const short curses = static_cast<short>(kCursesColour[fg % 8] + (fg >= 8 ? 8 : 0));
        init_pair(colourPairOf(fg, bg, manyColours_), curses, kCursesColour[bg]);
      }
    }
  }
}

TerminalConsole::~TerminalConsole() { restore(); }

void TerminalConsole::restore() {
  if (!drawing_) return;
  drawing_ = false;
  endwin();  // which sets the sysop's settings again itself
  sysopTerminal_.giveBack();
  updateFile_.close();
  terminalCopy_.close();
  delscreen(static_cast<SCREEN*>(terminal_));
  terminal_ = nullptr;
  leaveScreenText(screenAtExit_ ? *screenAtExit_ : screen());
}

// Leaving the terminal's full-screen mode takes the door's screen away; what
// it showed last (a start-up failure's message, the closing screen, "Carrier
// Lost!") is written below the sysop's prompt so that it can be read.
// It goes in one write: through a terminal's line-buffered stdout it was
// one a line, about 27 for a closing screen, while the BBS waited.
void TerminalConsole::leaveScreenText(const TextScreen& model) const {
  std::fflush(stdout);
  const std::string text = textLeftAtExit(model, utf8_);
  writeToTerminal(text);
}

void TerminalConsole::ringTerminalBell() {
  if (drawing_) beep();
}

void TerminalConsole::lineChosen(bool callerOnStandardIo) {
  if (callerOnStandardIo) {
    standDown();
    return;
  }
  lineKnown_ = true;
}

void TerminalConsole::standDown() {
  restore();
  canDraw_ = false;
}

void TerminalConsole::present() {
  if (!drawing_ && canDraw_ && (lineKnown_ || writes_ > 0)) startDrawing();
  if (!drawing_) return;
  if (signals::takeResize()) {
    endwin();
    refresh();
    drawnRevision_ = ~std::uint64_t{0};
    frameDrawn_ = false;
  }
  if (screen().revision() == drawnRevision_) return;
  draw();
  drawnRevision_ = screen().revision();
}

// Only the cells that differ from the frame drawn last are handed to ncurses,
// and the terminal is not refreshed at all when nothing it shows has changed:
// ncurses would find that out itself, but only after every cell had been
// handed over and compared again.
void TerminalConsole::draw() {
  const TerminalFrame frame =
      frameOf(screen(), {.utf8 = utf8_, .colours = has_colors() != 0, .manyColours = manyColours_});
  bool changed = !frameDrawn_;
  if (!frameDrawn_) {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      drawCells(frame, row, 1, TextScreen::kMaxColumns);
    }
  } else {
    for (const ChangedCells& run : changedCells(*drawnFrame_, frame)) {
      drawCells(frame, run.row, run.firstCol, run.lastCol);
      changed = true;
    }
    changed = changed || frame.cursor != drawnFrame_->cursor ||
              frame.cursorVisible != drawnFrame_->cursorVisible;
  }
  if (changed) {
    move(frame.cursor.row - 1, frame.cursor.col - 1);
    curs_set(frame.cursorVisible ? 1 : 0);
    refreshInOneWrite();
  }
  drawnFrame_ = frame;
  frameDrawn_ = true;
}

// ncurses writes an update out at every cursor move in it: three writes or
// more for one changed cell, each of which wakes the terminal's reader. The
// update is written to a file in memory instead, standard output standing for
// it meanwhile, and goes to the terminal in one write. Without that file the
// update goes as ncurses writes it.
void TerminalConsole::refreshInOneWrite() {
  if (!updateFile_.isOpen() || !terminalCopy_.isOpen() ||
      ::dup2(updateFile_.get(), STDOUT_FILENO) < 0) {
    refresh();
    return;
  }
  refresh();
  while (::dup2(terminalCopy_.get(), STDOUT_FILENO) < 0 && errno == EINTR) {
  }
  const off_t size = ::lseek(updateFile_.get(), 0, SEEK_CUR);
  ::lseek(updateFile_.get(), 0, SEEK_SET);
  if (size <= 0) return;
  update_.resize(static_cast<std::size_t>(size));
  if (::pread(updateFile_.get(), update_.data(), update_.size(), 0) != size) return;
  writeToTerminal(update_);
}

void TerminalConsole::drawCells(const TerminalFrame& frame, int row, int firstCol, int lastCol) {
  for (int col = firstCol; col <= lastCol; ++col) {
    const DrawnCell& cell = frame.at(row, col);
    attr_t attributes = A_NORMAL;
    if (cell.blink) attributes |= A_BLINK;
    if (cell.bold) attributes |= A_BOLD;
    const wchar_t glyph[2] = {static_cast<wchar_t>(cell.glyph), L'\0'};
    cchar_t shown{};
    setcchar(&shown, glyph, attributes, cell.colourPair, nullptr);
    mvadd_wch(row - 1, col - 1, &shown);
  }
}

// The terminal's open file description is the sysop's shell's too, so it
// stays blocking: each read comes only after poll(2) has said it will not wait.
void TerminalConsole::readWaitingBytes() {
  if (!drawing_ || terminalGone_) return;
  if (monotonicMicros() - keyboardIdleAtMicros_ < kIdleAnswerStandsForMicros) return;
  char buffer[256];
  for (;;) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) break;
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0) {
      decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), monotonicMicros());
      continue;
    }
    // End of file or an I/O error: the sysop's terminal has gone (its window
    // closed, the SSH link dropped). Polling it again would only spin.
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      terminalGone_ = true;
    }
    break;
  }
}

std::string TerminalConsole::readKey() {
  // The BBS asks the door to end with SIGTERM, and a local session whose
  // terminal has hung up has nobody to play it: either way the door leaves
  // as if the sysop had pressed Alt-X, through the closing screen. A caller's
  // hang-up on a line is the line's lost carrier instead.
  readWaitingBytes();
  const bool endRequested =
      signals::terminateReceived() || signals::hangUpReceived() || terminalGone_;
  if (endRequested && !hotKeySent_) {
    hotKeySent_ = true;
    return std::string("\0-", 2);
  }
  return decoder_.next(monotonicMicros());
}

}  // namespace sys
