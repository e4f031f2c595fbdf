#include "quirdel/identity.h"

#include "brondex/session.h"
#include "brondex/template_codes.h"

namespace quirdel {
namespace {

constexpr char kOpeningCreditText[] = "\x8c\x94\x94\x91\x88";
constexpr const char* kOpeningCreditLines[] = {
    "\x9f\xc0\xbe\xca\xbf\xc0\x7b\xcf\xc3\xc0\x7b\xce\xbc\xd4\xc4\xc9\xc2\xce\x7c",
    "\x8d\x90\x7b\xc8\xca\xd1\xc0\xce\x7b\xbc\x7b\xc2\xbc\xc8\xc0",
    "\xaf\xc0\xc9\x7b\xcb\xca\xc4\xc9\xcf\xce\x7b\xbc\x7b\xc7\xc0\xcf\xcf\xc0\xcd\x89",
    "\xa2\xca\xca\xbf\x7b\xc7\xd0\xbe\xc6\x7b\xc9\xca\xd2",
};
constexpr char kExitCreditText[] = "\xbd\xd4\x7b\xac\xd0\xc4\xcd\xbf\xc0\xc7\x7b\xcf\xc0\xbc\xc8";

}  // namespace

void setProgramIdentity() {
  using brondex::session;
  session.programTitle = "Quirdel";
  session.programVersion = "v2.5";
  session.programBaseName = "QUIRDEL";
  session.creditName = "the Quirdel developers";
  session.scoreOrder = 1;
  session.openingCreditText = kOpeningCreditText;
  brondex::unscrambleText(session.openingCreditText);
  for (int i = 1; i <= 4; ++i) {
    session.openingCreditLines[i] = kOpeningCreditLines[i - 1];
    brondex::unscrambleText(session.openingCreditLines[i]);
  }
  session.exitCreditText = kExitCreditText;
  brondex::unscrambleText(session.exitCreditText);
}

}  // namespace quirdel
