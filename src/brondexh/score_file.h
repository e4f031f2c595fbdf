// The score file that all nodes share (QUIRDEL.SCR): 20 lines ended by CR LF.
// Line 1 is the header of eight comma-separated fields; lines 2 and 3 name the
// plain and the ANSI bulletin; line 4 is the previous leader in entry form;
// lines 5 to 7 are the list's title, text and column heading; lines 8 to 19
// are the twelve score entries, best first; line 20 is the footer. An entry
// has ten comma-separated fields: score, name, three carried texts, an empty
// field, a kept number, a kept text, the games played and the date of the
// last game. Reading also takes lines that end in LF alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brondexh/score_state.h"

namespace brondexh {

struct ScoreEntry {
  std::string score;
  std::string name;
  std::string extra1;
  std::string extra2;
  std::string extra3;
  std::int16_t keptNumber = 0;
  std::string keptText;
  std::int16_t games = 0;
  std::string date;
};

// The caller's name as it stands in the file: a comma would start the next
// field and a line end (PCBOARD.SYS gives the name by byte position) the next
// line, so each becomes a blank.
std::string nameInScoreFile(std::string_view name);

// The number an entry line starts with; 0 when it starts with none.
double rankValue(std::string_view line);

// The value of an entry's score field; a leading "$" is dropped first.
double storedScore(std::string_view scoreField);

// The whole file as a list; slot 13 gets the default record. A missing file
// ends the door with message 24, a short one raises error 62.
ScoreList loadScoreFile(std::string_view path);

// As loadScoreFile, but a missing file raises error 53: when a finished game
// is stored, a score file that has gone since the start-up is a failure that
// the trap logs.
ScoreList readScoreFile(std::string_view path);

// The list a score file's bytes hold; slot 13 and the caller's slot are left
// empty. Fewer than 20 lines raise error 62, a header number too big for its
// field 6, both at location 60500.
ScoreList parseScoreFile(std::string_view bytes);

// The list as readScoreFile takes a file's bytes: slot 13 holds the default
// record, no slot is the caller's.
ScoreList takeScoreFile(std::string_view bytes);

// The first slot 1..13 whose name is exactly this one; 0 when none is.
std::int16_t findScoreEntry(const ScoreList& list, std::string_view name);

ScoreEntry parseScoreEntry(const ScoreList& list, int slot);

// The caller's entry, at playerEntryIndex, from gameScore and the standing.
void buildScoreEntry(ScoreList& list, const CallerStanding& standing);

// Puts the caller's result into the list, sorts it and cuts it to twelve.
// In a list of one entry per caller, what this door earned since it last
// read or wrote the caller's entry is added to that entry as it stands now;
// gameScore and the standing then are the stored total.
void mergeScore(ScoreList& list, CallerStanding& standing);

// Higher scores first; entries with equal scores keep their order.
void sortScoreList(ScoreList& list);

// The entry of a place no one holds yet: score 0, no games, the date
// 01-01-1980, under `placeName` (line 2 of the message file).
std::string emptyScoreEntry(std::string_view placeName);

// The whole file for `list`, with `scoreOrder` as the header's second field.
std::string scoreFileText(const ScoreList& list, std::int16_t scoreOrder);

// Replaces the file as a whole with the list, in the session's score order.
void writeScoreFile(std::string_view path, const ScoreList& list);

}  // namespace brondexh
