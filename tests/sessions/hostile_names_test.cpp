// A caller's name is data on every screen and in every file: a whole call by
// a caller whose drop-file name holds an ESC sequence and codes, with a
// score file whose stored names (an older door's, or a hand edit) hold
// screen-clearing sequences, a cursor move onto the status line, colour codes
// and template codes. The names are shown as text to the caller and the
// sysop, written inert into both bulletins, and kept in the score file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brondex/session.h"
#include "sessions/session_helpers.h"
#include "support/door_fixture.h"
#include "support/file_bytes.h"
#include "text/lines.h"

namespace scripted {
namespace {

using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kWhite[] = "\x1b[0;1;37;40m";       // rank and score: the default 15 on 0
constexpr char kLightGreen[] = "\x1b[0;1;32;40m";  // name: the default 10 on 0

// The caller's DOOR.SYS name, and as the door holds it.
const std::string kCallerTyped = "EVE\x1b[2J@X4F@NAME@";
const std::string kCaller = "EVE [2J@X4F@NAME@";
const std::string kCallerInert = "EVE [2J\xA6X4F\xA6NAME\xA6";

// 37 characters that end in a colour code cut short: with its score of 500
// the row has no padding, so in a bulletin "@X" would meet the digits.
const std::string kCutCodeName = "LONG " + std::string(30, 'Q') + "@X";

struct StoredName {
  std::string stored;  // field 2 of the entry, as the file holds it
  std::string shown;   // on the caller's screen
  std::string inert;   // in the bulletins
  const char* score;
};

const StoredName kStoredNames[] = {
    {"\x1b[2J\x1b[25;1HOWNED", " [2J [25;1HOWNED", " [2J [25;1HOWNED", "900"},
    {"@X4FRED ALERT", "@X4FRED ALERT", "\xA6X4FRED ALERT", "800"},
    {"@NAME@ @DATE@", "@NAME@ @DATE@", "\xA6NAME\xA6 \xA6" "DATE\xA6", "700"},
    {"TAB\tNUL\0DEL\x7f"s, "TAB NUL DEL ", "TAB NUL DEL ", "600"},
    {kCutCodeName, kCutCodeName, "LONG " + std::string(30, 'Q') + "\xA6X", "500"},
};

std::string entryLine(const std::string& name, const std::string& score) {
  return score + "," + name + ",,,,,0,,3,01-02-2026";
}

class HostileNames : public DoorFixture {
 protected:
  HostileNames() {
    writeDoorSys(DoorSysCaller{.name = kCallerTyped});
    writePuzzles({"a cat"});
    // The message file names the previous leader (line 35) and gives the
    // score a colour code (line 11), as a sysop may write them.
    std::vector<std::string> messages = text::splitLines(testFile("BRONDEX.TXT"));
    messages.at(10) = "@X0F";
    messages.at(34) = "Previous leader: @PREVIOUSLEADERNAME@ with @PREVIOUSLEADERSCORE@";
    std::string bytes;
    for (const std::string& line : messages) bytes += line + "\r\n";
    writeFile("BRONDEX.TXT", bytes);
    writeFile("QUIRDEL.HLP", "Hello @NAME@!\r\n@NAME@DATE@ is today\r\n");

    std::string score = " 1, 1, 0, 0, 5, 0, 7,Quirdel scores\r\nQUIRDEL.BUL\r\nQUIRDEL.ANS\r\n";
    score += entryLine("@X1EBOSS\x1b[5m", "4100") + "\r\n";
    score += "Quirdel Top Twelve\r\nThe best\r\nHeading\r\n";
    for (const StoredName& name : kStoredNames) score += entryLine(name.stored, name.score) + "\r\n";
    for (int slot = 6; slot <= 12; ++slot) score += "0,Nobody yet,0,0,,,1,,0,01-01-1980\r\n";
    score += "Footer\r\n";
    writeFile("QUIRDEL.SCR", score);
    storedScoreFile = score;

    machine.type(Side::kCaller, "Y\r");  // instructions
    machine.type(Side::kCaller, "Q");    // the help fits one page
    typeMove(machine, 'A');
    typeMove(machine, 'C');
    typeMove(machine, 'T');
    machine.typeChosen(Side::kCaller, [this] {
      listStart = machine.sent().size();
      statusBefore = machine.screen().rowText(25);
      return "Y";
    });
    machine.type(Side::kCaller, "\r");
    machine.typeChosen(Side::kCaller, [this] {
      listBytes = machine.sent().substr(listStart);
      statusDuring = machine.screen().rowText(25);
      return " ";
    });
    machine.type(Side::kCaller, "n\r");  // no second puzzle
  }

  static std::string testFile(const std::string& name) {
    return fileBytes(std::filesystem::path(QUIRDEL_TEST_DATA) / name);
  }
  std::string fileNow(const std::string& name) const { return fileBytes(directory / name); }

  // The rows of the list in order, the caller's own 240 sixth.
  struct Row {
    std::string shown;
    std::string inert;
    std::string score;
  };
  static std::vector<Row> rows() {
    std::vector<Row> all;
    for (const StoredName& name : kStoredNames) all.push_back({name.shown, name.inert, name.score});
    all.push_back({kCaller, kCallerInert, "240"});
    return all;
  }
  static std::string rank(std::size_t index) {
    return std::string(18, ' ') + (index < 9 ? " " : "") + std::to_string(index + 1) + ". ";
  }
  static std::string padding(const Row& row) {
    const std::size_t used = row.shown.size() + row.score.size();
    return std::string(used < 40 ? 40 - used : 0, ' ');
  }

  std::string storedScoreFile;
  std::size_t listStart = 0;
  std::string listBytes;
  std::string statusBefore;
  std::string statusDuring;
};

bool onlyLineEndsAmongControlBytes(const std::string& bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 || byte == 127) && c != '\r' && c != '\n') return false;
  }
  return true;
}

TEST_F(HostileNames, AnotherCallersScoreListShowsEveryNameAsText) {
  ASSERT_EQ(runCall(), 0);
  ASSERT_FALSE(listBytes.empty()) << "the list was not shown";
  // One clear, the list's own; no cursor move and no colour from a name.
  EXPECT_EQ(countOf(listBytes, "\x1b[2J"), 1u);
  EXPECT_THAT(machine.sent(), Not(HasSubstr("\x1b[25;1H")));
  EXPECT_THAT(machine.sent(), Not(HasSubstr("\x1b[0;1;37;44m")));  // what @X4F would give
  EXPECT_THAT(machine.sent(), Not(HasSubstr("\x1b[5m")));
  const std::vector<Row> all = rows();
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(visibleBytes(all[i].shown));
    // The name as it stands, straight between its colour and the score's.
    EXPECT_THAT(listBytes, HasSubstr(rank(i) + kLightGreen + all[i].shown + kWhite +
                                     padding(all[i]) + all[i].score + "\r\n"));
  }
  // The previous leader stands in a template: its name inert.
  EXPECT_THAT(listBytes, HasSubstr("Previous leader: \xA6X1EBOSS [5m with 4100\r\n"));
}

TEST_F(HostileNames, TheSysopsStatusLineStaysWhole) {
  ASSERT_EQ(runCall(), 0);
  EXPECT_THAT(statusBefore, StartsWith(kCaller + "   "));
  EXPECT_EQ(statusDuring, statusBefore);
}

TEST_F(HostileNames, BothBulletinsHoldTheNamesInertAndNoControlByte) {
  ASSERT_EQ(runCall(), 0);
  const std::string plain = fileNow("QUIRDEL.BUL");
  const std::string ansi = fileNow("QUIRDEL.ANS");
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(ansi.empty());
  EXPECT_TRUE(onlyLineEndsAmongControlBytes(plain)) << visibleBytes(plain);
  EXPECT_TRUE(onlyLineEndsAmongControlBytes(ansi)) << visibleBytes(ansi);
  // No at-sign at all in the plain one, so no code of any BBS's can start
  // there; in the ANSI one only line 11's colour code of each row.
  EXPECT_EQ(countOf(plain, "@"), 0u) << visibleBytes(plain);
  EXPECT_EQ(countOf(ansi, "@"), 12u) << visibleBytes(ansi);
  const std::vector<Row> all = rows();
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(visibleBytes(all[i].shown));
    EXPECT_THAT(plain, HasSubstr("\r\n" + rank(i) + all[i].inert + padding(all[i]) +
                                 all[i].score + "\r\n"));
    EXPECT_THAT(ansi, HasSubstr("\r\nLine 9" + rank(i) + "Line 10" + all[i].inert + "@X0F" +
                                padding(all[i]) + all[i].score + "\r\n"));
  }
  EXPECT_THAT(plain, HasSubstr("Previous leader: \xA6X1EBOSS [5m with 4100\r\n"));
}

// The score file keeps the names as they were: the stored ones untouched,
// the caller's as the door holds it, so the next call still finds it.
TEST_F(HostileNames, TheScoreFileKeepsEveryNameAsStored) {
  ASSERT_EQ(runCall(), 0);
  const std::vector<std::string> lines = text::splitLines(fileNow("QUIRDEL.SCR"));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[3], entryLine("@X1EBOSS\x1b[5m", "4100"));
  for (std::size_t i = 0; i < std::size(kStoredNames); ++i) {
    EXPECT_EQ(lines[7 + i], entryLine(kStoredNames[i].stored, kStoredNames[i].score));
  }
  EXPECT_THAT(lines[12], StartsWith("240," + kCaller + ",,,,,0,,1,"));
}

TEST_F(HostileNames, NameInAHelpPageIsText) {
  ASSERT_EQ(runCall(), 0);
  EXPECT_THAT(machine.sent(), HasSubstr("Hello " + kCallerInert + "!"));
  // The name's closing "@" does not join the text after it into @DATE@.
  EXPECT_THAT(machine.sent(), HasSubstr(kCallerInert + "DATE@ is today"));
  EXPECT_THAT(machine.sent(), Not(HasSubstr("01-15-2026 is today")));
}

}  // namespace
}  // namespace scripted
