// What the score keeper holds between its operations: the score file as last
// read or stored, and the caller's standing in it.
#pragma once

#include <cstdint>
#include <string>

#include "brondex/one_based.h"

namespace brondexh {

// Entry lines in the score file, and one slot more in memory for an entry
// appended before the list is cut back.
inline constexpr int kEntryLines = 12;
inline constexpr int kEntrySlots = kEntryLines + 1;

struct ScoreList {
  // Header fields.
  std::int16_t onePerPlayer = 0;
  std::int16_t scoreCount = 0;
  std::int32_t headerNumber = 0;
  std::int32_t listNumber = 0;
  std::string headerText;

  // Lines 2 to 7 and the footer, carried unchanged.
  std::string plainBulletinPath;
  std::string ansiBulletinPath;
  std::string previousLeaderLine;
  std::string listTitle;
  std::string listText;
  std::string listHeading;
  std::string listFooter;

  brondex::OneBased<std::string, kEntrySlots> scoreLines;
  std::int16_t playerEntryIndex = 0;
};

// The caller's own fields of the entry; the score itself is the session's
// gameScore.
struct CallerStanding {
  std::int16_t gamesPlayed = 0;
  std::string callerExtra1;
  std::string callerExtra2;
  std::string callerExtra3;
  std::string callerKeptText;
  // Field 7 of the caller's own entry: reading other entries for the list or
  // the bulletins leaves it alone, so the caller's entry keeps its value.
  std::int16_t keptNumber = 0;
  // The caller's total and games as this door last read them from the file
  // or wrote them there. A BBS may let one caller play on two nodes at once:
  // what this door earned since then is added to the entry as the other node
  // may have left it, so that both doors' points count.
  double recordedScore = 0.0;
  std::int16_t recordedGames = 0;
};

// What the score keeper holds for the call: the list as last read or stored,
// and the caller's standing in it.
struct ScoreKeeperState {
  ScoreList list;
  CallerStanding standing;
};

// The one instance.
extern ScoreKeeperState scoreKeeper;

// The door library's startFreshCall, and the score keeper's state back as at
// program load.
void startFreshCall();

}  // namespace brondexh
