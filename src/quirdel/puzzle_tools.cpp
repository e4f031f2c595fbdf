/*
 * Turns a text of sayings into a file of fixed-length records and reads such a file back, with the
 * checking kept apart from the file access. makePuzzles reads the text, lets buildPuzzleFile judge
 * it and writes the result when there is no problem; listPuzzles reads the records, lets
 * listPuzzleFile split them and prints what it got even when problems turn up. Faults travel as
 * small structs of position, kind and detail, and the describe functions put them into words at
 * the end. Nothing is kept between calls.
 */
#include "quirdel/puzzle_tools.h"

#include <map>
#include <string>

#include "quirdel/puzzle.h"
#include "system/failure.h"
#include "system/files.h"
#include "text/bytes.h"

namespace quirdel {
namespace {

// Two bytes, so kRecordBytes must stay kSayingBytes + 2 (79 + 2 = 81): listPuzzleFile compares all
// that follows the saying with this text.
constexpr std::string_view kRecordEnd = "\r\n";
// The sayings of a whole puzzle file take some 2.6 MB as text; a longer text
// is refused rather than read without end (a link to /dev/zero is refused as
// no regular file).
constexpr std::size_t kSayingsTextBytes = std::size_t{16} << 20;
// The puzzle file is listed as far as one record past the most the door can
// count, which is then reported.
constexpr std::size_t kListedPuzzleBytes =
    std::size_t{kMostPuzzleRecords + 1} * static_cast<std::size_t>(kRecordBytes);

// Lines end at LF; a CR just before it belongs to the line end. A CR
// anywhere else stays in the line, where it is reported as a control byte.
std::vector<std::string_view> textLines(std::string_view text) {
  // The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> lines;
  // A text that ends in LF gives no empty line after it: "A\nB\n" is two lines, while "A\n\nB" is
  // three, the middle one empty.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Without this break npos + 1 would wrap to 0, nothing would be removed, and the loop would
    // push the last line for ever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Drops blanks but no other white space: a tab at the end stays, and is later reported as a
// control byte.
std::string_view withoutTrailingBlanks(std::string_view bytes) {
  const std::size_t last = bytes.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : bytes.substr(0, last + 1);
}

// Takes an unsigned byte, since a signed char above 127 would be negative and pass for a control
// byte.
bool isControlByte(unsigned char byte) { return byte < 32 || byte == 127; }

// ASCII only: an accented letter of code page 437 does not count, so a saying made of such letters
// alone has no letter.
bool isLetter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

// The first fault of one saying that needs no other line to be seen.
bool findLineFault(std::string_view saying, SayingProblem& problem) {
  // The caller has set the line number; fault and detail are filled in here. The tests run in a
  // fixed order and the first that fails wins, so an overlong line with a tab in it is reported as
  // too long.
  if (saying.empty()) {
    problem.fault = SayingFault::kEmpty;
    return true;
  }
  if (saying.size() > static_cast<std::size_t>(kSayingBytes)) {
    problem.fault = SayingFault::kTooLong;
    problem.detail = static_cast<int>(saying.size());
    return true;
  }
  for (std::size_t i = 0; i < saying.size(); ++i) {
    if (isControlByte(static_cast<unsigned char>(saying[i]))) {
      problem.fault = SayingFault::kControlByte;
      problem.detail = static_cast<int>(i) + 1;
      return true;
    }
  }
  for (const char byte : saying) {
    if (isLetter(byte)) return false;
  }
  problem.fault = SayingFault::kNoLetter;
  return true;
}

std::string counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Other bytes pass unchanged, a real caret too, so the result is for reading and cannot be turned
// back into the saying.
std::string visible(std::string_view saying) {
  std::string shown;
  for (const char byte : saying) {
    const auto code = static_cast<unsigned char>(byte);
    if (isControlByte(code)) {
      shown += '^';
      // Flipping bit 6 gives the usual caret letter: CR is 13, 13 ^ 64 = 77, 'M'; DEL is 127, 127
      // ^ 64 = 63, '?'.
      shown += static_cast<char>(code ^ 0x40);
    } else {
      shown += byte;
    }
  }
  return shown;
}

}  // namespace

PuzzleFileBuild buildPuzzleFile(std::string_view sayingsText) {
  PuzzleFileBuild build;
  const std::vector<std::string_view> lines = textLines(sayingsText);
  if (lines.empty()) {
    build.problems.push_back({.lineNumber = 0, .fault = SayingFault::kNoSayings});
    return build;
  }

  // Upper-cased saying -> the line it was first seen on.
  std::map<std::string, int> firstLines;
  std::string records;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i) + 1;
    if (lineNumber == kMostPuzzleRecords + 1) {
      build.problems.push_back({.lineNumber = lineNumber, .fault = SayingFault::kTooMany});
    }
    const std::string_view saying = withoutTrailingBlanks(lines[i]);
    SayingProblem problem{.lineNumber = lineNumber};
    if (findLineFault(saying, problem)) {
      build.problems.push_back(problem);
      continue;
    }
    const auto [seen, isNew] = firstLines.emplace(text::upperCase(saying), lineNumber);
    if (!isNew) {
      build.problems.push_back(
          {.lineNumber = lineNumber, .fault = SayingFault::kDuplicate, .detail = seen->second});
      continue;
    }
    // The pad count cannot be negative, as findLineFault has refused longer sayings. A saying of
    // 10 bytes gets 69 blanks.
    records.append(saying).append(text::blanks(kSayingBytes - static_cast<int>(saying.size())));
    records.append(kRecordEnd);
  }
  // With no problem, each line has added one record, so the line count is the saying count.
  if (build.problems.empty()) {
    build.records = std::move(records);
    build.sayingCount = static_cast<int>(lines.size());
  }
  return build;
}

std::string describeSayingProblem(const SayingProblem& problem) {
  switch (problem.fault) {
    case SayingFault::kTooLong:
      return "the saying is " + std::to_string(problem.detail) + " bytes long; at most " +
             std::to_string(kSayingBytes) + " fit in a record";
    case SayingFault::kEmpty: return "the line is empty; every line must hold a saying";
    case SayingFault::kDuplicate:
      return "the saying of line " + std::to_string(problem.detail) +
             " again (capitals and small letters count as the same)";
    case SayingFault::kControlByte:
      return "a control byte (a tab, a lone CR, ...) at column " + std::to_string(problem.detail);
    case SayingFault::kNoLetter: return "the saying has no letter A-Z to guess";
    case SayingFault::kTooMany:
      return "more than " + std::to_string(kMostPuzzleRecords) +
             " sayings; the door cannot count the records of a longer file";
    case SayingFault::kNoSayings: return "no sayings at all";
  }
  // Reached only by a value outside the enum; the switch has no default.
  return "";
}

PuzzleFileListing listPuzzleFile(std::string_view fileBytes) {
  PuzzleFileListing listing;
  const std::size_t recordBytes = kRecordBytes;
  const std::size_t wholeRecords = fileBytes.size() / recordBytes;
  for (std::size_t i = 0; i < wholeRecords; ++i) {
    const int recordNumber = static_cast<int>(i) + 1;
    const std::string_view record = fileBytes.substr(i * recordBytes, recordBytes);
    // The saying is kept even when its line end is wrong, so list positions match record numbers.
    listing.sayings.emplace_back(withoutTrailingBlanks(record.substr(0, kSayingBytes)));
    if (record.substr(kSayingBytes) != kRecordEnd) {
      listing.problems.push_back({.recordNumber = recordNumber, .fault = RecordFault::kLineEnd});
    }
    if (recordNumber == kMostPuzzleRecords + 1) {
      listing.problems.push_back({.recordNumber = recordNumber, .fault = RecordFault::kTooMany});
    }
  }
  // A file of 200 bytes has 2 whole records and 38 bytes over, reported as record 3.
  const std::size_t leftOver = fileBytes.size() % recordBytes;
  if (leftOver != 0) {
    listing.problems.push_back({.recordNumber = static_cast<int>(wholeRecords) + 1,
                                .fault = RecordFault::kPartial,
                                .detail = static_cast<int>(leftOver)});
  }
  // A file of 50 bytes gets both kPartial and this one; an empty file gets this one alone.
  if (wholeRecords == 0) {
    listing.problems.push_back({.recordNumber = 0, .fault = RecordFault::kNoRecords});
  }
  return listing;
}

std::string describeRecordProblem(const RecordProblem& problem) {
  switch (problem.fault) {
    case RecordFault::kPartial:
      return "record " + std::to_string(problem.recordNumber) + " is only " +
             std::to_string(problem.detail) + " bytes long, not " + std::to_string(kRecordBytes) +
             "; the door does not use it";
    case RecordFault::kLineEnd:
      return "record " + std::to_string(problem.recordNumber) +
             " does not end in CR LF; the records from here on may be out of step";
    case RecordFault::kNoRecords:
      return "not one whole record of " + std::to_string(kRecordBytes) +
             " bytes; the door has no saying to draw";
    case RecordFault::kTooMany:
      return "record " + std::to_string(problem.recordNumber) + " is one too many: the door " +
             "cannot count the records of a file of more than " +
             std::to_string(kMostPuzzleRecords);
  }
  return "";
}

ToolReport makePuzzles(const std::string& in, const std::string& out) {
  // Paths are taken as the door takes them: a name that does not exist as
  // written is found without regard to case.
  if (sys::sameFile(in, out)) return toolFailure(in + " and " + out + " are the same file");
  std::string sayings;
  try {
    // One byte more than allowed is asked for, so that a text of exactly 16 MiB can be told from a
    // longer one.
    sayings = sys::readWholeFile(in, kSayingsTextBytes + 1);
  } catch (const sys::Failure& failure) {
    return toolFailure("cannot read " + in + ": " + failureReason(failure));
  }
  if (sayings.size() > kSayingsTextBytes) {
    return toolFailure("cannot read " + in + ": longer than 16 MiB, far more than " +
                       std::to_string(kMostPuzzleRecords) + " sayings need; " + out +
                       " was not written");
  }

  const PuzzleFileBuild build = buildPuzzleFile(sayings);
  if (!build.problems.empty()) {
    ToolReport report;
    report.exitCode = kToolFailed;
    for (const SayingProblem& problem : build.problems) {
      report.errors += in + ":";
      // Line number 0 stands for the text as a whole and is left out of the prefix.
      if (problem.lineNumber > 0) report.errors += std::to_string(problem.lineNumber) + ":";
      report.errors += " " + describeSayingProblem(problem) + "\n";
    }
    report.errors += "quirdel: " + counted(build.problems.size(), "problem") + "; " + out +
                     " was not written\n";
    return report;
  }
  // A node may be drawing a saying while the sysop rebuilds the file: it
  // reads the old file or the new one, never a mixture.
  try {
    sys::writeFileAtomically(out, build.records);
  } catch (const sys::Failure& failure) {
    return toolFailure("cannot write " + out + ": " + failureReason(failure));
  }
  return toolOutput("quirdel: wrote " +
                    counted(static_cast<std::size_t>(build.sayingCount), "saying") + " to " +
                    out + "\n");
}

ToolReport listPuzzles(const std::string& path) {
  std::string bytes;
  try {
    // The limit is a whole number of records, 32768 * 81 bytes, so a file cut off there shows no
    // partial record.
    bytes = sys::readWholeFile(path, kListedPuzzleBytes);
  } catch (const sys::Failure& failure) {
    return toolFailure("cannot read " + path + ": " + failureReason(failure));
  }
  const PuzzleFileListing listing = listPuzzleFile(bytes);
  ToolReport report;
  // The highest number sets the width: with 120 sayings it is 3, and number 7 gets two blanks in
  // front. No number is longer, so the subtraction below cannot wrap.
  const std::size_t width = std::to_string(listing.sayings.size()).size();
  for (std::size_t i = 0; i < listing.sayings.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    report.output += std::string(width - number.size(), ' ') + number + "  " +
                     visible(listing.sayings[i]) + "\n";
  }
  for (const RecordProblem& problem : listing.problems) {
    report.errors += path + ": " + describeRecordProblem(problem) + "\n";
  }
  if (!listing.problems.empty()) report.exitCode = kToolFailed;
  return report;
}

}  // namespace quirdel
