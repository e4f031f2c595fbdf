// The score keeper: the caller's standing in the score file shared by all
// nodes, and the end-of-puzzle sequence that records a finished game.
#pragma once

#include <chrono>

#include "brondexh/score_lock.h"
#include "brondexh/score_state.h"

namespace brondexh {

// The caller's stored total becomes the starting gameScore, with the games
// played and the entry's carried fields; a new caller starts at 0.
void loadCallerStanding();

// The same from the list in memory, as loadCallerStanding takes it once the
// file is read.
void findCallerStanding();

// After every solved or lost puzzle: records the game, tells the caller the
// new total, and offers the score list.
void recordGame();

// The part of recordGame that other nodes must not interleave with: re-read
// the score file, merge the caller's result, write the score file and both
// bulletins, all under the score file's lock, waited for at most
// `lockPatience`. Returns the list as stored; the standing and gameScore
// become the stored total. A score file gone since the start-up is error 53
// for the trap.
ScoreList storeResult(CallerStanding& standing,
                      std::chrono::milliseconds lockPatience = kScoreLockPatience);

}  // namespace brondexh
