#include "system/terminal_console.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "system/signals.h"
#include "system/terminfo_on_demand.h"
#include "system/terminal_frame.h"

namespace sys {
namespace {

// What a fatal signal writes to the sysop's terminal after its settings,
// since the signal path may not read the terminfo entry: default colours,
// the cursor shown, the main screen back.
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

// As the door has always had the sysop's keyboard: raw bytes, no echo, no
// signals from Ctrl-C or Ctrl-Z, CR as it is; and on the screen no line feed
// turned into CR LF.
termios doorSettings(termios settings) {
  settings.c_iflag &= ~(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
  settings.c_oflag &= ~ONLCR;
  settings.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  settings.c_lflag |= NOFLSH;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// Whether the sysop's terminal takes UTF-8, as the environment's locale
// for characters says. Only that category is loaded, and the door's own
// locale stays "C": nothing it writes or parses follows the sysop's
// language, and the other categories' files are not opened at all.
bool terminalTakesUtf8() {
  const locale_t characters = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (characters == static_cast<locale_t>(0)) return false;
  // Asked of the thread's locale for a moment: nl_langinfo_l answers for
  // "C" in a statically linked program, whatever locale it is given.
  const locale_t before = ::uselocale(characters);
  const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  ::uselocale(before);
  ::freelocale(characters);
  return utf8;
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
  if (!sysopTerminal_.keep(STDIN_FILENO, STDOUT_FILENO, kResetFromSignal)) return;
  utf8_ = terminalTakesUtf8();
  if (!terminfo::load(STDOUT_FILENO) || terminfo::text("cup").empty()) {
    terminfo::unload();
    sysopTerminal_.giveBack();
    return;
  }
  TerminalStrings& terminal = strings_.emplace();
  terminal.enterFullScreen = terminfo::text("smcup");
  terminal.leaveFullScreen = terminfo::text("rmcup");
  terminal.clearScreen = terminfo::text("clear");
  terminal.clearToLineEnd = terminfo::text("el");
  terminal.normal = terminfo::text("sgr0");
  terminal.bold = terminfo::text("bold");
  terminal.blink = terminfo::text("blink");
  terminal.reverse = terminfo::text("rev");
  terminal.hideCursor = terminfo::text("civis");
  terminal.showCursor = terminfo::text("cnorm");
  terminal.bell = terminfo::text("bel");
  terminal.cursorTo = [cup = terminfo::text("cup")](int row, int col) {
    return terminfo::withParameters(cup, row, col);
  };
  terminal.lastCellScrolls = terminfo::flag("am") && !terminfo::flag("xenl");
  const std::string foreground = terminfo::text("setaf");
  const std::string background = terminfo::text("setab");
  const int colours = terminfo::number("colors");
  TerminalAbilities abilities{.utf8 = utf8_,
                              .colours = !foreground.empty() && !background.empty() && colours >= 8,
                              .manyColours = colours >= 16};
  if (abilities.colours) {
    for (int n = 0; n < (abilities.manyColours ? 16 : 8); ++n) {
      terminal.foregrounds[static_cast<std::size_t>(n)] = terminfo::withParameters(foreground, n);
    }
    for (int n = 0; n < 8; ++n) {
      terminal.backgrounds[static_cast<std::size_t>(n)] = terminfo::withParameters(background, n);
    }
  }
  looks_ = frameLooksFor(abilities);
  readTerminalSize();
  sysopTerminal_.change(doorSettings(sysopTerminal_.saved()));
  drawing_ = true;
  writeToTerminal(terminal.enterFullScreen);
}

// The rows and columns the terminal has now; its entry's, or the PC
// screen's, when the terminal does not say.
void TerminalConsole::readTerminalSize() {
  TerminalStrings& terminal = *strings_;
  winsize size{};
  const bool known = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
                     size.ws_col > 0;
  const int lines = terminfo::number("lines");
  const int columns = terminfo::number("cols");
  terminal.rows = known ? size.ws_row : lines > 0 ? lines : TextScreen::kRows;
  terminal.columns = known ? size.ws_col : columns > 0 ? columns : TextScreen::kMaxColumns;
}

TerminalConsole::~TerminalConsole() { restore(); }

void TerminalConsole::restore() {
  if (!drawing_) return;
  drawing_ = false;
  // Leaving the terminal's full-screen mode takes the door's screen away;
  // what it showed last (a start-up failure's message, the closing screen,
  // "Carrier Lost!") is written below the sysop's prompt so that it can be
  // read. Both go in one write while the terminal is still the door's: each
  // write to a terminal wakes whatever shows it, while the BBS waits for the
  // door to end.
  writeToTerminal(leavingUpdate(*strings_) +
                  textLeftAtExit(screenAtExit_ ? *screenAtExit_ : screen(), utf8_));
  sysopTerminal_.giveBack();
  std::fflush(stdout);
  strings_.reset();
  terminfo::unload();
}

void TerminalConsole::ringTerminalBell() {
  if (drawing_) writeToTerminal(strings_->bell);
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

void TerminalConsole::setLineBelow(std::string_view text) {
  if (text == lineBelow_) return;
  lineBelow_ = text;
  lineBelowDrawn_ = false;
}

void TerminalConsole::present() {
  if (!drawing_ && canDraw_ && (lineKnown_ || writes_ > 0)) startDrawing();
  if (!drawing_) return;
  if (signals::takeResize()) {
    readTerminalSize();
    drawnScreen_.reset();
    drawnRevision_ = ~std::uint64_t{0};
  }
  if (screen().revision() == drawnRevision_ && lineBelowDrawn_) return;
  draw();
  drawnRevision_ = screen().revision();
}

// The whole update in one write: each write wakes the terminal's reader.
// A screen that is as the one last drawn writes nothing.
void TerminalConsole::draw() {
  std::string update =
      screenUpdate(drawnScreen_ ? &*drawnScreen_ : nullptr, screen(), *looks_, *strings_);
  // A full drawing clears the terminal, a line below the screen with it.
  if (!drawnScreen_ && !lineBelow_.empty()) lineBelowDrawn_ = false;
  if (!lineBelowDrawn_) {
    update += lineBelowScreen(lineBelow_, screen(), *strings_);
    lineBelowDrawn_ = true;
  }
  writeToTerminal(update);
  drawnScreen_ = screen();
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
  if (decoder_.empty()) return {};
  return decoder_.next(monotonicMicros());
}

}  // namespace sys
