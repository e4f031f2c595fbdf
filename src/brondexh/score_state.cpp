#include "brondexh/score_state.h"

namespace brondexh {

ScoreList scoreList;
CallerStanding callerStanding;
ListTexts listTexts;

void resetScoreKeeper() {
  scoreList = ScoreList{};
  callerStanding = CallerStanding{};
  listTexts = ListTexts{};
}

}  // namespace brondexh
