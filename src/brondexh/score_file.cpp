// Reading, merging and writing the score file. Lines 2 to 7 and the footer
// are the sysop's and pass through unchanged; the header is written back in
// its fixed form; only the entries change.
#include "brondexh/score_file.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "brondex/error_trap.h"
#include "brondex/session.h"
#include "brondex/stored_numbers.h"
#include "system/failure.h"
#include "system/files.h"
#include "system/machine.h"
#include "text/extract.h"
#include "text/lines.h"
#include "text/numbers.h"

namespace brondexh {
namespace {

using brondex::session;

constexpr std::int32_t kLocationLoad = 60500;
constexpr std::int32_t kLocationMerge = 60510;
constexpr std::int32_t kLocationWrite = 60520;

constexpr int kFileLines = 20;
// Twenty lines of a few dozen bytes; 4 MiB still holds a line of a MiB and
// the rest. What lies past it is not read.
constexpr std::size_t kScoreFileBytes = std::size_t{4} << 20;
constexpr int kFirstEntryLine = 8;
constexpr int kHeaderFields = 8;
// Fields 1 to 8 of an entry stay on the keep path; games and date follow.
constexpr int kKeptFields = 8;

std::string field(std::string_view line, int number) { return text::fieldText(line, ",", number); }

std::string withoutLeadingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

// A damaged or edited header may count more entries than the file holds; an
// appended entry must still land in slot 13 at most.
std::int16_t entryCountValue(std::string_view text) {
  const double count = text::roundHalfEven(text::numericValue(text));
  return static_cast<std::int16_t>(std::clamp(count, 0.0, static_cast<double>(kEntryLines)));
}

void readHeader(std::string_view header, ScoreList& list) {
  list.onePerPlayer = brondex::int16Value(field(header, 1));
  list.scoreCount = entryCountValue(field(header, 5));
  list.headerNumber = brondex::int32Value(field(header, 6));
  list.listNumber = brondex::int32Value(field(header, 7));
  list.headerText = withoutLeadingBlanks(field(header, kHeaderFields));
}

// A header number: a blank in front when it is not negative, then a comma.
std::string headerNumber(std::int32_t value) { return text::shownNumber(value) + ","; }

std::string today() { return sys::machine().clock.date(); }

// Position just behind the eighth comma of the line; npos when it has fewer.
std::size_t behindKeptFields(std::string_view line) {
  std::size_t at = 0;
  for (int comma = 0; comma < kKeptFields; ++comma) {
    const std::size_t found = line.find(',', at);
    if (found == std::string_view::npos) return std::string_view::npos;
    at = found + 1;
  }
  return at;
}

// The caller's entry as it stands now, another node of the same caller
// perhaps having added to it, plus what this door earned since it last read
// or wrote the entry. The carried fields are taken as they stand too.
void addEarnedToStoredEntry(const ScoreList& list, int slot, CallerStanding& standing) {
  const double earnedPoints = session.gameScore - standing.recordedScore;
  const int earnedGames = standing.gamesPlayed - standing.recordedGames;
  const ScoreEntry stored = parseScoreEntry(list, slot);
  session.gameScore = storedScore(stored.score) + earnedPoints;
  using Games = std::numeric_limits<std::int16_t>;
  standing.gamesPlayed = static_cast<std::int16_t>(
      std::clamp(stored.games + earnedGames, int{Games::min()}, int{Games::max()}));
  standing.callerExtra1 = stored.extra1;
  standing.callerExtra2 = stored.extra2;
  standing.callerExtra3 = stored.extra3;
  standing.callerKeptText = stored.keptText;
  standing.keptNumber = stored.keptNumber;
}

}  // namespace

std::string nameInScoreFile(std::string_view name) {
  std::string written(name);
  for (char& c : written) {
    if (c == ',' || c == '\r' || c == '\n') c = ' ';
  }
  return written;
}

double rankValue(std::string_view line) { return text::numericValue(line); }

double storedScore(std::string_view scoreField) {
  if (scoreField.starts_with('$')) scoreField.remove_prefix(1);
  return text::numericValue(scoreField);
}

ScoreList loadScoreFile(std::string_view path) {
  const sys::AtLocation here(kLocationLoad);
  brondex::requireFile(path);
  return readScoreFile(path);
}

ScoreList readScoreFile(std::string_view path) {
  const sys::AtLocation here(kLocationLoad);
  return takeScoreFile(sys::readWholeFile(path, kScoreFileBytes));
}

ScoreList parseScoreFile(std::string_view bytes) {
  const sys::AtLocation here(kLocationLoad);
  const std::vector<std::string> lines = text::splitLines(bytes, kFileLines);
  if (static_cast<int>(lines.size()) < kFileLines) sys::raiseFailure(sys::kErrorInputPastEnd);

  ScoreList list;
  readHeader(lines[0], list);
  list.plainBulletinPath = lines[1];
  list.ansiBulletinPath = lines[2];
  list.previousLeaderLine = lines[3];
  list.listTitle = lines[4];
  list.listText = lines[5];
  list.listHeading = lines[6];
  for (int slot = 1; slot <= kEntryLines; ++slot) {
    list.scoreLines[slot] = lines[static_cast<std::size_t>(kFirstEntryLine - 2 + slot)];
  }
  list.listFooter = lines[kFileLines - 1];
  return list;
}

ScoreList takeScoreFile(std::string_view bytes) {
  ScoreList list = parseScoreFile(bytes);
  list.scoreLines[kEntrySlots] = session.defaultScoreRecord;
  return list;
}

std::int16_t findScoreEntry(const ScoreList& list, std::string_view name) {
  for (int slot = 1; slot <= session.scoreListLength + 1; ++slot) {
    if (field(list.scoreLines[slot], 2) == name) return static_cast<std::int16_t>(slot);
  }
  return 0;
}

ScoreEntry parseScoreEntry(const ScoreList& list, int slot) {
  const std::string& line = list.scoreLines[slot];
  ScoreEntry entry;
  entry.score = field(line, 1);
  entry.name = field(line, 2);
  entry.extra1 = field(line, 3);
  entry.extra2 = field(line, 4);
  entry.extra3 = field(line, 5);
  entry.keptNumber = brondex::int16Value(field(line, 7));
  entry.keptText = field(line, 8);
  entry.games = brondex::int16Value(field(line, 9));
  entry.date = field(line, 10);
  return entry;
}

void buildScoreEntry(ScoreList& list, const CallerStanding& standing) {
  list.scoreLines[list.playerEntryIndex] =
      text::dataNumber(session.gameScore) + "," + nameInScoreFile(session.callerName) + "," +
      standing.callerExtra1 + "," + standing.callerExtra2 + "," + standing.callerExtra3 + ",," +
      std::to_string(standing.keptNumber) + "," + standing.callerKeptText + "," +
      std::to_string(standing.gamesPlayed) + "," + today();
}

void mergeScore(ScoreList& list, CallerStanding& standing) {
  const sys::AtLocation here(kLocationMerge);
  const std::string name = nameInScoreFile(session.callerName);

  // The list was read again just before this merge, and another node may
  // have moved the caller's entry since the slot was last found. An entry
  // that others pushed off the list meanwhile is not found: the caller then
  // comes back with the total this door knew, what it earned included.
  if (list.onePerPlayer == 1) {
    list.playerEntryIndex = findScoreEntry(list, name);
    if (list.playerEntryIndex != 0) addEarnedToStoredEntry(list, list.playerEntryIndex, standing);
  }
  bool newEntry = false;
  if (list.playerEntryIndex == 0 || list.onePerPlayer == 0) {
    ++list.scoreCount;
    list.playerEntryIndex = list.scoreCount;
    newEntry = true;
  }

  std::string& line = list.scoreLines[list.playerEntryIndex];
  const std::size_t keptEnd = behindKeptFields(line);
  if (newEntry || session.gameScore >= rankValue(line) || keptEnd == std::string::npos) {
    // A hand-made line too short to keep its fields is written anew.
    buildScoreEntry(list, standing);
  } else {
    // The caller's better stored score stays; games and date move on.
    line = line.substr(0, keptEnd) + std::to_string(standing.gamesPlayed) + "," + today();
  }

  sortScoreList(list);
  if (list.scoreCount > session.scoreListLength) list.scoreCount = session.scoreListLength;
  if (list.onePerPlayer == 1) list.playerEntryIndex = findScoreEntry(list, name);
  standing.recordedScore = session.gameScore;
  standing.recordedGames = standing.gamesPlayed;
}

void sortScoreList(ScoreList& list) {
  const int count = list.scoreCount;
  if (count < 2) return;
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (int n = count; n >= 2; --n) {
      if (rankValue(list.scoreLines[n]) > rankValue(list.scoreLines[n - 1])) {
        std::swap(list.scoreLines[n], list.scoreLines[n - 1]);
        exchanged = true;
      }
    }
  }
}

std::string emptyScoreEntry(std::string_view placeName) {
  return "0," + std::string(placeName) + ",0,0,,,1,,0,01-01-1980";
}

std::string scoreFileText(const ScoreList& list, std::int16_t scoreOrder) {
  const std::string_view end = "\r\n";
  std::string file;
  file.append(headerNumber(list.onePerPlayer))
      .append(headerNumber(scoreOrder))
      .append(headerNumber(0))
      .append(headerNumber(0))
      .append(headerNumber(list.scoreCount))
      .append(headerNumber(list.headerNumber))
      .append(headerNumber(list.listNumber))
      .append(list.headerText)
      .append(end);
  for (const std::string* line : {&list.plainBulletinPath, &list.ansiBulletinPath,
                                  &list.previousLeaderLine, &list.listTitle, &list.listText,
                                  &list.listHeading}) {
    file.append(*line).append(end);
  }
  for (int slot = 1; slot <= kEntryLines; ++slot) file.append(list.scoreLines[slot]).append(end);
  file.append(list.listFooter).append(end);
  return file;
}

void writeScoreFile(std::string_view path, const ScoreList& list) {
  const sys::AtLocation here(kLocationWrite);
  sys::writeFileAtomically(path, scoreFileText(list, session.scoreOrder));
}

}  // namespace brondexh
