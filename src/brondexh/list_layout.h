// The layout that the score list screen and both bulletins share: a title, a
// date line, a number line, the previous leader, two text lines, twelve
// ranked rows and a footer. Rows put the scores in one column: 18 blanks, the
// rank in two places, ". ", the name, blanks, the score as stored, so a name
// of 10 characters with a score of 230 ends in column 62.
#pragma once

#include <string>

#include "brondexh/score_state.h"

namespace brondexh {

// Message lines of BRONDEX.TXT that the layout uses.
inline constexpr int kAnsiBulletinFirstLine = 3;
inline constexpr int kTitleColourLine = 4;
inline constexpr int kDateColourLine = 5;
inline constexpr int kNumberColourLine = 6;
inline constexpr int kTextColourLine = 7;
inline constexpr int kHeadingColourLine = 8;
inline constexpr int kRankColourLine = 9;
inline constexpr int kNameColourLine = 10;
inline constexpr int kScoreColourLine = 11;
inline constexpr int kFooterColourLine = 12;
inline constexpr int kDateTemplateLine = 32;
inline constexpr int kNumberTemplateLine = 33;
inline constexpr int kPreviousLeaderTemplateLine = 35;

// Texts built from message-file templates for the screen and the bulletins.
struct ListTexts {
  std::string dateLine;
  std::string numberLine;
  std::string previousLeaderText;
};

// The date line, the number line and the previous leader from their
// templates for this list, each centred on the screen width once.
ListTexts prepareListTexts(const ScoreList& list);

// One row of the list in its three coloured pieces.
struct ListRow {
  std::string rank;         // 18 blanks, the rank in two places, ". "
  std::string name;         // as stored, its control bytes blanked; still data
  std::string scoreColumn;  // the padding blanks and the score
};
ListRow listRow(const ScoreList& list, int slot);

}  // namespace brondexh
