/*
 * Keeps the caller's total in step with a score file that other nodes also change.
 * findCallerStanding copies the stored entry into gameScore and the standing and marks how much of
 * both the file already holds. When a puzzle ends, recordGame counts the game and storeResult
 * merges the result into a freshly read list under the lock; only then are the total and the offer
 * of the list shown.
 */
#include "brondexh/score_keeper.h"

#include <cstdint>
#include <string>

#include "brondex/config_line.h"
#include "brondex/input.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "brondexh/bulletins.h"
#include "brondexh/score_file.h"
#include "brondexh/score_list.h"
#include "brondexh/score_lock.h"
#include "brondexh/score_state.h"
#include "system/failure.h"
#include "text/numbers.h"
#include "text/replacst.h"

namespace brondexh {
namespace {

using brondex::session;

constexpr std::int32_t kLocationStanding = 60505;
constexpr std::int32_t kLocationRecord = 60540;

constexpr int kMessageTotal = 29;
constexpr int kMessageOfferList = 30;

}  // namespace

void loadCallerStanding() {
  const sys::AtLocation here(kLocationStanding);
  scoreKeeper.list = loadScoreFile(session.scoreFilePath);
  findCallerStanding();
}

void findCallerStanding() {
  const sys::AtLocation here(kLocationStanding);
  ScoreList& list = scoreKeeper.list;
  // The search uses the name's written form: a caller "A,B" is stored as "A B" and would not be
  // found otherwise.
  list.playerEntryIndex = findScoreEntry(list, nameInScoreFile(session.callerName));

  CallerStanding& standing = scoreKeeper.standing;
  // Cleared before the result of the search is looked at, so a caller without an entry starts at 0
  // with nothing carried over.
  session.gameScore = 0;
  standing = CallerStanding{};
  if (list.playerEntryIndex == 0) return;

  const ScoreEntry entry = parseScoreEntry(list, list.playerEntryIndex);
  session.gameScore = storedScore(entry.score);
  standing.callerExtra1 = entry.extra1;
  standing.callerExtra2 = entry.extra2;
  standing.callerExtra3 = entry.extra3;
  standing.callerKeptText = entry.keptText;
  standing.keptNumber = entry.keptNumber;
  standing.gamesPlayed = entry.games;
  // These marks let mergeScore tell new points from stored ones. With 230 points and 4 games
  // loaded, a finish at 250 earns 20 points and 1 game; if another node has meanwhile raised the
  // entry to 240, a one-entry list stores 260.
  standing.recordedScore = session.gameScore;
  standing.recordedGames = standing.gamesPlayed;
}

ScoreList storeResult(CallerStanding& standing, std::chrono::milliseconds lockPatience) {
  // Taken before the read and held until the return. If the read came first, two nodes could merge
  // into the same old list and the later write would lose the earlier result.
  const sys::WholeFileLock lock = lockScoreFile(session.scoreFilePath, lockPatience);
  ScoreList list = readScoreFile(session.scoreFilePath);
  mergeScore(list, standing);
  writeScoreFile(session.scoreFilePath, list);
  writeBulletins(list);
  return list;
}

void recordGame() {
  using brondex::printText;
  using brondex::setColor;
  const sys::AtLocation here(kLocationRecord);
  // Must come before storeResult, which takes the games to add from gamesPlayed less
  // recordedGames.
  ++scoreKeeper.standing.gamesPlayed;

  printText("");
  const std::int16_t savedFg = session.currentFg;
  const std::int16_t savedBg = session.currentBg;
  // Stored before any message is read: a message file that the sysop
  // removed or cut short during the call costs the messages, never the
  // score. The total shown is the stored one, points of the caller's other
  // node included.
  scoreKeeper.list = storeResult(scoreKeeper.standing);

  std::string total = brondex::configLine(kMessageTotal);
  text::REPLACST(total, "@OPTEXT@", text::dataNumber(session.gameScore));
  // The total in light red, its brackets hidden.
  session.autoColourOnce = 1;
  session.autoColourBracket = "FF";
  session.autoColourOther = "0C";
  setColor(10, 0);
  printText(total);

  const std::string offer = brondex::configLine(kMessageOfferList);
  session.autoColourOnce = 1;
  session.inputMaxLength = 1;
  setColor(10, 0);
  // Any answer but exactly "N" opens the list, an empty one included.
  if (brondex::inputLine(offer) != "N") showScoreList();
  setColor(savedFg, savedBg);
}

}  // namespace brondexh
