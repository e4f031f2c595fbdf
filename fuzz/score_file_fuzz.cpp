// The score file's round trip: a file the door can read is loaded with the
// caller's standing, written, read again (the same list must come back, and
// every line the sysop owns unchanged), then a finished game is merged in,
// written, and read and written once more: the second file must equal the
// first byte for byte and read back as the merged list. All of it on bytes
// in memory: no file is written per input.
//
// Input: the caller's name on the first line (a CR in it stands for any line
// end a drop file read by byte position may hold), the points of the game
// just played on the second, then the score file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "brondex/session.h"
#include "brondexh/score_file.h"
#include "brondexh/score_keeper.h"
#include "brondexh/score_state.h"
#include "fuzz_support.h"
#include "system/failure.h"

namespace {

using brondex::session;
using brondexh::scoreKeeper;

constexpr char kEmptyEntry[] = "0,Nobody yet,0,0,,,1,,0,01-01-1980";
constexpr int kFileLines = 20;

std::string_view takeLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

// Everything the file holds; slot 13 and the caller's slot live in memory only.
bool sameList(const brondexh::ScoreList& a, const brondexh::ScoreList& b) {
  for (int slot = 1; slot <= brondexh::kEntryLines; ++slot) {
    if (a.scoreLines[slot] != b.scoreLines[slot]) return false;
  }
  return a.onePerPlayer == b.onePerPlayer && a.scoreCount == b.scoreCount &&
         a.headerNumber == b.headerNumber && a.listNumber == b.listNumber &&
         a.headerText == b.headerText && a.plainBulletinPath == b.plainBulletinPath &&
         a.ansiBulletinPath == b.ansiBulletinPath && a.previousLeaderLine == b.previousLeaderLine &&
         a.listTitle == b.listTitle && a.listText == b.listText && a.listHeading == b.listHeading &&
         a.listFooter == b.listFooter;
}

// The list in memory as the file's bytes, read back into memory.
std::string writeThenLoad() {
  try {
    const std::string written = brondexh::scoreFileText(scoreKeeper.list, session.scoreOrder);
    scoreKeeper.list = brondexh::takeScoreFile(written);
    return written;
  } catch (const sys::Failure& failure) {
    std::fprintf(stderr, "error %d at %d\n", failure.errorNumber(), failure.location());
    FUZZ_CHECK(!"a file the door wrote itself must read back");
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static scripted::ScriptedMachine machine;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view name = takeLine(rest);
  const std::string_view points = takeLine(rest);

  brondexh::startFreshCall();
  session.scoreOrder = 1;
  session.scoreListLength = 12;
  session.defaultScoreRecord = kEmptyEntry;
  session.callerName = name;
  try {
    scoreKeeper.list = brondexh::takeScoreFile(rest);
    brondexh::findCallerStanding();
  } catch (const sys::Failure&) {
    // Too short, or a header number out of range: the door's error trap.
    return 0;
  }

  // Written as read: the sysop's lines pass through, the list comes back.
  const brondexh::ScoreList loaded = scoreKeeper.list;
  const std::string first = writeThenLoad();
  FUZZ_CHECK(sameList(scoreKeeper.list, loaded));
  const std::vector<std::string> given = fuzzing::fileLines(rest);
  const std::vector<std::string> written = fuzzing::fileLines(first);
  FUZZ_CHECK(written.size() == kFileLines);
  for (int line = 2; line <= kFileLines; ++line) FUZZ_CHECK(written[line - 1] == given[line - 1]);

  // A finished game, merged as the score keeper merges it.
  double gained = 0;
  try {
    gained = std::stod(std::string(points));
  } catch (const std::exception&) {
  }
  if (!(gained > -1e6 && gained < 1e6)) gained = 0;
  session.gameScore += std::round(gained);
  ++scoreKeeper.standing.gamesPlayed;
  brondexh::ScoreList& list = scoreKeeper.list;
  try {
    brondexh::mergeScore(list, scoreKeeper.standing);
  } catch (const sys::Failure& failure) {
    std::fprintf(stderr, "error %d at %d\n", failure.errorNumber(), failure.location());
    FUZZ_CHECK(!"merging into a list the door could read must not fail");
  }
  FUZZ_CHECK(list.scoreCount >= 0 && list.scoreCount <= brondexh::kEntryLines);
  for (int slot = 2; slot <= list.scoreCount; ++slot) {
    FUZZ_CHECK(brondexh::rankValue(list.scoreLines[slot]) <=
               brondexh::rankValue(list.scoreLines[slot - 1]));
  }

  const brondexh::ScoreList merged = list;
  const std::string second = writeThenLoad();
  FUZZ_CHECK(sameList(list, merged));
  const std::string third = writeThenLoad();
  FUZZ_CHECK(third == second);
  return 0;
}
