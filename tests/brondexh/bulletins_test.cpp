// The plain and the ANSI leader bulletins, byte for byte, as a finished
// puzzle leaves them.
#include "brondexh/bulletins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "brondex/session.h"
#include "brondexh/score_keeper.h"
#include "score_fixture.h"
#include "support/failure_of.h"
#include "system/failure.h"

namespace brondexh {
namespace {

using brondex::session;

std::string blanks(std::size_t count) { return std::string(count, ' '); }

class BulletinsTest : public ScoreKeeperTest {
 protected:
  ScoreFileLines bulletinFile() const {
    ScoreFileLines lines;
    lines.plainBulletin = plainPath.string();
    lines.ansiBulletin = ansiPath.string();
    lines.entries = {"900,ANNA BERG,,,,,0,,31,01-02-2026", "450,BERT,,,,,0,,3,01-03-2026",
                     "100,CARL,,,,,0,,3,01-04-2026"};
    return lines;
  }

  // JOHN SMITH, new to the list, finishes a puzzle with 230 points: slot 3,
  // ten characters of name and three of score.
  void finishPuzzleWith230() {
    loadCallerStanding();
    finishPuzzle(230);
  }
};

struct Row {
  const char* rank;
  const char* name;
  std::size_t padding;
  const char* score;
};
constexpr Row kRows[] = {
    {" 1. ", "ANNA BERG", 28, "900"},   {" 2. ", "BERT", 33, "450"},
    {" 3. ", "JOHN SMITH", 27, "230"},  {" 4. ", "CARL", 33, "100"},
    {" 5. ", "Nobody yet", 29, "0"},    {" 6. ", "Nobody yet", 29, "0"},
    {" 7. ", "Nobody yet", 29, "0"},    {" 8. ", "Nobody yet", 29, "0"},
    {" 9. ", "Nobody yet", 29, "0"},    {"10. ", "Nobody yet", 29, "0"},
    {"11. ", "Nobody yet", 29, "0"},    {"12. ", "Nobody yet", 29, "0"},
};

// The date line (32 characters) centred with 24 blanks, the number line (13)
// with 34 and the previous leader (43) with 19.
const std::string kDateLine = blanks(24) + "Standings of 01-15-2026 at 10:00";
const std::string kNumberLine = blanks(34) + "List number 7";
const std::string kLeaderLine = blanks(19) + "Previous leader: ANNA BERG with 4100 points";

TEST_F(BulletinsTest, ThePlainBulletinByteForByte) {
  writeScoreFile(bulletinFile());
  finishPuzzleWith230();

  std::string expected = "\r\n"
                         "Quirdel Top Twelve\r\n" +
                         kDateLine + "\r\n" +
                         "\r\n" +
                         kNumberLine + "\r\n" +
                         kLeaderLine + "\r\n" +
                         "\r\n"
                         "The best cryptogram solvers\r\n"
                         "   #  Name                Score\r\n";
  for (const Row& row : kRows) {
    expected += blanks(18) + row.rank + row.name + blanks(row.padding) + row.score + "\r\n";
  }
  expected += "\r\nSolve a saying today!\r\n";
  EXPECT_EQ(readFile(plainPath), expected);

  // The worked row: the score ends in column 62.
  const std::string third = blanks(19) + "3. JOHN SMITH" + blanks(27) + "230\r\n";
  ASSERT_NE(expected.find(third), std::string::npos);
  EXPECT_EQ(third.size() - 2, 62u);
}

// Each piece carries its colour line of the message file exactly as it
// stands there: the short form unexpanded, the empty line 7 as nothing.
TEST_F(BulletinsTest, TheAnsiBulletinByteForByte) {
  writeScoreFile(bulletinFile());
  finishPuzzleWith230();

  std::string expected = "\x1b[0m\x1b[2J\r\n"
                         "\r\n"
                         "@X1EQuirdel Top Twelve\r\n"
                         "@0E@" + kDateLine + "\r\n" +
                         "\r\n" +
                         "\x1b[0;1;36;40m" + kNumberLine + "\r\n" +
                         "\x1b[0;1;36;40m" + kLeaderLine + "\r\n" +
                         "\r\n"
                         "The best cryptogram solvers\r\n"
                         "@X03   #  Name                Score\r\n";
  for (const Row& row : kRows) {
    expected += "@X8F" + blanks(18) + row.rank + "Names" + row.name + "@X0E" +
                blanks(row.padding) + row.score + "\r\n";
  }
  expected += "\r\n@X0DSolve a saying today!\r\n";
  EXPECT_EQ(readFile(ansiPath), expected);
}

TEST_F(BulletinsTest, AnEmptyNameSkipsThatBulletin) {
  struct Case {
    bool plain;
    bool ansi;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(std::to_string(c.plain) + std::to_string(c.ansi));
    std::filesystem::remove(plainPath);
    std::filesystem::remove(ansiPath);
    ScoreFileLines lines = bulletinFile();
    if (!c.plain) lines.plainBulletin.clear();
    if (!c.ansi) lines.ansiBulletin.clear();
    writeScoreFile(lines);
    finishPuzzleWith230();
    EXPECT_EQ(std::filesystem::exists(plainPath), c.plain);
    EXPECT_EQ(std::filesystem::exists(ansiPath), c.ansi);
  }
}

// The score file is written first; a bulletin that cannot be made goes to
// the trap and leaves nothing behind.
TEST_F(BulletinsTest, ABulletinThatCannotBeWrittenGoesToTheTrap) {
  ScoreFileLines lines = bulletinFile();
  lines.plainBulletin = (directory / "NO-SUCH-DIR" / "QUIRDEL.BUL").string();
  writeScoreFile(lines);
  loadCallerStanding();
  session.gameScore = 230;
  EXPECT_EQ(scripted::failureOf([this] { storeResult(scoreKeeper.standing); }),
            (scripted::Raised{sys::kErrorFileNotFound, 60550}));
  EXPECT_EQ(entriesNow().at(2), "230,JOHN SMITH,,,,,0,,0,01-15-2026");
  EXPECT_FALSE(std::filesystem::exists(ansiPath));
  EXPECT_EQ(filesInDirectory(),
            (std::vector<std::string>{"BRONDEX.TXT", "QUIRDEL.SCR", "QUIRDEL.SCR.LCK"}));
}

}  // namespace
}  // namespace brondexh
