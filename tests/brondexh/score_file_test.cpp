// The score file: the caller's standing read at start-up, the merge of a
// finished game into the ranked list, and the file written back.
#include "brondexh/score_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "brondex/session.h"
#include "brondexh/score_keeper.h"
#include "brondexh/score_state.h"
#include "score_fixture.h"
#include "support/failure_of.h"
#include "system/failure.h"
#include "text/extract.h"

namespace brondexh {
namespace {

using brondex::session;
using scripted::failureOf;
using scripted::Raised;
using scripted::Side;

class ScoreFileTest : public ScoreKeeperTest {};

// Twelve entries from 1200 down to 100 points.
std::vector<std::string> fullList() {
  std::vector<std::string> entries;
  for (int n = 1; n <= 12; ++n) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    entries.push_back(std::to_string(1300 - 100 * n) + ",PLAYER " + number + ",,,,,0,,5,01-02-2026");
  }
  return entries;
}

// The entries padded with empty slots to the twelve lines of the file.
std::vector<std::string> twelve(std::vector<std::string> entries) {
  entries.resize(12, kEmptyEntry);
  return entries;
}

std::string john(const std::string& score, int games) {
  return score + ",JOHN SMITH,,,,,0,," + std::to_string(games) + "," + kToday;
}

struct MergeCase {
  const char* name;
  std::string header;
  std::vector<std::string> atStartUp;
  // The file as a sysop left it between the start-up and the end of the
  // puzzle, when it differs from the start.
  std::optional<std::vector<std::string>> atRecord;
  std::vector<double> puzzles;  // the points of each finished puzzle
  std::string caller = "JOHN SMITH";
  std::string expectedCount;
  std::vector<std::string> expected;
};

const std::vector<MergeCase>& mergeCases() {
  static const std::vector<MergeCase> cases = {
      {"new caller on an empty list", onePerPlayerHeader(0), {}, {}, {230}, "JOHN SMITH", " 1",
       twelve({john("230", 1)})},
      {"new caller beating the lowest of a full list", onePerPlayerHeader(12), fullList(), {},
       {150}, "JOHN SMITH", " 12",
       [] {
         std::vector<std::string> list = fullList();
         list.insert(list.begin() + 11, john("150", 1));
         list.pop_back();
         return list;
       }()},
      {"new caller equal to the lowest of a full list stays out", onePerPlayerHeader(12),
       fullList(), {}, {100}, "JOHN SMITH", " 12", fullList()},
      {"a caller out of a full list gets in once the total beats the lowest",
       onePerPlayerHeader(12), fullList(), {}, {60, 60}, "JOHN SMITH", " 12",
       [] {
         std::vector<std::string> list = fullList();
         list.insert(list.begin() + 11, john("120", 2));
         list.pop_back();
         return list;
       }()},
      {"header counting more than twelve reads as twelve", onePerPlayerHeader(40), fullList(), {},
       {150}, "JOHN SMITH", " 12",
       [] {
         std::vector<std::string> list = fullList();
         list.insert(list.begin() + 11, john("150", 1));
         list.pop_back();
         return list;
       }()},
      {"header counting below zero reads as zero", onePerPlayerHeader(-3),
       {"500,ANNA,,,,,0,,2,01-02-2026"}, {}, {100}, "JOHN SMITH", " 1",
       twelve({john("100", 1)})},
      {"one entry per player: the returning caller's entry moves up, its fields carried",
       onePerPlayerHeader(3),
       {"900,ANNA,,,,,0,,9,01-02-2026", "500,BERT,,,,,0,,3,01-03-2026",
        "300,JOHN SMITH,x1,x2,x3,,7,kt,4,01-01-2026"},
       {}, {400}, "JOHN SMITH", " 3",
       twelve({"900,ANNA,,,,,0,,9,01-02-2026", "700,JOHN SMITH,x1,x2,x3,,7,kt,5,01-15-2026",
               "500,BERT,,,,,0,,3,01-03-2026"})},
      {"another node moved the caller's entry since the start-up", onePerPlayerHeader(4),
       {"900,ANNA,,,,,0,,9,01-02-2026", "500,BERT,,,,,0,,3,01-03-2026",
        "300,JOHN SMITH,,,,,0,,4,01-01-2026"},
       std::vector<std::string>{"900,ANNA,,,,,0,,9,01-02-2026", "800,CARL,,,,,0,,1,01-15-2026",
                                "500,BERT,,,,,0,,3,01-03-2026",
                                "300,JOHN SMITH,,,,,0,,4,01-01-2026"},
       {100}, "JOHN SMITH", " 4",
       twelve({"900,ANNA,,,,,0,,9,01-02-2026", "800,CARL,,,,,0,,1,01-15-2026",
               "500,BERT,,,,,0,,3,01-03-2026", john("400", 5)})},
      {"an entry pushed off the list meanwhile comes back with the door's total",
       onePerPlayerHeader(12),
       [] {
         std::vector<std::string> list = fullList();
         list.back() = "150,JOHN SMITH,x,,,,3,,4,01-01-2026";
         return list;
       }(),
       fullList(), {100}, "JOHN SMITH", " 12",
       [] {
         std::vector<std::string> list = fullList();
         list.insert(list.begin() + 10, std::string("250,JOHN SMITH,x,,,,3,,5,") + kToday);
         list.pop_back();
         return list;
       }()},
      {"one entry per player over two puzzles", onePerPlayerHeader(1),
       {"500,ANNA,,,,,0,,9,01-02-2026"}, {}, {100, 100}, "JOHN SMITH", " 2",
       twelve({"500,ANNA,,,,,0,,9,01-02-2026", john("200", 2)})},
      {"one entry per game: every puzzle adds one", " 0, 1, 0, 0, 1, 0, 7,Quirdel scores",
       {"500,ANNA,,,,,0,,9,01-02-2026"}, {}, {100, 100}, "JOHN SMITH", " 3",
       twelve({"500,ANNA,,,,,0,,9,01-02-2026", john("200", 2), john("100", 1)})},
      {"a stored score raised meanwhile gets the call's points on top, its fields as they stand",
       onePerPlayerHeader(2),
       {"900,ANNA,,,,,0,,9,01-02-2026", "300,JOHN SMITH,a,b,c,,7,kt,4,01-01-2026"},
       std::vector<std::string>{"900,ANNA,,,,,0,,9,01-02-2026",
                                "800,JOHN SMITH,EDITED,,,,9,,4,01-01-2026"},
       {100}, "JOHN SMITH", " 2",
       twelve({"900,ANNA,,,,,0,,9,01-02-2026", "900,JOHN SMITH,EDITED,,,,9,,5,01-15-2026"})},
      {"a stored score raised to the door's total meanwhile gets the points on top",
       onePerPlayerHeader(2),
       {"900,ANNA,,,,,0,,9,01-02-2026", "300,JOHN SMITH,a,b,c,,7,kt,4,01-01-2026"},
       std::vector<std::string>{"900,ANNA,,,,,0,,9,01-02-2026",
                                "400,JOHN SMITH,EDITED,,,,9,,4,01-01-2026"},
       {100}, "JOHN SMITH", " 2",
       twelve({"900,ANNA,,,,,0,,9,01-02-2026", "500,JOHN SMITH,EDITED,,,,9,,5,01-15-2026"})},
      {"a stored score lowered meanwhile stays lowered, the points on top", onePerPlayerHeader(2),
       {"900,ANNA,,,,,0,,9,01-02-2026", "300,JOHN SMITH,a,b,c,,7,kt,4,01-01-2026"},
       std::vector<std::string>{"900,ANNA,,,,,0,,9,01-02-2026",
                                "50,JOHN SMITH,a,b,c,,7,kt,1,01-01-2026"},
       {100, 20}, "JOHN SMITH", " 2",
       twelve({"900,ANNA,,,,,0,,9,01-02-2026", "170,JOHN SMITH,a,b,c,,7,kt,3,01-15-2026"})},
      {"a hand-made line with eight commas keeps its fields", onePerPlayerHeader(2),
       {"900,ANNA,,,,,0,,9,01-02-2026", "300,JOHN SMITH,a,b,c,,7,kt,4,01-01-2026"},
       std::vector<std::string>{"900,ANNA,,,,,0,,9,01-02-2026", "800,JOHN SMITH,,,,,9,z,"},
       {100}, "JOHN SMITH", " 2",
       twelve({"900,ANNA,,,,,0,,9,01-02-2026", "900,JOHN SMITH,,,,,9,z,1,01-15-2026"})},
      {"a hand-made line with seven commas is written whole", onePerPlayerHeader(2),
       {"900,ANNA,,,,,0,,9,01-02-2026", "300,JOHN SMITH,a,b,c,,7,kt,4,01-01-2026"},
       std::vector<std::string>{"900,ANNA,,,,,0,,9,01-02-2026", "800,JOHN SMITH,,,,,9,z"},
       {100}, "JOHN SMITH", " 2",
       twelve({"900,ANNA,,,,,0,,9,01-02-2026", "900,JOHN SMITH,,,,,9,z,1,01-15-2026"})},
      {"a hand-made line of two fields is written whole", onePerPlayerHeader(2),
       {"900,ANNA,,,,,0,,9,01-02-2026", "300,JOHN SMITH,a,b,c,,7,kt,4,01-01-2026"},
       std::vector<std::string>{"900,ANNA,,,,,0,,9,01-02-2026", "800,JOHN SMITH"}, {100},
       "JOHN SMITH", " 2",
       twelve({"900,ANNA,,,,,0,,9,01-02-2026", "900,JOHN SMITH,,,,,0,,1,01-15-2026"})},
      {"equal scores keep their order", onePerPlayerHeader(4),
       {"500,ANNA,,,,,0,,9,01-02-2026", "300,BERT,,,,,0,,3,01-03-2026",
        "300,CARL,,,,,0,,3,01-04-2026", "100,JOHN SMITH,,,,,0,,1,01-01-2026"},
       {}, {200}, "JOHN SMITH", " 4",
       twelve({"500,ANNA,,,,,0,,9,01-02-2026", "300,BERT,,,,,0,,3,01-03-2026",
               "300,CARL,,,,,0,,3,01-04-2026", john("300", 2)})},
      {"a new entry ranks below older ones of the same score", onePerPlayerHeader(3),
       {"500,ANNA,,,,,0,,9,01-02-2026", "300,BERT,,,,,0,,3,01-03-2026",
        "100,CARL,,,,,0,,3,01-04-2026"},
       {}, {300}, "JOHN SMITH", " 4",
       twelve({"500,ANNA,,,,,0,,9,01-02-2026", "300,BERT,,,,,0,,3,01-03-2026", john("300", 1),
               "100,CARL,,,,,0,,3,01-04-2026"})},
      {"a name that occurs twice is the first one", onePerPlayerHeader(3),
       {"900,JOHN SMITH,first,,,,1,,3,01-01-2026", "500,ANNA,,,,,0,,9,01-02-2026",
        "400,JOHN SMITH,second,,,,2,,8,01-03-2026"},
       {}, {100}, "JOHN SMITH", " 3",
       twelve({"1000,JOHN SMITH,first,,,,1,,4,01-15-2026", "500,ANNA,,,,,0,,9,01-02-2026",
               "400,JOHN SMITH,second,,,,2,,8,01-03-2026"})},
      {"a comma in the caller's name is a blank in the file", onePerPlayerHeader(2),
       {"900,ANNA,,,,,0,,9,01-02-2026", "300,SMITH  JOHN,,,,,0,,2,01-01-2026"}, {}, {50},
       "SMITH, JOHN", " 2",
       twelve({"900,ANNA,,,,,0,,9,01-02-2026", "350,SMITH  JOHN,,,,,0,,3,01-15-2026"})},
      {"a new caller with a comma in the name", onePerPlayerHeader(0), {}, {}, {20}, "DOE,JANE",
       " 1", twelve({"20,DOE JANE,,,,,0,,1,01-15-2026"})},
      {"line ends in the caller's name are blanks, the file keeps its lines",
       onePerPlayerHeader(0), {}, {}, {20}, "DOE\rJANE\n", " 1",
       twelve({"20,DOE JANE ,,,,,0,,1,01-15-2026"})},
      {"a fractional total", onePerPlayerHeader(0), {}, {}, {2.5}, "JOHN SMITH", " 1",
       twelve({john("2.5", 1)})},
  };
  return cases;
}

TEST_F(ScoreFileTest, MergesAFinishedPuzzleIntoTheList) {
  for (const MergeCase& c : mergeCases()) {
    SCOPED_TRACE(c.name);
    scripted::SessionSetup setup;
    setup.callerName = c.caller;
    startScoreSession(setup);

    ScoreFileLines lines;
    lines.header = c.header;
    lines.entries = c.atStartUp;
    writeScoreFile(lines);
    loadCallerStanding();
    if (c.atRecord) {
      lines.entries = *c.atRecord;
      writeScoreFile(lines);
    }
    for (double points : c.puzzles) finishPuzzle(points);

    EXPECT_EQ(entriesNow(), c.expected);
    const std::string header = scoreFileNow().substr(0, scoreFileNow().find("\r\n"));
    EXPECT_EQ(text::fieldText(header, ",", 5), c.expectedCount) << header;
  }
}

// A returning caller continues from the stored total; the games count and
// the carried fields come along.
TEST_F(ScoreFileTest, TheStartUpLoadsTheCallersStanding) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    double gameScore;
  };
  const Case cases[] = {
      {"new caller", {"500,ANNA,,,,,0,,9,01-02-2026"}, 0},
      {"returning caller", {"500,ANNA,,,,,0,,9,01-02-2026", "320,JOHN SMITH,,,,,0,,4,01-01-2026"}, 320},
      {"a score with a dollar sign", {"$75.5,JOHN SMITH,,,,,0,,4,01-01-2026"}, 75.5},
      {"a score that is no number", {"many,JOHN SMITH,,,,,0,,4,01-01-2026"}, 0},
      {"found beyond the counted entries", {"", "", "", "", "", "", "", "", "", "", "",
                                            "64,JOHN SMITH,,,,,0,,4,01-01-2026"}, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScoreFileLines lines;
    lines.entries = c.entries;
    writeScoreFile(lines);
    session.gameScore = 12345;
    loadCallerStanding();
    EXPECT_EQ(session.gameScore, c.gameScore);
  }
}

// The header is written back with a blank in front of each number that is
// not negative, the score order in field 2, zeros in fields 3 and 4, and its
// text without the blanks it was read with; every other line as it was. Lines
// that ended in LF alone come back ended in CR LF.
TEST_F(ScoreFileTest, WritesTheWholeFileBackByteForByte) {
  for (const std::string_view lineEnd : {"\r\n", "\n"}) {
    SCOPED_TRACE(lineEnd.size());
    ScoreFileLines lines;
    lines.header = "1,9,5,5,1,77,-4,  Quirdel scores";
    lines.previousLeader = "";
    lines.title = "  Quirdel Top Twelve  ";
    lines.text = "";
    lines.heading = "#,Name,Score";
    lines.entries = {"500,ANNA,,,,,0,,9,01-02-2026"};
    lines.footer = "  ";
    writeScoreFile(lines, lineEnd);
    loadCallerStanding();
    session.gameScore = 230;
    machine.type(Side::kCaller, "N\r");
    recordGame();

    const std::string expected = std::string(" 1, 1, 0, 0, 2, 77,-4,Quirdel scores\r\n") +
                                 "\r\n"            // no plain bulletin
                                 "\r\n"            // no ANSI bulletin
                                 "\r\n"            // no previous leader
                                 "  Quirdel Top Twelve  \r\n"
                                 "\r\n"
                                 "#,Name,Score\r\n"
                                 "500,ANNA,,,,,0,,9,01-02-2026\r\n"
                                 "230,JOHN SMITH,,,,,0,,1,01-15-2026\r\n" +
                                 [] {
                                   std::string rest;
                                   for (int n = 3; n <= 12; ++n) rest += std::string(kEmptyEntry) + "\r\n";
                                   return rest;
                                 }() +
                                 "  \r\n";
    EXPECT_EQ(scoreFileNow(), expected);
  }
}

TEST_F(ScoreFileTest, NegativeHeaderNumbersAreWrittenWithoutABlank) {
  ScoreFileLines lines;
  lines.header = " 0, 1, 0, 0, 0, -70000, 12,x";
  writeScoreFile(lines);
  loadCallerStanding();
  finishPuzzle(5);
  EXPECT_EQ(scoreFileNow().substr(0, 28), " 0, 1, 0, 0, 1,-70000, 12,x\r");
}

TEST_F(ScoreFileTest, AFileShorterThanTwentyLinesGoesToTheTrap) {
  std::string bytes = scoreFileBytes({});
  bytes.erase(bytes.rfind("Solve"));  // the footer is missing
  std::ofstream(scorePath, std::ios::binary) << bytes;
  EXPECT_EQ(failureOf([] { loadCallerStanding(); }), (Raised{sys::kErrorInputPastEnd, 60500}));
}

// The header as read: the count held to the twelve slots there are, the text
// without its leading blanks.
struct HeaderCase {
  const char* header;
  std::int16_t onePerPlayer;
  std::int16_t scoreCount;
  std::int32_t headerNumber;
  std::int32_t listNumber;
  const char* headerText;
};

// Columns: line 1 as written, then onePerPlayer, scoreCount, headerNumber,
// listNumber and headerText as read.
const HeaderCase kHeaders[] = {
    {" 1, 1, 0, 0, 3, 0, 7,Quirdel scores", 1, 3, 0, 7, "Quirdel scores"},
    {"0,2,9,9,99,-70000,12,   x", 0, 12, -70000, 12, "x"},
    {"1,1,0,0,-4,5,6,", 1, 0, 5, 6, ""},
    {"1,1,0,0,2.5,5", 1, 2, 5, 0, ""},
    {"", 0, 0, 0, 0, ""},
};

TEST(ParseScoreFileTest, EveryLineInItsPlace) {
  for (const HeaderCase& c : kHeaders) {
    SCOPED_TRACE(c.header);
    ScoreFileLines lines;
    lines.header = c.header;
    lines.plainBulletin = "B.BUL";
    lines.ansiBulletin = "B.ANS";
    lines.entries = {"9,A", "8,B"};
    lines.footer = "end";
    // Every line end the door reads: CR, CR LF, LF, and none on the last.
    std::string bytes = scoreFileBytes(lines, "\n");
    bytes.replace(bytes.find("\n"), 1, "\r");
    bytes.replace(bytes.find("\n"), 1, "\r\n");
    bytes.pop_back();
    const ScoreList list = parseScoreFile(bytes);
    EXPECT_EQ(list.onePerPlayer, c.onePerPlayer);
    EXPECT_EQ(list.scoreCount, c.scoreCount);
    EXPECT_EQ(list.headerNumber, c.headerNumber);
    EXPECT_EQ(list.listNumber, c.listNumber);
    EXPECT_EQ(list.headerText, c.headerText);
    EXPECT_EQ(list.plainBulletinPath, "B.BUL");
    EXPECT_EQ(list.ansiBulletinPath, "B.ANS");
    EXPECT_EQ(list.previousLeaderLine, lines.previousLeader);
    EXPECT_EQ(list.listTitle, lines.title);
    EXPECT_EQ(list.listText, lines.text);
    EXPECT_EQ(list.listHeading, lines.heading);
    EXPECT_EQ(list.scoreLines[1], "9,A");
    EXPECT_EQ(list.scoreLines[2], "8,B");
    EXPECT_EQ(list.scoreLines[12], kEmptyEntry);
    EXPECT_EQ(list.scoreLines[13], "");
    EXPECT_EQ(list.listFooter, "end");
    EXPECT_EQ(list.playerEntryIndex, 0);
  }
}

struct BadScoreFile {
  std::string bytes;
  std::int16_t errorNumber;
};

const BadScoreFile kBadScoreFiles[] = {
    {"", sys::kErrorInputPastEnd},
    {std::string(19, '\n'), sys::kErrorInputPastEnd},
    {"70000" + std::string(20, '\n'), sys::kErrorOverflow},
    {"1,1,0,0,1,3000000000" + std::string(20, '\n'), sys::kErrorOverflow},
};

TEST(ParseScoreFileTest, ShortFilesAndOverflowingHeadersFailAtTheLoad) {
  for (const BadScoreFile& c : kBadScoreFiles) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    sys::markLocation(0);
    EXPECT_EQ(failureOf([&] { parseScoreFile(c.bytes); }), (Raised{c.errorNumber, 60500}));
  }
}

// The file taken into memory: slot 13 is the default record, ready for an
// entry appended before the list is cut; no slot is the caller's yet.
TEST_F(ScoreFileTest, TakingTheFileFillsSlot13) {
  session.defaultScoreRecord = "0,DEFAULT";
  ScoreFileLines lines;
  lines.entries = {"9,A"};
  const ScoreList list = takeScoreFile(scoreFileBytes(lines));
  EXPECT_EQ(list.scoreLines[1], "9,A");
  EXPECT_EQ(list.scoreLines[13], "0,DEFAULT");
  EXPECT_EQ(list.playerEntryIndex, 0);
}

TEST_F(ScoreFileTest, AMissingScoreFileEndsTheDoorNamingIt) {
  EXPECT_EQ(expectDoorEnds([] { loadCallerStanding(); }), 0);
  const std::string shown = "File not found: " + scorePath.string();
  EXPECT_NE(machine.localTranscript().find(shown), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(scorePath)) << "the door never makes a score file";
}

// A sysop makes the score file read-only (0444) to freeze the list: the
// finished puzzle's write fails with 70 and the file stays as it was, root
// or not. A read-only bulletin is not replaced either; the score file is
// written before the bulletins, so the score is kept.
TEST_F(ScoreFileTest, AReadOnlyScoreFileOrBulletinIsNotReplaced) {
  namespace fs = std::filesystem;
  constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read |
                                  fs::perms::others_read;
  ScoreFileLines lines;
  lines.plainBulletin = plainPath.string();
  writeScoreFile(lines);
  loadCallerStanding();
  const std::string before = scoreFileNow();
  fs::permissions(scorePath, kReadOnly);
  EXPECT_EQ(failureOf([this] { finishPuzzle(230); }), (Raised{70, 60520}));
  EXPECT_EQ(scoreFileNow(), before);
  EXPECT_EQ(fs::status(scorePath).permissions(), kReadOnly);

  fs::permissions(scorePath, kReadOnly | fs::perms::owner_write);
  std::ofstream(plainPath, std::ios::binary) << "frozen bulletin\r\n";
  fs::permissions(plainPath, kReadOnly);
  loadCallerStanding();
  EXPECT_EQ(failureOf([this] { finishPuzzle(230); }), (Raised{70, 60550}));
  EXPECT_EQ(entriesNow().front(), john("230", 1));
  EXPECT_EQ(readFile(plainPath), "frozen bulletin\r\n");
  EXPECT_EQ(filesInDirectory(),
            (std::vector<std::string>{"BRONDEX.TXT", "QUIRDEL.BUL", "QUIRDEL.SCR",
                                      "QUIRDEL.SCR.LCK"}));
}

// A link at the lock file is refused: a dangling one made the door create
// its target. Nothing is written.
TEST_F(ScoreFileTest, ALinkAtTheLockFileGoesToTheTrap) {
  namespace fs = std::filesystem;
  writeScoreFile({});
  loadCallerStanding();
  const std::string before = scoreFileNow();
  fs::create_symlink(directory / "ELSEWHERE", directory / "QUIRDEL.SCR.LCK");
  EXPECT_EQ(failureOf([this] { finishPuzzle(230); }), (Raised{70, 60530}));
  EXPECT_FALSE(fs::exists(directory / "ELSEWHERE"));
  EXPECT_EQ(scoreFileNow(), before);
}

}  // namespace
}  // namespace brondexh
