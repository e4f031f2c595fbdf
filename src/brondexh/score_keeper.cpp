// For now every caller starts from 0 and a finished game only tells the
// caller the total; reading, merging and writing the score file come with
// the score file itself.
#include "brondexh/score_keeper.h"

#include <string>

#include "brondex/config_line.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "text/numbers.h"
#include "text/replacst.h"

namespace brondexh {
namespace {
constexpr int kMessageTotal = 29;
}

void loadCallerStanding() { brondex::session.gameScore = 0; }

void recordGame() {
  using namespace brondex;
  printText("");
  const std::int16_t savedFg = session.currentFg;
  const std::int16_t savedBg = session.currentBg;
  std::string message = configLine(kMessageTotal);
  text::REPLACST(message, "@OPTEXT@", text::dataNumber(session.gameScore));
  session.autoColourOnce = 1;
  session.autoColourBracket = "FF";
  session.autoColourOther = "0C";
  setColor(10, 0);
  printText(message);
  setColor(savedFg, savedBg);
}

}  // namespace brondexh
