#include "brondex/output.h"

#include <string>

#include "brondex/call_state.h"
#include "brondex/colour_codes.h"
#include "brondex/session.h"
#include "brondex/status_line.h"
#include "brondex/template_codes.h"
#include "brondex/text_shaping.h"
#include "brondex/watchdog.h"
#include "system/machine.h"
#include "text/numbers.h"

namespace brondex {
namespace {

constexpr char kEsc = 27;
constexpr std::string_view kCrLf = "\r\n";
constexpr int kLastTextRow = 24;
// ANSI-BBS terminals home the cursor on ESC [2J; VT100-type ones (xterm, most
// telnet and SSH clients) leave it where it was, so the clear brings its home.
constexpr std::string_view kClearAndHome = "\x1b[2J\x1b[H";

// Keeps row 25 for the status line: a cursor left there by a line end on
// row 24 moves back up after the text window scrolls.
void protectStatusRow() {
  readLocalCursor();
  if (session.cursorRow > kLastTextRow) {
    sys::TextScreen& screen = sys::machine().console.screen();
    screen.scrollUp(1, 1, kLastTextRow, 80, 1, screen.cell(1, 1).attr);
    session.cursorRow = kLastTextRow;
    session.cursorCol = 1;
    writeLocalCursor();
  }
}

// Data such as a caller's name is sent as it stands: its "@X" is text.
void emitText(std::string_view line, bool codesLive = true) {
  const RenderedLine rendered =
      codesLive ? renderColourCodes(line) : RenderedLine{std::string(line), std::string(line)};
  const std::string& pendingCursor = callState.output.pendingCursorSeq;
  const std::string& pendingColour = callState.output.pendingColorSeq;
  const std::string_view ending = callState.output.noNewline ? std::string_view() : kCrLf;

  std::string toCaller;
  if (session.ansiEnabled != 0) {
    toCaller.append(pendingCursor).append(pendingColour).append(rendered.ansi);
  } else {
    toCaller.append(rendered.plain);
  }
  toCaller.append(ending);

  std::string toLocal;
  if (session.colourChoice == 0) {
    toLocal.append(rendered.plain).append(ending);
  } else if (session.colourChoice == 1) {
    toLocal.append(pendingCursor).append(pendingColour).append(rendered.ansi).append(ending);
  } else {
    toLocal = toCaller;
  }

  protectStatusRow();
  // The caller first: the sysop's screen is drawn only when the door next
  // waits, and the caller's echo need not wait for its model.
  sys::machine().line.sendString(toCaller);
  sys::machine().console.consoleWrite(toLocal);
  carrierCheck();
  callState.output.pendingCursorSeq.clear();
  callState.output.pendingColorSeq.clear();
  checkTimeLeft();
}

}  // namespace

bool localColourOn() {
  return session.colourChoice == 1 || (session.colourChoice != 0 && session.ansiEnabled == 1);
}

void readLocalCursor() {
  const sys::CursorPosition cursor = sys::machine().console.screen().cursor();
  session.cursorRow = static_cast<std::int16_t>(cursor.row);
  session.cursorCol = static_cast<std::int16_t>(cursor.col);
}

void writeLocalCursor() {
  sys::machine().console.screen().setCursor(session.cursorRow, session.cursorCol);
}

void printText(std::string_view text) {
  std::string line(text);
  callState.output.noNewline = 0;
  if (!line.empty() && line.back() == ';') {
    callState.output.noNewline = 1;
    line.pop_back();
  }
  if (session.spreadNextLine != 0) spreadText(line);
  if (session.centreNextLine != 0) centerText(line);
  if (session.autoColourOnce != 0) autoColourText(line);
  emitText(line);
}

void printDataText(std::string_view text) {
  callState.output.noNewline = 1;
  emitText(text, /*codesLive=*/false);
}

void setColor(std::int16_t foreground, std::int16_t background) {
  if (foreground == session.currentFg && background == session.currentBg) return;
  session.currentFg = foreground;
  session.currentBg = background;
  int colour = foreground;
  const bool blink = colour > 15;
  if (blink) colour -= 16;
  const bool bright = colour > 7;
  if (bright) colour -= 8;
  callState.output.pendingColorSeq = ansiColourSequence(bright, blink, colour, background);
  checkTimeLeft();
}

void moveCursor(std::int16_t row, std::int16_t col) {
  session.cursorRow = row;
  session.cursorCol = col;
  callState.output.pendingCursorSeq =
      std::string(1, kEsc) + "[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  checkTimeLeft();
}

void clearScreen() {
  sys::TextScreen& screen = sys::machine().console.screen();
  screen.setWindow(1, kLastTextRow);
  if (localColourOn()) screen.setAttribute(sys::attributeOf(session.currentFg, session.currentBg));
  screen.clearWindow();
  if (session.ansiEnabled != 0) {
    sys::machine().line.sendString(callState.output.pendingColorSeq + std::string(kClearAndHome));
  } else {
    sys::machine().line.sendString("\x0c");
  }
  session.cursorRow = 1;
  session.cursorCol = 1;
  writeLocalCursor();
  carrierCheck();
  checkTimeLeft();
}

void ringBell() {
  if (session.soundChoice != 0 && (session.soundChoice == 1 || session.soundEnabled == 1)) {
    sys::machine().speaker.beep();
  }
  if (session.soundEnabled == 1) sys::machine().line.sendString("\x07");
  checkTimeLeft();
}

void setScreenWidth(std::int16_t columns) {
  if (columns == session.screenWidth || (columns != 40 && columns != 80)) return;
  const char* sequence = nullptr;
  if (session.ansiEnabled == 1) {
    sequence = columns == 40 ? "[=1h" : "[=3h";
  } else {
    sequence = columns == 40 ? "[=0h" : "[=2h";
  }
  sys::machine().line.sendString(std::string(1, kEsc) + sequence);
  if (session.colourChoice != 0) sys::machine().console.screen().setWidth(columns);
  session.screenWidth = columns;
  drawStatusLine();
}

void delaySeconds(double seconds) {
  sys::machine().clock.waitTicks(static_cast<std::int32_t>(text::roundHalfEven(seconds * 18)));
}

std::int32_t wholeSecondsNow() { return sys::machine().clock.secondOfDay(); }

}  // namespace brondex
