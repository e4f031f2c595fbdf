// The opening screen: title, credits and version, centred on both sides. The
// fixed credit labels are stored scrambled and restored just before use.
#include "brondex/opening_screen.h"

#include <string>

#include "brondex/output.h"
#include "brondex/session.h"
#include "brondex/template_codes.h"
#include "system/machine.h"

namespace brondex {
namespace {

constexpr char kCreatorLabel[] = "\x9e\xcd\xc0\xbc\xcf\xc0\xbf\x7b\xbd\xd4\x7b";
constexpr char kCopyrightLabel[] = "\x9e\xca\xcb\xd4\xcd\xc4\xc2\xc3\xcf\x7b\x83\xbe\x84\x7b";
constexpr char kRightsLabel[] =
    "\x9c\xc7\xc7\x7b\xcd\xc4\xc2\xc3\xcf\xce\x7b\xcd\xc0\xce\xc0\xcd\xd1\xc0\xbf";
constexpr char kBeforeLine1[] = "\x7b\x7b\x88\x88\x7b";
constexpr char kAfterLine1[] = "\x7b\x88\x88\x7b\x7b";

std::string unscrambled(const char* stored) {
  std::string text = stored;
  unscrambleText(text);
  return text;
}

void printCentred(const std::string& line) {
  session.centreNextLine = 1;
  printText(line);
}

}  // namespace

void showOpeningScreen() {
  clearScreen();
  session.spreadNextLine = 1;
  setColor(15, 0);
  printCentred(session.programTitle);
  printCentred("");

  setColor(10, 0);
  printCentred(unscrambled(kCreatorLabel) + session.creditName);
  const std::string today = sys::machine().clock.date();
  printCentred(unscrambled(kCopyrightLabel) + session.openingCreditText +
               today.substr(today.size() - 4));
  printCentred(unscrambled(kRightsLabel));
  printCentred("");
  printCentred("");

  setColor(11, 0);
  printCentred(session.programVersion + unscrambled(kBeforeLine1) + session.configLine1Text +
               unscrambled(kAfterLine1));
  for (int i = 1; i <= 4; ++i) printCentred(session.openingCreditLines[i]);
  for (int i = 0; i < 4; ++i) printCentred("");
}

}  // namespace brondex
