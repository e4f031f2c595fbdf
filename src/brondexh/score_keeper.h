// The score keeper: the caller's standing in the score file shared by all
// nodes, and the end-of-puzzle sequence that records a finished game.
#pragma once

namespace brondexh {

// The caller's stored total becomes the starting gameScore.
void loadCallerStanding();

// After every solved or lost puzzle: tells the caller the new total and
// records it.
void recordGame();

}  // namespace brondexh
