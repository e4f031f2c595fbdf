// The two leader bulletins that the BBS shows to all its callers, rewritten
// after every finished puzzle: a plain one and one with ANSI colour, in the
// layout of the score list. The ANSI one carries the list's colour lines of
// BRONDEX.TXT exactly as they stand there, so they should hold the sequences
// the BBS's display understands. Lines end in CR LF.
#pragma once

#include "brondexh/score_state.h"

namespace brondexh {

// Writes each bulletin the list's score file names; an empty name skips it.
void writeBulletins(const ScoreList& list);

}  // namespace brondexh
