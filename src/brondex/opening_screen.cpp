// For now only the title and version are shown; the credit lines come with
// the full opening screen.
#include "brondex/opening_screen.h"

#include "brondex/output.h"
#include "brondex/session.h"

namespace brondex {

void showOpeningScreen() {
  clearScreen();
  session.centreNextLine = 1;
  session.spreadNextLine = 1;
  setColor(15, 0);
  printText(session.programTitle);
  printText("");
  session.centreNextLine = 1;
  setColor(11, 0);
  printText(session.programVersion);
  printText("");
}

}  // namespace brondex
