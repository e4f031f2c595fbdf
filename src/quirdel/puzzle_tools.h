// The sysop's side of the puzzle file: building QUIRDEL.DAT from a plain text
// of sayings, one a line, and reading a puzzle file back as its sayings.
//
// The text may end its lines in LF or CR LF; a last line without its end
// counts. Trailing blanks of a line are dropped, since the record pads the
// saying with blanks anyway. Bytes are code page 437 and are kept as they
// stand, bytes above 127 included. The puzzle file holds one record of 81
// bytes per saying: the saying padded with blanks to 79 bytes, then CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quirdel/tools.h"

namespace quirdel {

// The door counts its records in a 16-bit number.
inline constexpr int kMostPuzzleRecords = 32767;

enum class SayingFault {
  kTooLong,      // detail: the saying's length in bytes
  kEmpty,        // nothing but blanks on the line
  kDuplicate,    // detail: the line that holds the same saying, case ignored
  kControlByte,  // detail: the byte's column (1-based); a CR not before an LF, a tab, ...
  kNoLetter,     // no letter A-Z: nothing to guess
  kTooMany,      // the first line past the door's record count
  kNoSayings,    // the text holds no line at all; line number 0
};

struct SayingProblem {
  int lineNumber = 0;
  SayingFault fault = SayingFault::kEmpty;
  int detail = 0;

  friend bool operator==(const SayingProblem&, const SayingProblem&) = default;
};

struct PuzzleFileBuild {
  // The whole puzzle file; empty when there is any problem.
  std::string records;
  int sayingCount = 0;
  std::vector<SayingProblem> problems;
};

// Every line of the text becomes one record. All problems are reported, each
// with its line; sayings are compared with the ASCII letters upper-cased, as
// the door plays them.
PuzzleFileBuild buildPuzzleFile(std::string_view sayingsText);

// "the saying is 85 bytes long; at most 79 fit in a record"
std::string describeSayingProblem(const SayingProblem& problem);

enum class RecordFault {
  kPartial,   // detail: the bytes of a last record too short to be used
  kLineEnd,   // bytes 80 and 81 are not CR LF: the records may be out of step
  kNoRecords, // not one whole record; record number 0
  kTooMany,   // the first record past the door's record count
};

struct RecordProblem {
  int recordNumber = 0;
  RecordFault fault = RecordFault::kPartial;
  int detail = 0;

  friend bool operator==(const RecordProblem&, const RecordProblem&) = default;
};

struct PuzzleFileListing {
  // The saying of every whole record, as the door reads it, without its
  // trailing blanks.
  std::vector<std::string> sayings;
  std::vector<RecordProblem> problems;
};

PuzzleFileListing listPuzzleFile(std::string_view fileBytes);

// "record 12 does not end in CR LF; the records after it may be out of step"
std::string describeRecordProblem(const RecordProblem& problem);

// quirdel --make-puzzles IN OUT. OUT is replaced as a whole when IN has no
// problem, and left alone when it has; IN and OUT may not be one file.
ToolReport makePuzzles(const std::string& in, const std::string& out);

// quirdel --list-puzzles FILE: the sayings numbered, control bytes in caret
// form (^M) so that every record stays on its line.
ToolReport listPuzzles(const std::string& path);

}  // namespace quirdel
