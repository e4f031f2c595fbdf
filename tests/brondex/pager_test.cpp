// The text-file pager on the scripted machine: pages as the caller's terminal
// shows them, every key, the read-to-end rule, the status line byte for byte,
// the template codes of file lines, the line ends of DOS and Linux files, and
// the notice for a file that takes long to index.
#include "brondex/pager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "brondex/input.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "support/file_bytes.h"
#include "support/session_fixture.h"
#include "system/ansi_console.h"
#include "system/clock_text.h"
#include "system/key_decoder.h"

namespace scripted {
namespace {

using brondex::session;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kEsc = "\x1b";
const std::string kAnsiClear = kEsc + "[2J" + kEsc + "[H";  // with the home that follows it
const std::string kLightRed = kEsc + "[0;1;31;40m";
const std::string kWhite = kEsc + "[0;1;37;40m";
const std::string kLightGreen = kEsc + "[0;1;32;40m";
const std::string kYellow = kEsc + "[0;1;33;40m";
const std::string kLightCyanOnBlue = kEsc + "[0;1;36;44m";

const std::string kQuitAndEndShown = "Q=Quit  1=End  ";
const std::string kMovesShown = "2=Down  3=PgDn  7=Home  8=Up  9=PgUp";

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// "Text row 1" ... "Text row n", each followed by `ending`.
std::string numberedLines(int count, std::string_view ending = "\r\n") {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += "Text row " + std::to_string(n) + std::string(ending);
  return bytes;
}

std::string trimmed(std::string row) {
  const std::size_t last = row.find_last_not_of(' ');
  row.erase(last == std::string::npos ? 0 : last + 1);
  return row;
}

// One screenful as the caller's terminal shows it: rows 1-24, trailing
// blanks cut.
struct Page {
  std::vector<std::string> rows;
  const std::string& row(int number) const { return rows.at(static_cast<std::size_t>(number - 1)); }
  const std::string& status() const { return row(24); }
  // The number of the file line in row 1; 0 when it shows none.
  int top() const {
    const std::string prefix = "Text row ";
    if (row(1).rfind(prefix, 0) != 0) return 0;
    return std::atoi(row(1).c_str() + prefix.size());
  }
};

Page decode(std::string_view bytes) {
  sys::TextScreen screen;
  sys::AnsiConsole terminal(screen, sys::AnsiConsole::Options{.formFeedClears = true});
  terminal.write(bytes);
  Page page;
  for (int row = 1; row <= 24; ++row) page.rows.push_back(trimmed(screen.rowText(row)));
  return page;
}

std::filesystem::path makeScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pager-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

class Pager : public SessionFixture {
 protected:
  Pager() : directory_(makeScratchDirectory()) {}
  ~Pager() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::string writeFile(std::string_view bytes, std::string_view name = "TEST.HLP") {
    const std::filesystem::path path = directory_ / name;
    writeFileBytes(path, bytes);
    return path.string();
  }

  // What the caller saw after each clear-screen, page by page.
  std::vector<Page> pages(const std::string& clear = kAnsiClear) const {
    return pagesIn(machine.sent(), clear);
  }

  static std::vector<Page> pagesIn(std::string_view sent, const std::string& clear = kAnsiClear) {
    std::vector<Page> shown;
    std::size_t at = sent.find(clear);
    while (at != std::string::npos) {
      const std::size_t from = at + clear.size();
      at = sent.find(clear, from);
      shown.push_back(decode(sent.substr(from, at - from)));
    }
    return shown;
  }

  std::vector<int> pageTops() const {
    std::vector<int> tops;
    for (const Page& page : pages()) tops.push_back(page.top());
    return tops;
  }

  // The bytes the caller got after the first clear-screen.
  std::string sentAfterFirstClear(const std::string& clear = kAnsiClear) const {
    const std::size_t at = machine.sent().find(clear);
    return at == std::string::npos ? std::string() : machine.sent().substr(at + clear.size());
  }

  std::filesystem::path directory_;
};

std::string statusShown(bool quitAndEnd, int lastShown, int lineCount) {
  const std::string where = "Line " + std::to_string(lastShown) + " of " + std::to_string(lineCount);
  return (quitAndEnd ? kQuitAndEndShown : blanks(15)) + kMovesShown + blanks(28 - where.size()) +
         where;
}

TEST_F(Pager, TenLinesFillTheirRowsThenThirteenEmptyRowsAndCanBeLeftAtOnceInReadToEndMode) {
  const std::string path = writeFile(numberedLines(10));
  const std::string statusRow = machine.screen().rowText(25);
  machine.type(Side::kCaller, "Q");
  brondex::showFileToEnd(path);

  const std::vector<Page> shown = pages();
  ASSERT_EQ(shown.size(), 1u);
  for (int row = 1; row <= 10; ++row) {
    EXPECT_EQ(shown[0].row(row), "Text row " + std::to_string(row));
  }
  for (int row = 11; row <= 23; ++row) EXPECT_EQ(shown[0].row(row), "") << "row " << row;
  EXPECT_EQ(shown[0].status(), statusShown(true, 10, 10));
  EXPECT_TRUE(machine.allKeysTaken());
  EXPECT_EQ(session.pagerMustReachEnd, 0);

  // The sysop sees the same page, and the status line on row 25 stays put.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(trimmed(machine.screen().rowText(row)), shown[0].row(row)) << "row " << row;
  }
  EXPECT_EQ(machine.screen().rowText(25), statusRow);
}

TEST_F(Pager, ReadToEndIgnoresQuitAndEndUntilAPageShowingTheLastLineHasBeenDrawn) {
  const std::string path = writeFile(numberedLines(120));
  // Q and 1 on the pages before the end, then two more PgDn reach line 120.
  machine.type(Side::kCaller, "Q1333Q1" "33" "Q");
  brondex::showFileToEnd(path);

  const std::vector<Page> shown = pages();
  ASSERT_EQ(shown.size(), 6u);
  const int tops[] = {1, 24, 47, 70, 93, 116};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].top(), tops[i]) << "page " << i;
    const bool last = tops[i] == 116;
    EXPECT_EQ(shown[i].status(), statusShown(last, last ? 120 : tops[i] + 22, 120)) << "page " << i;
  }
  EXPECT_EQ(shown[5].row(5), "Text row 120");
  EXPECT_TRUE(machine.allKeysTaken());
  EXPECT_EQ(session.pagerMustReachEnd, 0);
}

TEST_F(Pager, OnceTheLastLineHasBeenSeenEndAndQuitWorkOnEveryPage) {
  const std::string path = writeFile(numberedLines(120));
  machine.type(Side::kCaller, "33333" "7" "1" "7" "Q");
  brondex::showFileToEnd(path);

  EXPECT_EQ(pageTops(), (std::vector<int>{1, 24, 47, 70, 93, 116, 1, 98, 1}));
  EXPECT_EQ(pages().back().status(), statusShown(true, 23, 120));
  EXPECT_TRUE(machine.allKeysTaken());
}

struct LeavingKey {
  const char* name;
  const char* key;
  Side side;
};

const LeavingKey kLeavingKeys[] = {
    {"Q", "Q", Side::kCaller},     {"X", "X", Side::kCaller},
    {"E", "E", Side::kCaller},     {"Escape", "\x1b", Side::kCaller},
    {"LowerCaseQ", "q", Side::kCaller}, {"LowerCaseXOnTheSysopsKeyboard", "x", Side::kLocal},
};

class PagerLeavingKey : public Pager, public ::testing::WithParamInterface<LeavingKey> {};

INSTANTIATE_TEST_SUITE_P(Pager, PagerLeavingKey, ::testing::ValuesIn(kLeavingKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PagerLeavingKey, LeavesAtOnceAndTheKeyAfterItStaysUntaken) {
  const std::string path = writeFile(numberedLines(30));
  machine.type(GetParam().side, GetParam().key);
  machine.type(Side::kCaller, "2");
  brondex::showFile(path);

  EXPECT_EQ(pageTops(), (std::vector<int>{1}));
  EXPECT_FALSE(machine.allKeysTaken()) << "the 2 after the leaving key is not read";
}

TEST_P(PagerLeavingKey, DoesNothingInReadToEndModeBeforeTheLastLineWasShown) {
  const std::string path = writeFile(numberedLines(120));
  machine.type(GetParam().side, GetParam().key);
  machine.type(Side::kCaller, "33333Q");
  brondex::showFileToEnd(path);

  EXPECT_EQ(pageTops(), (std::vector<int>{1, 24, 47, 70, 93, 116}));
  EXPECT_TRUE(machine.allKeysTaken());
}

// A VT100-type terminal (xterm, most telnet and SSH clients) does not home
// the cursor on a clear: each page must bring its own home, or it starts
// where the page before it ended.
TEST_F(Pager, EveryPageStartsAtTheTopLeftOnAVt100TypeTerminalToo) {
  const std::string path = writeFile(numberedLines(60));
  machine.type(Side::kCaller, "3282" "71Q");
  brondex::showFile(path);

  sys::TextScreen ansiScreen;
  sys::TextScreen vt100Screen;
  sys::AnsiConsole ansi(ansiScreen, sys::AnsiConsole::Options{.formFeedClears = true});
  sys::AnsiConsole vt100(vt100Screen,
                         sys::AnsiConsole::Options{.formFeedClears = true, .clearHomes = false});
  const std::string& sent = machine.sent();
  const std::string clear = kEsc + "[2J";
  int pagesShown = 0;
  for (std::size_t at = sent.find(clear); at != std::string::npos; ++pagesShown) {
    const std::size_t next = sent.find(clear, at + clear.size());
    const std::string_view page = std::string_view(sent).substr(at, next - at);
    ansi.write(page);
    vt100.write(page);
    EXPECT_EQ(vt100Screen.dump(), ansiScreen.dump()) << "page " << pagesShown;
    EXPECT_THAT(vt100Screen.rowText(1), ::testing::StartsWith("Text row "))
        << "page " << pagesShown;
    at = next;
  }
  EXPECT_EQ(pagesShown, 7);
}

struct MoveCase {
  const char* name;
  int lines;
  const char* keys;       // followed by Q, which leaves
  std::vector<int> tops;  // the top line of every page drawn, in order
};

const MoveCase kMoveCases[] = {
    {"DownMovesOneLine", 30, "2", {1, 2}},
    {"DownOnTheLastPageDoesNothing", 30, "12", {1, 8}},
    {"DownWhenThePageEndsOnTheLastLineDoesNothing", 23, "2", {1}},
    {"DownWithOneLineBelowThePage", 24, "2", {1, 2}},
    {"UpOnTheFirstPageDoesNothing", 30, "8", {1}},
    {"UpMovesBackOneLine", 30, "18", {1, 8, 7}},
    {"PgDnMovesTwentyThreeLines", 30, "3", {1, 24}},
    {"PgDnPastTheEndActsAsEnd", 30, "33", {1, 24, 8}},
    {"PgDnFromTheSecondLine", 30, "23", {1, 2, 25}},
    {"PgUpMovesBackTwentyThreeLines", 30, "239", {1, 2, 25, 2}},
    {"PgUpFromLineTenActsAsHome", 120, "2222222229", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}},
    {"PgUpOnTheFirstPageDoesNothing", 30, "9", {1}},
    {"HomeGoesToTheFirstLine", 30, "37", {1, 24, 1}},
    {"HomeOnTheFirstPageDoesNothing", 30, "7", {1}},
    {"EndShowsTheLastTwentyThreeLines", 30, "1", {1, 8}},
    {"EndOnTheLastPageDoesNothing", 30, "11", {1, 8}},
    {"EndWithTwentyThreeLinesDoesNothing", 23, "1", {1}},
    {"EndWithTwentyFourLines", 24, "1", {1, 2}},
    {"EndInAShortFileDoesNothing", 10, "13", {1}},
    {"KeysOutsideTheTableDoNothing", 30, "5A0 \r\b+", {1}},
};

class PagerMove : public Pager, public ::testing::WithParamInterface<MoveCase> {};

INSTANTIATE_TEST_SUITE_P(Pager, PagerMove, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PagerMove, DrawsExactlyThesePages) {
  const MoveCase& c = GetParam();
  const std::string path = writeFile(numberedLines(c.lines));
  machine.type(Side::kCaller, std::string(c.keys) + "Q");
  brondex::showFile(path);

  EXPECT_EQ(pageTops(), c.tops);
  EXPECT_TRUE(machine.allKeysTaken());
  for (const Page& page : pages()) {
    const int last = std::min(page.top() + 22, c.lines);
    EXPECT_EQ(page.status(), statusShown(true, last, c.lines));
    for (int row = 1; row <= 23; ++row) {
      const int line = page.top() + row - 1;
      EXPECT_EQ(page.row(row), line <= c.lines ? "Text row " + std::to_string(line) : "")
          << "page at " << page.top() << ", row " << row;
    }
  }
}

// The cursor keys, as the caller's terminal sends them and as the sysop's
// keyboard gives them, page as the pager's digit keys do: the same keys as
// the PC's numeric keypad.
struct CursorKeyCase {
  const char* name;
  Side side;
  std::string_view key;
  char digit;
};

const CursorKeyCase kCursorKeyCases[] = {
    {"Up", Side::kCaller, "\x1b[A", '8'},
    {"UpInApplicationMode", Side::kCaller, "\x1bOA", '8'},
    {"CtrlUp", Side::kCaller, "\x1b[1;5A", '8'},
    {"Down", Side::kCaller, "\x1b[B", '2'},
    {"DownInApplicationMode", Side::kCaller, "\x1bOB", '2'},
    {"PgUp", Side::kCaller, "\x1b[5~", '9'},
    {"PgDn", Side::kCaller, "\x1b[6~", '3'},
    {"HomeXterm", Side::kCaller, "\x1b[H", '7'},
    {"HomeInApplicationMode", Side::kCaller, "\x1bOH", '7'},
    {"HomeTmux", Side::kCaller, "\x1b[1~", '7'},
    {"HomeRxvt", Side::kCaller, "\x1b[7~", '7'},
    {"EndXterm", Side::kCaller, "\x1b[F", '1'},
    {"EndInApplicationMode", Side::kCaller, "\x1bOF", '1'},
    {"EndTmux", Side::kCaller, "\x1b[4~", '1'},
    {"EndRxvt", Side::kCaller, "\x1b[8~", '1'},
    {"KeypadEightInApplicationMode", Side::kCaller, "\x1bOx", '8'},
    {"TheSysopsUp", Side::kLocal, std::string_view("\0H", 2), '8'},
    {"TheSysopsDown", Side::kLocal, std::string_view("\0P", 2), '2'},
    {"TheSysopsPgUp", Side::kLocal, std::string_view("\0I", 2), '9'},
    {"TheSysopsPgDn", Side::kLocal, std::string_view("\0Q", 2), '3'},
    {"TheSysopsHome", Side::kLocal, std::string_view("\0G", 2), '7'},
    {"TheSysopsEnd", Side::kLocal, std::string_view("\0O", 2), '1'},
};

class PagerCursorKey : public Pager, public ::testing::WithParamInterface<CursorKeyCase> {};

INSTANTIATE_TEST_SUITE_P(Pager, PagerCursorKey, ::testing::ValuesIn(kCursorKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// From line 24 of 120 the key is pressed twice, then Q leaves: once with the
// digit, once with the cursor key sent whole, and once with it split into a
// read a byte, each within the escape delay of the one before.
TEST_P(PagerCursorKey, PagesAsItsDigitDoes) {
  const CursorKeyCase& c = GetParam();
  const std::string path = writeFile(numberedLines(120));
  const auto pagesWith = [&](const std::function<void()>& typeKeyTwice) {
    const std::size_t mark = machine.sent().size();
    machine.type(Side::kCaller, "3");
    typeKeyTwice();
    machine.type(Side::kCaller, "Q");
    brondex::showFile(path);
    EXPECT_TRUE(machine.allKeysTaken());
    std::vector<std::vector<std::string>> rows;
    for (const Page& page : pagesIn(std::string_view(machine.sent()).substr(mark))) {
      rows.push_back(page.rows);
    }
    return rows;
  };
  const auto withDigit = pagesWith([&] { machine.type(Side::kCaller, std::string(2, c.digit)); });
  ASSERT_GE(withDigit.size(), 2u);
  EXPECT_EQ(pagesWith([&] {
              machine.typeKey(c.side, c.key);
              machine.typeKey(c.side, c.key);
            }),
            withDigit)
      << "sent whole";
  if (c.side == Side::kCaller) {
    EXPECT_EQ(pagesWith([&] {
                for (int press = 0; press < 2; ++press) {
                  machine.typeKey(c.side, c.key.substr(0, 1));
                  for (std::size_t i = 1; i < c.key.size(); ++i) {
                    machine.typeKey(c.side, c.key.substr(i, 1), 0.05);
                  }
                }
              }),
              withDigit)
        << "split";
  }
}

// A lone ESC leaves once the escape delay has passed, exactly then, as the
// sysop's keyboard would release it; a key that comes at that moment is a key
// of its own, left for what follows the pager.
TEST_F(Pager, ALoneEscLeavesWhenTheEscapeDelayHasPassed) {
  const std::string path = writeFile(numberedLines(30));
  const std::int64_t escAt = machine.microseconds() + 2'000'000;
  const std::int64_t releasedAt = escAt + sys::KeyDecoder::kEscapeDelayMicros;
  machine.typeAt(Side::kCaller, static_cast<double>(escAt) / 1e6, "\x1b");
  machine.typeAt(Side::kCaller, static_cast<double>(releasedAt) / 1e6, "x");
  brondex::showFile(path);

  EXPECT_EQ(pageTops(), (std::vector<int>{1}));
  EXPECT_EQ(machine.microseconds(), releasedAt);
  EXPECT_EQ(brondex::getKey(), "X");
}

TEST_F(Pager, PgDnOnThirtyLinesShowsTheLastSevenAndSixteenEmptyRowsThenEndShowsEightToThirty) {
  const std::string path = writeFile(numberedLines(30));
  machine.type(Side::kCaller, "33Q");
  brondex::showFile(path);

  const std::vector<Page> shown = pages();
  ASSERT_EQ(shown.size(), 3u);
  for (int row = 1; row <= 7; ++row) {
    EXPECT_EQ(shown[1].row(row), "Text row " + std::to_string(23 + row));
  }
  for (int row = 8; row <= 23; ++row) EXPECT_EQ(shown[1].row(row), "") << "row " << row;
  EXPECT_EQ(shown[1].status(), statusShown(true, 30, 30));
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(shown[2].row(row), "Text row " + std::to_string(7 + row));
  }
}

TEST_F(Pager, StatusLineByteForByteForAnAnsiCallerEndsInTheCurrentColour) {
  const std::string path = writeFile("x\r\n");
  brondex::setColor(11, 1);
  machine.type(Side::kCaller, "Q");
  brondex::showFile(path);

  const std::string status =
      kLightRed + "Q" + kWhite + "=" + kLightGreen + "Quit  " + kYellow + "1" + kWhite + "=" +
      kLightGreen + "End  " + kYellow + "2" + kWhite + "=" + kLightGreen + "Down  " + kYellow +
      "3" + kWhite + "=" + kLightGreen + "PgDn  " + kYellow + "7" + kWhite + "=" + kLightGreen +
      "Home  " + kYellow + "8" + kWhite + "=" + kLightGreen + "Up  " + kYellow + "9" + kWhite +
      "=" + kLightGreen + "PgUp" + kYellow + blanks(17) + "Line 1 of 1" + kLightCyanOnBlue;
  // The colour set before the pager travels with the first row.
  EXPECT_EQ(sentAfterFirstClear(), kLightCyanOnBlue + "x" + blanks(79) + blanks(22 * 80) + status);

  // The sysop's screen shows the colours too.
  const sys::TextScreen& screen = machine.screen();
  EXPECT_EQ(screen.cell(24, 1).ch, 'Q');
  EXPECT_EQ(screen.cell(24, 1).attr, 0x0C);
  EXPECT_EQ(screen.cell(24, 2).attr, 0x0F);
  EXPECT_EQ(screen.cell(24, 3).attr, 0x0A);
  EXPECT_EQ(screen.cell(24, 16).ch, '2');
  EXPECT_EQ(screen.cell(24, 16).attr, 0x0E);
  EXPECT_EQ(screen.cell(24, 69).ch, 'L');
  EXPECT_EQ(screen.cell(24, 69).attr, 0x0E);
  EXPECT_EQ(screen.cell(24, 79).ch, '1');
  EXPECT_EQ(screen.cursor(), (sys::CursorPosition{24, 80}));
}

TEST_F(Pager, StatusLineForAPlainCallerIsSeventyNineColumnsOfText) {
  startSession(SessionSetup{.ansiEnabled = 0});
  const std::string path = writeFile("x\r\n");
  machine.type(Side::kCaller, "Q");
  brondex::showFile(path);

  EXPECT_EQ(sentAfterFirstClear("\x0c"), "x" + blanks(79) + blanks(22 * 80) + kQuitAndEndShown +
                                             kMovesShown + blanks(17) + "Line 1 of 1");
}

TEST_F(Pager, ACentredLineWithAColourCodeAndTheCallersNameIsCentredOnItsVisibleWidth) {
  const std::string path = writeFile("@CENTER@@0E@Welcome, @NAME@\r\nNext line\r\n");
  machine.type(Side::kCaller, "Q");
  brondex::showFile(path);

  // "Welcome, JOHN SMITH" is 19 columns wide: (80 - 19 + 1) / 2 = 31 blanks.
  const Page page = pages().at(0);
  EXPECT_EQ(page.row(1), blanks(31) + "Welcome, JOHN SMITH");
  EXPECT_EQ(page.row(2), "Next line");
  EXPECT_THAT(machine.sent(),
              HasSubstr(blanks(31) + kYellow + "Welcome, JOHN SMITH" + blanks(30) + "Next line"));
  EXPECT_EQ(machine.screen().cell(1, 32).ch, 'W');
  EXPECT_EQ(machine.screen().cell(1, 32).attr, 0x0E);
  EXPECT_EQ(session.centreNextLine, 0);
}

TEST_F(Pager, LinesLongerThanEightyAreCutAtEightyVisibleColumns) {
  std::string digits;
  for (int i = 0; i < 10; ++i) digits += "0123456789";
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string longLetters = letters + letters;  // 104
  const std::string path = writeFile(digits + "\r\n" +                            // 100 plain
                                     "@X0A" + longLetters + "\r\n" +               // one code
                                     "@0C@" + digits.substr(0, 40) + "@X0E" + longLetters + "\n" +
                                     "end\r\n");
  machine.type(Side::kCaller, "Q");
  brondex::showFile(path);

  const Page page = pages().at(0);
  EXPECT_EQ(page.row(1), digits.substr(0, 80));
  EXPECT_EQ(page.row(2), longLetters.substr(0, 80));
  EXPECT_EQ(page.row(3), digits.substr(0, 40) + longLetters.substr(0, 40));
  EXPECT_EQ(page.row(4), "end");
  EXPECT_EQ(page.status(), statusShown(true, 4, 4));
}

// A row is cut by its visible columns: counting the line's codes alone let a
// long line keep text past column 80 for a code behind the cut, and cut a
// code in half, so the row wrapped onto the next one and pushed the page
// down; a code without its digits took a blank of the padding for one.
TEST_F(Pager, CodesPastTheEightiethColumnNeitherWidenTheRowNorAreCutInHalf) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string longLetters = letters + letters;  // 104
  const std::string path = writeFile(longLetters + "@X0Ftail\r\n" +                    // code behind the cut
                                     longLetters.substr(0, 78) + "@X0Exyz@X07\r\n" +  // 81 visible
                                     "short@X\r\n" +  // a code without digits at the end
                                     "end\r\n");
  machine.type(Side::kCaller, "Q");
  brondex::showFile(path);

  const Page page = pages().at(0);
  EXPECT_EQ(page.row(1), longLetters.substr(0, 80));
  EXPECT_EQ(page.row(2), longLetters.substr(0, 78) + "xy");
  EXPECT_EQ(page.row(3), "short");
  EXPECT_EQ(page.row(4), "end");
  EXPECT_EQ(page.status(), statusShown(true, 4, 4));
}

struct CentreWidthCase {
  const char* name;
  std::string line;  // after @CENTER@
  std::string shown;
};

std::string cs(std::size_t count) { return std::string(count, 'c'); }

const CentreWidthCase kCentreWidthCases[] = {
    {"SeventySevenColumnsMoveByTwo", cs(77), blanks(2) + cs(77)},
    {"SeventyEightColumnsStay", cs(78), cs(78)},
    {"SeventyNineColumnsStay", cs(79), cs(79)},
    {"EightyColumnsStay", cs(80), cs(80)},
    {"EightyOneColumnsAreCut", cs(81), cs(80)},
    {"SeventyEightColumnsWithACodeStay", "@X0E" + cs(78), cs(78)},
    {"SeventySevenColumnsWithTwoCodesMoveByTwo", "@X0E" + cs(70) + "@X0A" + cs(7),
     blanks(2) + cs(77)},
};

class PagerCentreWidth : public Pager, public ::testing::WithParamInterface<CentreWidthCase> {};

INSTANTIATE_TEST_SUITE_P(Pager, PagerCentreWidth, ::testing::ValuesIn(kCentreWidthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PagerCentreWidth, ShiftsOnlyByTwoOrMoreAndLeavesNoCentringRequest) {
  const std::string path = writeFile("@CENTER@" + GetParam().line + "\r\nshort\r\n");
  machine.type(Side::kCaller, "Q");
  brondex::showFile(path);

  const Page page = pages().at(0);
  EXPECT_EQ(page.row(1), GetParam().shown);
  EXPECT_EQ(page.row(2), "short");
  EXPECT_EQ(session.centreNextLine, 0);
  // The next line printed after the pager starts at the left edge, right
  // after the colour code that ends the status line.
  brondex::printText("after");
  EXPECT_THAT(machine.sent(), EndsWith("mafter\r\n"));
}

TEST_F(Pager, ClsIsRemovedFromTheLineAndClearsNothingMore) {
  const std::string path = writeFile("Before@CLS@After\r\n@CLS@\r\nthird\r\n");
  machine.type(Side::kCaller, "Q");
  brondex::showFile(path);

  const std::vector<Page> shown = pages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].row(1), "BeforeAfter");
  EXPECT_EQ(shown[0].row(2), "");
  EXPECT_EQ(shown[0].row(3), "third");
  EXPECT_THAT(machine.sent(), Not(HasSubstr("CLS")));
}

struct LineEndCase {
  const char* name;
  const char* bytes;
  std::vector<std::string> rows;
};

const LineEndCase kLineEndCases[] = {
    {"CrLf", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
    {"LfAlone", "one\ntwo\nthree\n", {"one", "two", "three"}},
    {"LastLineWithoutAnEnd", "one\r\ntwo\r\nthree", {"one", "two", "three"}},
    {"MixedEnds", "one\ntwo\r\nthree", {"one", "two", "three"}},
    {"CrAlone", "one\rtwo\rthree\r", {"one", "two", "three"}},
    {"EmptyLinesCount", "one\n\nthree\r\n", {"one", "", "three"}},
    {"DosEndOfFileMark", "one\r\ntwo\r\nthree\r\n\x1a", {"one", "two", "three"}},
    {"NothingAfterTheEndOfFileMark", "one\r\ntwo\x1a\r\nthree\r\n", {"one", "two"}},
};

class PagerLineEnds : public Pager, public ::testing::WithParamInterface<LineEndCase> {};

INSTANTIATE_TEST_SUITE_P(Pager, PagerLineEnds, ::testing::ValuesIn(kLineEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PagerLineEnds, EachLineOnItsOwnRow) {
  const LineEndCase& c = GetParam();
  const std::string path = writeFile(c.bytes);
  machine.type(Side::kCaller, "Q");
  brondex::showFile(path);

  const Page page = pages().at(0);
  const int count = static_cast<int>(c.rows.size());
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(page.row(row), row <= count ? c.rows[static_cast<std::size_t>(row - 1)] : "")
        << "row " << row;
  }
  EXPECT_EQ(page.status(), statusShown(true, count, count));
}

TEST_F(Pager, AFileEditedOnLinuxPagesLikeADosOne) {
  const std::string path = writeFile(numberedLines(30, "\n"));
  machine.type(Side::kCaller, "1Q");
  brondex::showFile(path);

  const std::vector<Page> shown = pages();
  ASSERT_EQ(shown.size(), 2u);
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(shown[1].row(row), "Text row " + std::to_string(7 + row));
  }
}

TEST_F(Pager, AnEmptyFileShowsAnEmptyPageThatCanBeLeftAtOnce) {
  const std::string path = writeFile("");
  machine.type(Side::kCaller, "123789Q");
  brondex::showFileToEnd(path);

  const std::vector<Page> shown = pages();
  ASSERT_EQ(shown.size(), 1u);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(shown[0].row(row), "") << "row " << row;
  EXPECT_EQ(shown[0].status(), statusShown(true, 0, 0));
  EXPECT_TRUE(machine.allKeysTaken());
}

TEST_F(Pager, LinesPastTheSixteenThousandThreeHundredEightyFourthAreNotShown) {
  const std::string path = writeFile(numberedLines(16390, "\n"));
  machine.type(Side::kCaller, "123Q");
  brondex::showFile(path);

  const std::vector<Page> shown = pages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].top(), 16362);
  EXPECT_EQ(shown[1].row(23), "Text row 16384");
  EXPECT_EQ(shown[1].status(), statusShown(true, 16384, 16384));
  EXPECT_THAT(machine.sent(), Not(HasSubstr("Text row 16385")));
}

TEST_F(Pager, AMissingFileEndsTheDoorWithMessageTwentyFourNamingIt) {
  const std::string path = (directory_ / "NOHELP.HLP").string();
  EXPECT_EQ(expectDoorEnds([&] { brondex::showFile(path); }), 0);
  EXPECT_THAT(machine.localTranscript(), HasSubstr("File not found: " + path + "\r\n"));
  EXPECT_THAT(machine.sent(), Not(HasSubstr("Line ")));
}

struct SlowIndexCase {
  const char* name;
  const char* startTime;
  int secondsWhileIndexing;
  bool notice;
};

const SlowIndexCase kSlowIndexCases[] = {
    {"ThreeSecondsNoNotice", "10:00:00", 3, false},
    {"FourSecondsNotice", "10:00:00", 4, true},
    {"FourSecondsAcrossMidnightNotice", "23:59:58", 4, true},
};

class PagerSlowIndex : public Pager, public ::testing::WithParamInterface<SlowIndexCase> {
 protected:
  std::int32_t clockSeconds() { return sys::clockToSeconds(machine.timeOfDay()); }

  // While line 10 is indexed the disk keeps the door busy until the clock
  // reads `seconds` whole seconds past the moment indexing began.
  void indexSlowly(int seconds) {
    const std::int32_t began = clockSeconds();
    brondex::setIndexingObserver([this, began, seconds](std::int16_t linesIndexed) {
      if (linesIndexed != 10) return;
      while ((clockSeconds() - began + 86400) % 86400 < seconds) machine.waitTicks(1);
    });
  }
};

INSTANTIATE_TEST_SUITE_P(Pager, PagerSlowIndex, ::testing::ValuesIn(kSlowIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PagerSlowIndex, TellsTheCallerOnlyAfterMoreThanThreeSeconds) {
  const SlowIndexCase& c = GetParam();
  machine.setDateTime("01-15-2026", c.startTime);
  startSession();
  brondex::getKey();  // one poll, so that the pause prompt has an idle count to go by
  brondex::setColor(11, 1);
  const std::string path = writeFile(numberedLines(30));
  indexSlowly(c.secondsWhileIndexing);
  // With the notice the first key goes to its pause; without it X leaves.
  machine.type(Side::kCaller, "XQ");
  brondex::showFile(path);

  const std::vector<Page> shown = pages();
  if (!c.notice) {
    EXPECT_THAT(machine.sent(), Not(HasSubstr("Reading file")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].top(), 1);
    EXPECT_FALSE(machine.allKeysTaken());
    return;
  }
  ASSERT_EQ(shown.size(), 2u);
  // The notice: eleven empty lines (the colour from before the pager still
  // pending), the text centred in white, eleven more, then the pause, which
  // erases itself.
  EXPECT_THAT(machine.sent(), HasSubstr(kAnsiClear + kLightCyanOnBlue + "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n" +
                                        kWhite + blanks(22) +
                                        "Reading file...  One moment please...\r\n"
                                        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
  EXPECT_EQ(shown[0].row(12), blanks(22) + "Reading file...  One moment please...");
  EXPECT_THAT(machine.sent(), HasSubstr("ress any key to go on"));
  EXPECT_EQ(shown[0].row(24), "");
  EXPECT_EQ(shown[1].top(), 1);
  EXPECT_EQ(shown[1].status(), statusShown(true, 23, 30));
  EXPECT_TRUE(machine.allKeysTaken());
}

// 1,000 moves both ways: a deterministic mix of Down, PgDn, Up and PgUp.
std::string mixedMoves() {
  std::string keys;
  std::uint32_t state = 12345;
  for (int i = 0; i < 1000; ++i) {
    state = state * 1103515245u + 12345u;
    keys.push_back("2389"[(state >> 16) % 4]);
  }
  return keys;
}

struct BurstCase {
  const char* name;
  int lines;
  bool toEnd;
  std::string keys;   // arrive at once, after the first page
  std::string later;  // typed after the burst, one key at a time
  std::string after;  // arrive with the burst, behind a key that leaves
};

void PrintTo(const BurstCase& c, std::ostream* out) { *out << c.name; }

const BurstCase kBurstCases[] = {
    {"MovesBothWaysThenQuit", 1000, false, mixedMoves(), "Q", ""},
    {"QuitInsideTheBurst", 120, false, "3322Q", "", "22"},
    {"EndReachedInsideTheBurstLetsItsQuitLeave", 120, true, "333338Q", "", "2"},
    {"QuitBeforeTheEndIsIgnoredInsideTheBurst", 120, true, "33Q3331Q", "", "3"},
    {"PgUpAndHomeInTheBurstAfterTheEndWasSeen", 120, true, "33333397", "Q", ""},
};

class PagerBurst : public Pager, public ::testing::WithParamInterface<BurstCase> {
 protected:
  struct Run {
    std::vector<Page> pages;
    std::size_t bytesSent;
    std::vector<std::string> localRows;
  };

  Run show(const std::string& path) {
    const std::size_t mark = machine.sent().size();
    const std::size_t pagesBefore = pages().size();
    if (GetParam().toEnd) {
      brondex::showFileToEnd(path);
    } else {
      brondex::showFile(path);
    }
    std::vector<Page> shown = pages();
    shown.erase(shown.begin(), shown.begin() + static_cast<long>(pagesBefore));
    std::vector<std::string> rows;
    for (int row = 1; row <= 24; ++row) rows.push_back(trimmed(machine.screen().rowText(row)));
    return {shown, machine.sent().size() - mark, rows};
  }
};

INSTANTIATE_TEST_SUITE_P(Pager, PagerBurst, ::testing::ValuesIn(kBurstCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys that are already waiting are taken before the page is drawn again:
// the burst costs one page, and the pager ends where the same keys typed one
// at a time leave it, with the same page on both screens and the same rule
// for the keys that leave.
TEST_P(PagerBurst, CostsOnePageAndEndsWhereKeysTypedOneAtATimeEnd) {
  const BurstCase& c = GetParam();
  const std::string path = writeFile(numberedLines(c.lines));

  machine.type(Side::kCaller, c.keys + c.later);
  const Run oneByOne = show(path);
  ASSERT_TRUE(machine.allKeysTaken());

  machine.typeKey(Side::kCaller, c.keys + c.after);
  machine.type(Side::kCaller, c.later);
  const Run burst = show(path);

  ASSERT_FALSE(oneByOne.pages.empty());
  ASSERT_EQ(burst.pages.size(), 2u) << "the first page and one after the burst";
  EXPECT_EQ(burst.pages.back().rows, oneByOne.pages.back().rows);
  EXPECT_EQ(burst.localRows, oneByOne.localRows);
  EXPECT_EQ(session.pagerMustReachEnd, 0);
  EXPECT_LE(burst.bytesSent, 2 * oneByOne.bytesSent / oneByOne.pages.size() + 100);
  // The keys behind the one that left are not read.
  EXPECT_EQ(machine.allKeysTaken(), c.after.empty());
}

// A caller who sends moves without pause is shown a page at least every
// kMostKeysTakenAtOnce keys, instead of none for as long as the keys come.
TEST_F(Pager, ACallerWhoSendsWithoutPauseStillSeesPages) {
  const std::string path = writeFile(numberedLines(120));
  std::string flood;
  for (int i = 0; i < 2 * brondex::kMostKeysTakenAtOnce; ++i) flood += "28";
  machine.typeKey(Side::kCaller, flood + "Q");
  brondex::showFile(path);
  EXPECT_TRUE(machine.allKeysTaken());
  // The first page, one after each full go of keys, and the one left from.
  EXPECT_GE(pages().size(), 5u);
  EXPECT_LE(pages().size(), 7u);
}

TEST_F(Pager, TheColourPairBeforeThePagerComesBackOnLeaving) {
  brondex::getKey();
  brondex::setColor(11, 1);
  const std::string path = writeFile(numberedLines(30));
  const std::int32_t began = sys::clockToSeconds(machine.timeOfDay());
  brondex::setIndexingObserver([&](std::int16_t) {
    while (sys::clockToSeconds(machine.timeOfDay()) - began < 5) machine.waitTicks(1);
  });
  machine.type(Side::kCaller, " Q");
  brondex::showFile(path);
  ASSERT_THAT(machine.sent(), HasSubstr("Reading file"));  // the notice changed the colour

  EXPECT_EQ(session.currentFg, 11);
  EXPECT_EQ(session.currentBg, 1);
  brondex::printText("after");
  EXPECT_THAT(machine.sent(), EndsWith(kLightCyanOnBlue + "after\r\n"));
}

}  // namespace
}  // namespace scripted
