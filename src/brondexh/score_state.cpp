#include "brondexh/score_state.h"

#include "brondex/session.h"

namespace brondexh {

ScoreKeeperState scoreKeeper;

void startFreshCall() {
  brondex::startFreshCall();
  scoreKeeper = ScoreKeeperState{};
}

}  // namespace brondexh
