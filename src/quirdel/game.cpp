#include "quirdel/game.h"

#include <string>

#include "brondex/error_trap.h"
#include "brondex/input.h"
#include "brondex/opening_screen.h"
#include "brondex/output.h"
#include "brondex/pager.h"
#include "brondex/session.h"
#include "brondex/start_up.h"
#include "brondex/watchdog.h"
#include "brondexh/score_file.h"
#include "brondexh/score_keeper.h"
#include "brondexh/score_list.h"
#include "brondexh/score_state.h"
#include "quirdel/identity.h"
#include "quirdel/puzzle.h"
#include "system/failure.h"
#include "text/bytes.h"
#include "text/numbers.h"

namespace quirdel {
namespace {

using brondex::printText;
using brondex::session;
using brondex::setColor;

constexpr char kCorrectMove[] = "Nice going... you got one!";
constexpr char kMissedMove[] = "You missed this one... try again.";
constexpr char kKeyHelp[] = "(?)=Help, (!)=Quit, ($)=Scores";
constexpr double kPauseAfterMoveSeconds = 2.0;
constexpr std::int32_t kLocationStart = 1000;
constexpr std::int32_t kLocationTurn = 2000;

// A yes/no question, centred and auto-coloured, one letter long.
std::string askCentred(const char* question) {
  session.centreNextLine = 1;
  session.autoColourOnce = 1;
  session.inputMaxLength = 1;
  setColor(15, 0);
  return brondex::inputLine(question);
}

void showHelp() { brondex::showFileToEnd(session.programBaseName + ".HLP"); }

void printCentredAt(std::int16_t row, const std::string& text) {
  session.centreNextLine = 1;
  brondex::moveCursor(row, 1);
  printText(text + ";");
}

void printPuzzleRows(const std::string& lowerRow) {
  printText("");
  setColor(11, 0);
  printText(puzzle.progressRow);
  setColor(10, 0);
  printText(lowerRow);
}

void printCounter(const char* label, double value) {
  setColor(15, 0);
  printText(std::string(label) + ";");
  setColor(14, 0);
  printText(text::shownNumber(value));
}

void drawTurnScreen() {
  brondex::clearScreen();
  session.spreadNextLine = 1;
  setColor(15, 0);
  printCentredAt(1, session.programTitle);
  printCentredAt(2, session.programVersion);
  setColor(9, 0);
  printCentredAt(4, "brought to you");
  printCentredAt(5, "by");
  setColor(14, 0);
  printCentredAt(6, session.bbsName);
  printText("");
  printText("");

  printPuzzleRows(puzzle.cipherRow);
  printText("");
  printCounter("Your score is:", session.gameScore);
  printCounter("Moves left:", puzzle.movesLeft);
  printText("");

  setColor(10, 0);
  printText("Letters Remaining: ;");
  for (int letter = 1; letter <= 26; ++letter) {
    const char shown = puzzle.letterState[letter] == kRemainingLetter
                           ? static_cast<char>('A' + letter - 1)
                           : ' ';
    setColor(13, 0);
    printText(std::string(1, shown) + " ;");
  }
  printText("");
  printText("");

  session.autoColourOnce = 1;
  session.autoColourOther = "0E";
  setColor(11, 0);
  printText(kKeyHelp);
}

void askQuit() {
  printText("");
  if (askCentred("Do you want to quit (y/N) ") == "Y") brondex::endDoor();
  printText("");
}

std::string askMove(const std::string& prompt) {
  session.autoColourOnce = 1;
  session.inputMaxLength = 1;
  setColor(14, 0);
  return brondex::inputLine(prompt);
}

// One puzzle, from its draw to its recording. Returns when it is finished.
void playPuzzle() {
  drawPuzzle();
  puzzle.movesLeft = kMovesPerPuzzle;
  for (;;) {
    sys::markLocation(kLocationTurn);
    drawTurnScreen();
    const std::string minutesText = std::to_string(session.minutesLeftShown);
    const std::string cipherLetter =
        askMove("(" + minutesText + " min. left) Replace which letter: ");
    if (cipherLetter.empty()) continue;
    if (cipherLetter == "$") {
      brondexh::showScoreList();
      continue;
    }
    if (cipherLetter == "?") {
      showHelp();
      continue;
    }
    if (cipherLetter == "!") {
      askQuit();
      continue;
    }
    const std::string plainLetter =
        askMove(text::blanks(static_cast<int>(minutesText.size()) + 19) + "...with which letter: ");
    if (plainLetter.empty()) continue;

    printText("");
    std::int16_t puzzleSolved = 0;
    const std::int16_t guessCorrect = checkGuess(cipherLetter, plainLetter);
    if (guessCorrect == 1) {
      setColor(13, 0);
      printText(kCorrectMove);
      puzzleSolved = revealLetter(plainLetter);
    } else {
      setColor(12, 0);
      printText(kMissedMove);
    }
    --puzzle.movesLeft;
    if (puzzleSolved == 1) {
      printPuzzleRows(puzzle.cipherRow);
      brondexh::recordGame();
      return;
    }
    if (puzzle.movesLeft <= 0) {
      printPuzzleRows(puzzle.saying);
      brondexh::recordGame();
      return;
    }
    brondex::delaySeconds(kPauseAfterMoveSeconds);
  }
}

}  // namespace

void startFreshCall() {
  brondexh::startFreshCall();
  puzzle = PuzzleState{};
}

void playGame() {
  sys::markLocation(kLocationStart);
  brondex::showOpeningScreen();
  if (askCentred("Do you want instructions (y/N) ") == "Y") showHelp();
  for (;;) {
    playPuzzle();
    if (askCentred("Do you want to play again (Y/n) ") == "N") brondex::endDoor();
  }
}

void runGame() {
  setProgramIdentity();
  brondex::setStandingLoader(brondexh::loadCallerStanding);
  brondex::setEmptyEntryFormat(brondexh::emptyScoreEntry);
  brondex::runTrapped([] {
    brondex::doorStartUp();
    playGame();
  });
}

}  // namespace quirdel
