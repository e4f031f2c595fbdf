// The door's command line: words split at blanks and at the "/" in front of
// keywords, and the keyword table applied to them (a later word wins).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brondex {

inline constexpr int kMaxCommandWords = 15;

// The tail upper-cased and split. A "/" ends a word only where everything
// after it in its blank-separated piece is a run of keywords, so that
// QUIRDEL.CFG/LOCAL/NAME:JOHN is three words while a Linux path such as
// /usr/local/bbs/quirdel.cfg stays one. Words past the fifteenth are dropped.
std::vector<std::string> splitCommandLine(std::string_view tail);

// Applies LOCAL, COLOR, NOCOLOR, SOUND, NOSOUND, FOSSIL, MIXEDCASE, PORT:n,
// IRQ:n, NAME:text, NODE:n and SECS:n to the session, and STDIO and SOCKET:n
// to the caller's line; returns whether MIXEDCASE was among the words.
bool applyKeywords(const std::vector<std::string>& words);

}  // namespace brondex
