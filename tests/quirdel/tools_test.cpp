// The sysop's tools for the puzzle file and the score file: building
// QUIRDEL.DAT from a text of sayings, listing it back, and writing a fresh
// QUIRDEL.SCR. The tools that touch files run in an empty directory of
// their own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "quirdel/new_door_tool.h"
#include "quirdel/puzzle.h"
#include "quirdel/puzzle_tools.h"
#include "quirdel/score_file_tool.h"
#include "support/file_bytes.h"
#include "system/files.h"

namespace quirdel {
namespace {

namespace fs = std::filesystem;

// Expected records are built here by hand and not with the tools, so a mistake in the tools' own
// padding can't cancel itself out. Sayings longer than 79 bytes would be cut silently.
std::string padded(std::string saying) {
  saying.resize(kSayingBytes, ' ');
  return saying;
}

std::string record(const std::string& saying) { return padded(saying) + "\r\n"; }

std::string readFile(const fs::path& path) {
  // Reports a missing or odd file by its path before reading it. EXPECT is used because ASSERT
  // can't return from a function that yields a string.
  EXPECT_TRUE(fs::is_regular_file(path)) << path;
  return scripted::fileBytes(path);
}

void writeFile(const fs::path& path, const std::string& bytes) {
  scripted::writeFileBytes(path, bytes);
}

std::string sampleFile(const char* name) {
  // Climbs two levels from the test data directory. ToolFilesTest reads samples after changing the
  // current directory, so QUIRDEL_TEST_DATA can't be relative to where the tests were started.
  return readFile(fs::path(QUIRDEL_TEST_DATA) / ".." / ".." / "sample" / name);
}

// Distinct sayings "Saying 1", "Saying 2", ..., one a line.
std::string numberedSayings(int count) {
  std::string text;
  // The numbers keep the sayings distinct, which matters because buildPuzzleFile reports repeated
  // ones.
  for (int n = 1; n <= count; ++n) text += "Saying " + std::to_string(n) + "\n";
  return text;
}

using Problems = std::vector<SayingProblem>;

// A text and the complete list of problems expected from it, in order. An empty list means that
// the text must be accepted.
struct BuildCase {
  const char* name;
  std::string text;
  Problems problems;
};

// The meaning of detail depends on the fault: the length for kTooLong, the first line with that
// saying for kDuplicate, the byte's position counted from 1 for kControlByte. In "Tab\tbed" the
// tab is byte 4. Length is measured without the line end and trailing blanks, so 79 bytes and four
// blanks still fit. A final line end doesn't open another line, but a second one leaves an empty
// line that is reported.
const BuildCase kBuildCases[] = {
    {"saying of 79 bytes fits", "Short\n" + std::string(79, 'x') + "\n", {}},
    {"saying of 80 bytes is too long",
     "Short\n" + std::string(80, 'x') + "\n",
     {{.lineNumber = 2, .fault = SayingFault::kTooLong, .detail = 80}}},
    {"trailing blanks do not count", std::string(79, 'x') + "    \r\n", {}},
    {"too long with CR LF", std::string(81, 'y') + "\r\n",
     {{.lineNumber = 1, .fault = SayingFault::kTooLong, .detail = 81}}},
    {"empty line in the middle", "One\n\nTwo\n", {{.lineNumber = 2, .fault = SayingFault::kEmpty}}},
    {"empty line with CR LF", "One\r\n\r\nTwo\r\n",
     {{.lineNumber = 2, .fault = SayingFault::kEmpty}}},
    {"line of blanks", "One\n   \nTwo", {{.lineNumber = 2, .fault = SayingFault::kEmpty}}},
    {"empty line at the end", "One\nTwo\n\n", {{.lineNumber = 3, .fault = SayingFault::kEmpty}}},
    {"only a line end", "\n", {{.lineNumber = 1, .fault = SayingFault::kEmpty}}},
    {"repeat in other case",
     "Look before you leap.\nA stitch in time.\nLOOK BEFORE you leap.\n",
     {{.lineNumber = 3, .fault = SayingFault::kDuplicate, .detail = 1}}},
    {"repeat with trailing blanks", "Haste\r\nhaste   \r\n",
     {{.lineNumber = 2, .fault = SayingFault::kDuplicate, .detail = 1}}},
    {"every repeat names the first line", "Haste\nhaste\nHASTE\n",
     {{.lineNumber = 2, .fault = SayingFault::kDuplicate, .detail = 1},
      {.lineNumber = 3, .fault = SayingFault::kDuplicate, .detail = 1}}},
    {"leading blanks make another saying", "Haste\n  Haste\n", {}},
    // Only the ASCII letters have a case: CP437's e acute and E acute differ.
    {"bytes above 127 are compared as they are", "Caf\x82\nCAF\x90\n", {}},
    {"lone CR", "Two\rlines\n", {{.lineNumber = 1, .fault = SayingFault::kControlByte, .detail = 4}}},
    {"tab", "Tab\tbed\n", {{.lineNumber = 1, .fault = SayingFault::kControlByte, .detail = 4}}},
    {"no letter to guess", "Fine\n1234, 5678!\n", {{.lineNumber = 2, .fault = SayingFault::kNoLetter}}},
    {"nothing at all", "", {{.lineNumber = 0, .fault = SayingFault::kNoSayings}}},
    {"every problem with its own line",
     "Good one\n\n" + std::string(90, 'z') + "\nGOOD ONE\nAnother good one",
     {{.lineNumber = 2, .fault = SayingFault::kEmpty},
      {.lineNumber = 3, .fault = SayingFault::kTooLong, .detail = 90},
      {.lineNumber = 4, .fault = SayingFault::kDuplicate, .detail = 1}}},
};

TEST(BuildPuzzleFileTest, ReportsEachBadLineWithItsNumber) {
  for (const BuildCase& c : kBuildCases) {
    const PuzzleFileBuild build = buildPuzzleFile(c.text);
    // Compares the whole list, so an extra problem, a missing one or a changed order all fail. The
    // last table entry depends on that: three bad lines in one text must all be reported, not just
    // the first.
    EXPECT_EQ(build.problems, c.problems) << c.name;
    if (!c.problems.empty()) {
      // One bad line is enough to withhold all records, which keeps a caller from writing a file
      // that silently lacks some sayings.
      EXPECT_EQ(build.records, "") << c.name;
    }
  }
}

// The door counts its records in 16 bits.
TEST(BuildPuzzleFileTest, TakesNoMoreSayingsThanTheDoorCanCount) {
  // The largest allowed count must pass without any problem, so the limit is tested from both
  // sides. The sayings have to differ, or repeats would be reported instead.
  EXPECT_EQ(buildPuzzleFile(numberedSayings(kMostPuzzleRecords)).problems, Problems{});
  const PuzzleFileBuild build = buildPuzzleFile(numberedSayings(kMostPuzzleRecords + 1));
  // The problem names the first line beyond the limit, and the records that would have fitted
  // aren't handed out either.
  EXPECT_EQ(build.problems,
            (Problems{{.lineNumber = kMostPuzzleRecords + 1, .fault = SayingFault::kTooMany}}));
  EXPECT_EQ(build.records, "");
}

struct LineEndCase {
  const char* name;
  std::string text;
};

// The same two sayings under each mix of line ends. The last two entries check that a final line
// without an end still counts as a saying.
const LineEndCase kLineEndCases[] = {
    {"LF", "A stitch in time saves nine.\nLook before you leap.\n"},
    {"CR LF", "A stitch in time saves nine.\r\nLook before you leap.\r\n"},
    {"mixed", "A stitch in time saves nine.\r\nLook before you leap.\n"},
    {"LF, no end on the last line", "A stitch in time saves nine.\nLook before you leap."},
    {"CR LF, no end on the last line", "A stitch in time saves nine.\r\nLook before you leap."},
};

TEST(BuildPuzzleFileTest, GivesTheSameRecordsForEveryLineEnd) {
  // Written out separately from the table, so all five texts are held to the same 162 bytes and
  // not merely to each other.
  const std::string expected =
      record("A stitch in time saves nine.") + record("Look before you leap.");
  for (const LineEndCase& c : kLineEndCases) {
    const PuzzleFileBuild build = buildPuzzleFile(c.text);
    EXPECT_EQ(build.problems, Problems{}) << c.name;
    EXPECT_EQ(build.records, expected) << c.name;
    EXPECT_EQ(build.sayingCount, 2) << c.name;
  }
}

TEST(BuildPuzzleFileTest, KeepsCaseAndBytesAbove127AsWritten) {
  // Leading blanks, lower case and high bytes all go into the record untouched. Capitals are made
  // by the door when it draws a saying, so the tool has no need to change them.
  const std::string saying = "  Caf\x82 au lait \xae\xaf, s'il vous pla\x8bt";
  const PuzzleFileBuild build = buildPuzzleFile(saying + "\n");
  EXPECT_EQ(build.records, record(saying));
}

TEST(PuzzleFileRoundTripTest, ListingGivesBackTheSayingsBuilt) {
  const std::vector<std::string> sayings = {
      "A stitch in time saves nine.",
      "  Leading blanks stay.",
      "Caf\x82 \xae\xaf \xdb\xb0",
      std::string(kSayingBytes - 1, 'q') + "!",
      "lower case stays lower case",
  };
  std::string text;
  for (const std::string& saying : sayings) text += saying + "\r\n";
  const PuzzleFileBuild build = buildPuzzleFile(text);
  ASSERT_EQ(build.problems, Problems{});

  // The records go straight from memory to the listing, with no file in between, so a failure here
  // lies in one of these two functions.
  const PuzzleFileListing listing = listPuzzleFile(build.records);
  EXPECT_EQ(listing.sayings, sayings);
  EXPECT_TRUE(listing.problems.empty());
}

TEST(PuzzleFileRoundTripTest, RebuildsTheShippedPuzzleFileFromItsListing) {
  const std::string shipped = sampleFile("QUIRDEL.DAT");
  const PuzzleFileListing listing = listPuzzleFile(shipped);
  ASSERT_TRUE(listing.problems.empty());
  std::string text;
  for (const std::string& saying : listing.sayings) text += saying + "\n";
  const PuzzleFileBuild build = buildPuzzleFile(text);
  EXPECT_EQ(build.problems, Problems{});
  // The bytes can only match if listing drops just what building adds back: the blanks at the end
  // and the CR LF. It also requires the shipped sayings to pass every check that buildPuzzleFile
  // makes.
  EXPECT_EQ(build.records, shipped);
}

// Raw file bytes with the sayings that can still be listed and the problems reported beside them.
// Both are compared, because damage must not hide the readable records.
struct ListCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> sayings;
  std::vector<RecordProblem> problems;
};

// A record with a wrong line end is still listed, while a partial one is only reported. The
// 80-byte lines make 240 bytes: record 1 takes 81 and so swallows the T of "Two", record 2 starts
// at "wo" and ends its saying with the LF, and 240 - 162 = 78 bytes remain. A problem with record
// number 0 concerns the file as a whole.
const ListCase kListCases[] = {
    {"whole records", record("One") + record("Two"), {"One", "Two"}, {}},
    {"last record without its line end",
     record("One") + padded("Two"),
     {"One"},
     {{.recordNumber = 2, .fault = RecordFault::kPartial, .detail = kSayingBytes}}},
    {"last record one byte short",
     record("One") + padded("Two") + "\r",
     {"One"},
     {{.recordNumber = 2, .fault = RecordFault::kPartial, .detail = kRecordBytes - 1}}},
    // Lines ended by LF alone are 80 bytes: the second record starts a byte late.
    {"records of 80 bytes",
     padded("One") + "\n" + padded("Two") + "\n" + padded("Six") + "\n",
     {"One", padded("Two").substr(1) + "\n"},
     {{.recordNumber = 1, .fault = RecordFault::kLineEnd},
      {.recordNumber = 2, .fault = RecordFault::kLineEnd},
      {.recordNumber = 3, .fault = RecordFault::kPartial, .detail = 78}}},
    {"line end LF CR", padded("One") + "\n\r" + record("Two"), {"One", "Two"},
     {{.recordNumber = 1, .fault = RecordFault::kLineEnd}}},
    {"empty file", "", {}, {{.recordNumber = 0, .fault = RecordFault::kNoRecords}}},
    {"shorter than one record",
     "One\r\n",
     {},
     {{.recordNumber = 1, .fault = RecordFault::kPartial, .detail = 5},
      {.recordNumber = 0, .fault = RecordFault::kNoRecords}}},
};

TEST(ListPuzzleFileTest, ListsWholeRecordsAndReportsTheOthers) {
  for (const ListCase& c : kListCases) {
    const PuzzleFileListing listing = listPuzzleFile(c.bytes);
    EXPECT_EQ(listing.sayings, c.sayings) << c.name;
    EXPECT_EQ(listing.problems, c.problems) << c.name;
  }
}

TEST(ListPuzzleFileTest, ReportsTheFirstRecordPastTheDoorsCount) {
  std::string file;
  // The same saying throughout: listing, unlike building, doesn't object to repeats, so the count
  // is the only thing that can be reported.
  for (int n = 1; n <= kMostPuzzleRecords; ++n) file += record("Saying");
  EXPECT_TRUE(listPuzzleFile(file).problems.empty());
  file += record("Saying");
  EXPECT_EQ(listPuzzleFile(file).problems,
            (std::vector<RecordProblem>{
                {.recordNumber = kMostPuzzleRecords + 1, .fault = RecordFault::kTooMany}}));
}

TEST(FreshScoreFileTest, IsTheShippedSampleByteForByte) {
  EXPECT_EQ(freshScoreFile(), sampleFile("QUIRDEL.SCR"));
}

class ToolFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quirdel_tools_XXXXXX";
    // If no directory can be made, the test stops here with directory_ still empty, and TearDown
    // then leaves the current directory alone.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(directory_);
  }

  void TearDown() override {
    if (directory_.empty()) return;
    // The current directory must be restored before the deletion, or the process would be left
    // standing in a directory that no longer exists.
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

 private:
  fs::path directory_;
  fs::path previous_;
};

TEST_F(ToolFilesTest, MakePuzzlesWritesTheRecords) {
  writeFile("sayings.txt", "A stitch in time saves nine.\nLook before you leap.\n");
  const ToolReport report = makePuzzles("sayings.txt", "QUIRDEL.DAT");
  EXPECT_EQ(report.exitCode, kToolDone);
  EXPECT_EQ(report.errors, "");
  EXPECT_EQ(readFile("QUIRDEL.DAT"),
            record("A stitch in time saves nine.") + record("Look before you leap."));
}

TEST_F(ToolFilesTest, MakePuzzlesReplacesAnOlderPuzzleFile) {
  // The old file has two records and the new one has one. If the old bytes were overwritten
  // without shortening the file, the second old saying would survive and fail the comparison.
  writeFile("QUIRDEL.DAT", record("Old saying") + record("Another old one"));
  writeFile("sayings.txt", "New saying\n");
  EXPECT_EQ(makePuzzles("sayings.txt", "QUIRDEL.DAT").exitCode, kToolDone);
  EXPECT_EQ(readFile("QUIRDEL.DAT"), record("New saying"));
}

TEST_F(ToolFilesTest, MakePuzzlesWritesNothingWhenALineIsBad) {
  writeFile("sayings.txt", "Fine\n\nFINE\n");
  const ToolReport report = makePuzzles("sayings.txt", "QUIRDEL.DAT");
  EXPECT_EQ(report.exitCode, kToolFailed);
  EXPECT_EQ(report.output, "");
  EXPECT_NE(report.errors.find("sayings.txt:2: "), std::string::npos) << report.errors;
  EXPECT_NE(report.errors.find("sayings.txt:3: "), std::string::npos) << report.errors;
  EXPECT_FALSE(fs::exists("QUIRDEL.DAT"));

  // The same bad text again, now with a puzzle file in place. The old file survives only if the
  // text is checked in full before the output is touched.
  writeFile("QUIRDEL.DAT", record("Kept"));
  EXPECT_EQ(makePuzzles("sayings.txt", "QUIRDEL.DAT").exitCode, kToolFailed);
  EXPECT_EQ(readFile("QUIRDEL.DAT"), record("Kept"));
}

// The door finds a file whatever the case of its name; so does the check.
TEST_F(ToolFilesTest, MakePuzzlesKeepsTheSayingsWhenInAndOutAreOneFile) {
  const std::string sayings = "A stitch in time saves nine.\n";
  writeFile("SAYINGS.TXT", sayings);
  // The same file under its own name, through a directory and in another case. Comparing the names
  // as plain strings would catch only the first, and the sayings would then be replaced by
  // records.
  for (const char* out : {"SAYINGS.TXT", "./SAYINGS.TXT", "sayings.txt"}) {
    const ToolReport report = makePuzzles("SAYINGS.TXT", out);
    EXPECT_EQ(report.exitCode, kToolFailed) << out;
    EXPECT_EQ(readFile("SAYINGS.TXT"), sayings) << out;
  }
}

TEST_F(ToolFilesTest, MakePuzzlesReportsAMissingInputFile) {
  const ToolReport report = makePuzzles("missing.txt", "QUIRDEL.DAT");
  EXPECT_EQ(report.exitCode, kToolFailed);
  EXPECT_NE(report.errors.find("missing.txt"), std::string::npos) << report.errors;
  EXPECT_FALSE(fs::exists("QUIRDEL.DAT"));
}

// A FIFO would hold the tool in open(2), a link to /dev/zero be read until
// memory ran out, and a text far longer than any puzzle file's sayings is
// not read through: each is refused, and nothing is written.
TEST_F(ToolFilesTest, MakePuzzlesRefusesAFifoADeviceAndAHugeText) {
  // The FIFO has no writer, so an ordinary blocking open for reading would never return. A
  // regression here shows up as a hanging test and not as a failed check.
  ASSERT_EQ(::mkfifo("fifo.txt", 0644), 0);
  fs::create_symlink("/dev/zero", "zero.txt");
  writeFile("huge.txt", "A stitch in time saves nine.\n");
  // Stretches the file to 17 MiB, one more than the limit named in the message. The added part
  // reads as zero bytes, and on most file systems it takes no real disk space.
  fs::resize_file("huge.txt", std::uintmax_t{17} << 20);
  const struct {
    const char* in;
    const char* reason;
  } cases[] = {{"fifo.txt", "(error 70)"}, {"zero.txt", "(error 70)"},
               {"huge.txt", "longer than 16 MiB"}};
  for (const auto& c : cases) {
    const ToolReport report = makePuzzles(c.in, "QUIRDEL.DAT");
    EXPECT_EQ(report.exitCode, kToolFailed) << c.in;
    EXPECT_NE(report.errors.find(c.reason), std::string::npos) << report.errors;
    EXPECT_FALSE(fs::exists("QUIRDEL.DAT")) << c.in;
  }
}

TEST_F(ToolFilesTest, ListPuzzlesNumbersTheSayingsInOneColumn) {
  // Ten sayings are the fewest that need two digits. The numbers 1 to 9 must then get a leading
  // blank so that all sayings start in the same column.
  writeFile("sayings.txt", numberedSayings(10));
  ASSERT_EQ(makePuzzles("sayings.txt", "QUIRDEL.DAT").exitCode, kToolDone);
  const ToolReport report = listPuzzles("QUIRDEL.DAT");
  EXPECT_EQ(report.exitCode, kToolDone);
  EXPECT_EQ(report.errors, "");
  EXPECT_EQ(report.output,
            " 1  Saying 1\n 2  Saying 2\n 3  Saying 3\n 4  Saying 4\n 5  Saying 5\n"
            " 6  Saying 6\n 7  Saying 7\n 8  Saying 8\n 9  Saying 9\n10  Saying 10\n");
}

TEST_F(ToolFilesTest, ListPuzzlesShowsDamageAndFails) {
  // The file has 160 bytes. Record 1 takes 81 of them and ends in LF and the T of the next line,
  // and the 79 left are too few for record 2. The first saying is still printed, but the exit code
  // must report failure.
  writeFile("QUIRDEL.DAT", padded("One") + "\n" + padded("Two") + "\n");
  const ToolReport report = listPuzzles("QUIRDEL.DAT");
  EXPECT_EQ(report.exitCode, kToolFailed);
  EXPECT_EQ(report.output, "1  One\n");
  EXPECT_NE(report.errors.find("QUIRDEL.DAT: record 1 "), std::string::npos) << report.errors;
  EXPECT_NE(report.errors.find("QUIRDEL.DAT: record 2 "), std::string::npos) << report.errors;
}

TEST_F(ToolFilesTest, ListPuzzlesShowsControlBytesInCaretForm) {
  // One LF, 78 bytes of text and CR LF make a full 81-byte record, so its line end is right and
  // only the saying itself looks shifted.
  const std::string outOfStep = "\n" + padded("Out of step").substr(0, kSayingBytes - 1) + "\r\n";
  writeFile("QUIRDEL.DAT", record("Two\rlines\x1b") + outOfStep);
  // Caret form shows a control byte as ^ and the character 64 places higher: CR is 13 and 13 + 64
  // is M, ESC is 27 and gives [, LF is 10 and gives J. Printed raw, these bytes would break up the
  // lines of the listing.
  EXPECT_EQ(listPuzzles("QUIRDEL.DAT").output, "1  Two^Mlines^[\n2  ^JOut of step\n");
}

TEST_F(ToolFilesTest, NewScoreFileWritesTheSample) {
  const ToolReport report = newScoreFile("QUIRDEL.SCR");
  EXPECT_EQ(report.exitCode, kToolDone);
  EXPECT_EQ(report.errors, "");
  EXPECT_EQ(readFile("QUIRDEL.SCR"), sampleFile("QUIRDEL.SCR"));
}

// existing is the name of the file on disk, asked the name handed to the tool. Both must lead to
// the same file.
struct ExistingCase {
  const char* name;
  const char* existing;
  const char* asked;
};

const ExistingCase kExistingCases[] = {
    {"same name", "QUIRDEL.SCR", "QUIRDEL.SCR"},
    {"name in other case", "QUIRDEL.SCR", "quirdel.scr"},
    {"through a directory", "QUIRDEL.SCR", "./QUIRDEL.SCR"},
};

TEST_F(ToolFilesTest, NewScoreFileNeverReplacesAFile) {
  const std::string scores = "my scores, kept\r\n";
  for (const ExistingCase& c : kExistingCases) {
    writeFile(c.existing, scores);
    const ToolReport report = newScoreFile(c.asked);
    EXPECT_EQ(report.exitCode, kToolFailed) << c.name;
    EXPECT_EQ(report.output, "") << c.name;
    // The message has to use the name as the caller typed it, not the spelling found on disk.
    EXPECT_NE(report.errors.find(c.asked), std::string::npos) << c.name << ": " << report.errors;
    EXPECT_EQ(readFile(c.existing), scores) << c.name;
    // Clears the way for the next case, so each one starts with just the file it names.
    fs::remove(c.existing);
  }
}

TEST_F(ToolFilesTest, NewScoreFileLeavesALinkToNowhereAlone) {
  // fs::exists follows links and would say that nothing is there, yet an ordinary creating open
  // would go through the link and make gone.scr. The tool has to treat the link itself as
  // something already in place.
  fs::create_symlink("gone.scr", "QUIRDEL.SCR");
  EXPECT_EQ(newScoreFile("QUIRDEL.SCR").exitCode, kToolFailed);
  EXPECT_FALSE(fs::exists("gone.scr"));
}

TEST_F(ToolFilesTest, NewScoreFileReportsADirectoryThatIsMissing) {
  const ToolReport report = newScoreFile("no/such/QUIRDEL.SCR");
  EXPECT_EQ(report.exitCode, kToolFailed);
  EXPECT_NE(report.errors.find("no/such/QUIRDEL.SCR"), std::string::npos) << report.errors;
}

// A door directory made from the sample: the sample's files as they are,
// both configuration files naming a node's drop file, and the launch script
// with the door's full path.
std::string sampleDirectory() { return (fs::path(QUIRDEL_TEST_DATA) / ".." / ".." / "sample").string(); }

TEST_F(ToolFilesTest, NewDoorMakesADoorDirectoryFromTheSample) {
  // The tool gets a relative path but must write the absolute one, so the expected text is built
  // from the current directory. The name has a blank and an apostrophe to test the quoting, and
  // "bbs" doesn't exist yet, so the tool has to create both levels.
  const std::string door = (fs::current_path() / "bbs" / "door's place").string();
  const ToolReport report = newDoor("bbs/door's place", sampleDirectory());
  EXPECT_EQ(report.exitCode, kToolDone) << report.errors;
  EXPECT_EQ(report.errors, "");
  for (const char* name : kDoorFilesFromSample) {
    EXPECT_EQ(readFile(fs::path(door) / name), sampleFile(name)) << name;
  }
  const std::string rest = "The Quirdel Sample BBS\r\nSam Sysop\r\n\r\n\r\n";
  // %NODE% must reach the file as it is, not replaced by a number. The two configuration files
  // differ only in the drop file named on their first line.
  EXPECT_EQ(readFile(fs::path(door) / "QUIRDEL.CFG"), door + "/node%NODE%/DOOR.SYS\r\n" + rest);
  EXPECT_EQ(readFile(fs::path(door) / "DOOR32.CFG"), door + "/node%NODE%/DOOR32.SYS\r\n" + rest);
  const std::string script = readFile(fs::path(door) / "quirdel.sh");
  // A shell can't escape an apostrophe inside single quotes, so the text has to close the quotes,
  // add \' and open them again: door's becomes door'\''s. The doubled backslash is only C++
  // spelling.
  const std::string quoted = "'" + fs::current_path().string() + "/bbs/door'\\''s place'";
  EXPECT_NE(script.find("\ncd " + quoted + " || exit 0\nLIB=" + quoted + "\n"), std::string::npos)
      << script;
  EXPECT_NE(script.find("\nexec " + sys::programPath() + " \"$config\" \"$@\"\n"), std::string::npos)
      << script;
  // Checks the owner's execute bit alone, without which the script couldn't be started directly.
  EXPECT_NE(fs::status(fs::path(door) / "quirdel.sh").permissions() & fs::perms::owner_exec,
            fs::perms::none);
  // What to do next: the check and the BBS's launch line.
  EXPECT_NE(report.output.find(" --check QUIRDEL.CFG\n"), std::string::npos) << report.output;
  // Drops the closing quote from the directory, because in the launch line the path goes on with
  // /quirdel.sh before the quotes end.
  EXPECT_NE(report.output.find(quoted.substr(0, quoted.size() - 1) + "/quirdel.sh' N "),
            std::string::npos)
      << report.output;
}

TEST_F(ToolFilesTest, NewDoorWritesNothingOverAnything) {
  fs::create_directory("full");
  writeFile("full/QUIRDEL.CFG", "mine\r\n");
  writeFile("plain", "a file");
  // One place is a directory that already has a file in it, the other is a plain file. Both must
  // be refused before anything is written.
  for (const char* place : {"full", "plain"}) {
    const ToolReport report = newDoor(place, sampleDirectory());
    EXPECT_EQ(report.exitCode, kToolFailed) << place;
    EXPECT_EQ(report.output, "") << place;
    EXPECT_NE(report.errors.find("nothing was written"), std::string::npos) << report.errors;
  }
  EXPECT_EQ(readFile("full/QUIRDEL.CFG"), "mine\r\n");
  // Counts the directory's entries. The comparison above shows that the old file is intact, and
  // this shows that no new file was put beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator("full"), fs::directory_iterator()), 1);
  EXPECT_EQ(readFile("plain"), "a file");
}

TEST_F(ToolFilesTest, NewDoorWithoutASampleOrWithABadNameMakesNothing) {
  const ToolReport missing = newDoor("door", "no-sample");
  EXPECT_EQ(missing.exitCode, kToolFailed);
  // The message names both the first file that couldn't be found and the sample directory as it
  // was given.
  EXPECT_NE(missing.errors.find("BRONDEX.TXT of the sample installation no-sample"),
            std::string::npos)
      << missing.errors;
  // A line feed in the name would split the path over two lines in the configuration files, where
  // each line is a value of its own.
  const ToolReport control = newDoor("door\nQUIRDEL.CFG", sampleDirectory());
  EXPECT_EQ(control.exitCode, kToolFailed);
  EXPECT_NE(control.errors.find("control character"), std::string::npos) << control.errors;
  // Checked once after both attempts: neither may leave even an empty door directory behind.
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

// The installed program finds the sample under the same prefix.
TEST(NewDoorTest, FindsTheSampleBesideTheInstalledProgram) {
  // The program's name and its games directory are taken off, and share/quirdel/sample is added to
  // what is left. In the second path only the last "quirdel" is the program; the earlier one
  // belongs to the prefix and has to stay.
  EXPECT_EQ(installedSampleOf("/usr/games/quirdel"), "/usr/share/quirdel/sample");
  EXPECT_EQ(installedSampleOf("/opt/quirdel/games/quirdel"), "/opt/quirdel/share/quirdel/sample");
}

}  // namespace
}  // namespace quirdel
