// Whole calls of the game: solved and lost puzzles, answers that cost no
// move, the help, score and quit keys, and the play-again question.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "brondex/session.h"
#include "sessions/session_helpers.h"
#include "support/door_fixture.h"

namespace scripted {
namespace {

using ::testing::HasSubstr;

class GameFlow : public DoorFixture {
 protected:
  GameFlow() {
    writePuzzles({"a cat"});
    machine.type(Side::kCaller, "N\r");  // no instructions
  }

  // The caller reads the screen into `rows`, then quits the call with "!" and "y".
  void quitAfterReading(std::vector<std::string>& rows) {
    machine.typeChosen(Side::kCaller, [this, &rows] {
      rows = rowsOf(callerScreen());
      return "!";
    });
    machine.type(Side::kCaller, "\ry\r");
  }

  // The caller's screen when the door asks whether to play again, after the
  // offer of the score list has been declined.
  void snapshotAtPlayAgain() {
    machine.type(Side::kCaller, "N\r");
    machine.typeChosen(Side::kCaller, [this] {
      playAgainScreen = rowsOf(callerScreen());
      playAgainLocal = machine.screen();
      return "n";
    });
    machine.type(Side::kCaller, "\r");
  }

  std::vector<std::string> playAgainScreen;
  sys::TextScreen playAgainLocal;
};

TEST_F(GameFlow, SolvedPuzzleScoresTenPerPositionAndTwoHundredMore) {
  typeMove(machine, 'A', /*lowerCase=*/true);
  typeMove(machine, 'C');
  typeMove(machine, 'T', /*lowerCase=*/true);
  snapshotAtPlayAgain();

  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(brondex::session.gameScore, 20 + 10 + 10 + 200);
  EXPECT_EQ(countOf(machine.sent(), "Nice going... you got one!"), 3u);

  // Below the last move's message: the rows again, the progress row now the
  // whole saying, then the new total and the play-again question.
  EXPECT_EQ(rowsAfter(playAgainScreen, "Nice going... you got one!"),
            (std::vector<std::string>{"", "A CAT", quirdel::puzzle.cipherRow.substr(0, 5), "",
                                      "Your total is now 240 points.",
                                      "See the score list (Y/n) N",
                                      std::string(24, ' ') + "Do you want to play again (Y/n)"}));
  EXPECT_THAT(machine.sent(),
              HasSubstr("Your total is now \x1b[0;1;31;40m240\x1b[0;1;32;40m points."));
}

TEST_F(GameFlow, LostPuzzleShowsTheSayingBelowTheLastMessage) {
  for (int move = 0; move < 25; ++move) typeMissedMove(machine);
  snapshotAtPlayAgain();

  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(brondex::session.gameScore, 0);
  EXPECT_EQ(countOf(machine.sent(), "You missed this one... try again."), 25u);
  // One redraw per move: the screen after the 25th move is not redrawn.
  // Start-up, opening screen, 25 turns and the closing screen clear it.
  EXPECT_EQ(countOf(machine.sent(), "\x1b[2J"), 2u + 25u + 1u);

  EXPECT_EQ(rowsAfter(playAgainScreen, "Your score is: 0").at(0), "Moves left: 1");
  // The progress row (nothing found) and the saying itself in place of the cipher row.
  EXPECT_EQ(rowsAfter(playAgainScreen, "You missed this one... try again."),
            (std::vector<std::string>{"", "", "A CAT", "", "Your total is now 0 points.",
                                      "See the score list (Y/n) N",
                                      std::string(24, ' ') + "Do you want to play again (Y/n)"}));
  const int sayingRow = rowNumberOf(playAgainLocal, "A CAT");
  ASSERT_GT(sayingRow, 1);
  EXPECT_EQ(playAgainLocal.cell(sayingRow, 1).attr, 0x0A);
  EXPECT_EQ(playAgainLocal.cell(sayingRow - 1, 1).attr, 0x0B);
}

TEST_F(GameFlow, TwentyFifthMoveThatSolvesCountsAsSolved) {
  for (int move = 0; move < 22; ++move) typeMissedMove(machine);
  typeMove(machine, 'A');
  typeMove(machine, 'C');
  typeMove(machine, 'T');
  snapshotAtPlayAgain();

  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(brondex::session.gameScore, 240);
  EXPECT_EQ(rowsAfter(playAgainScreen, "Nice going... you got one!").at(1), "A CAT");
}

TEST_F(GameFlow, EmptyAnswersRedrawWithoutCostingAMove) {
  machine.type(Side::kCaller, "\r");             // empty first answer
  machine.typeChosen(Side::kCaller, [] { return std::string(1, absentCipherLetter()); });
  machine.type(Side::kCaller, "\r\r");           // empty second answer
  std::vector<std::string> screen;
  quitAfterReading(screen);

  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(countOf(machine.sent(), "Replace which letter:"), 3u);
  EXPECT_EQ(countOf(machine.sent(), "try again"), 0u);
  EXPECT_EQ(rowsAfter(screen, "Your score is: 0").at(0), "Moves left: 25");
}

// Enter pressed 2,000 times ahead on a terminal that sends CR LF: the first
// CR is an empty answer and redraws the turn screen once; that prompt throws
// the rest away, the dropped LFs with it, instead of stopping at each LF.
TEST_F(GameFlow, EnterTypedAheadAsCrLfRedrawsTheTurnScreenOnce) {
  std::string typedAhead;
  for (int press = 0; press < 2000; ++press) typedAhead += "\r\n";
  machine.typeKey(Side::kCaller, typedAhead);
  std::vector<std::string> screen;
  quitAfterReading(screen);

  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(countOf(machine.sent(), "Replace which letter:"), 2u);
  EXPECT_EQ(rowsAfter(screen, "Your score is: 0").at(0), "Moves left: 25");
}

TEST_F(GameFlow, QuitAnsweredNoGoesBackAndYesEndsWithTheClosingScreen) {
  machine.type(Side::kCaller, "!\rn\r");
  std::vector<std::string> backAtTurn;
  quitAfterReading(backAtTurn);

  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(countOf(machine.sent(), "Do you want to quit "), 2u);
  EXPECT_EQ(rowsAfter(backAtTurn, "Your score is: 0").at(0), "Moves left: 25");

  const std::vector<std::string> closing = rowsOf(decodedScreen(machine.sent()));
  const std::string title = "Q U I R D E L";
  EXPECT_EQ(closing[1], std::string(34, ' ') + title);
  EXPECT_EQ(closing[3], std::string(16, ' ') + "Puzzles crafted by Quirdel team - come back soon!");
  EXPECT_EQ(closing[6], "Returning you to The Test BBS, thanks for playing Cryptogram Door . . .");
  // The sysop saw the same closing screen before the door cleared it.
  EXPECT_EQ(rowsOf(machine.screenAtExit().dump())[6], closing[6]);
  EXPECT_EQ(machine.screen().rowText(7), std::string(80, ' '));
  EXPECT_EQ(machine.lineEvents().back().what, "close");
}

TEST_F(GameFlow, HelpScoreAndQuitKeysCountOnlyAsTheFirstAnswer) {
  machine.type(Side::kCaller, "?\r");
  machine.type(Side::kCaller, "Q");  // leaves the pager: the short help fits one page
  machine.type(Side::kCaller, "$\r");
  machine.type(Side::kCaller, " ");  // the pause below the score list
  machine.typeChosen(Side::kCaller, [] { return std::string(1, absentCipherLetter()); });
  machine.type(Side::kCaller, "\r?\r");  // "?" as the second answer is a letter like any other
  std::vector<std::string> screen;
  quitAfterReading(screen);

  EXPECT_EQ(runCall(), 0);
  EXPECT_THAT(machine.sent(), HasSubstr("Name a letter, then the letter it stands for."));
  EXPECT_EQ(countOf(machine.sent(), "You missed this one... try again."), 1u);
  EXPECT_EQ(rowsAfter(screen, "Your score is: 0").at(0), "Moves left: 24");
}

// The sysop's list of running doors learns of each change of the caller's
// minutes and doing, and is never told the same twice running.
TEST_F(GameFlow, WatchIsToldTheCallerTheMinutesAndThePagerAndScoreList) {
  machine.type(Side::kCaller, "?\r");
  machine.type(Side::kCaller, "Q");
  machine.type(Side::kCaller, "$\r");
  machine.type(Side::kCaller, " ");
  std::vector<std::string> screen;
  quitAfterReading(screen);

  EXPECT_EQ(runCall(), 0);
  const std::vector<sys::DoorNote>& notes = machine.doorNotes();
  ASSERT_FALSE(notes.empty());
  std::vector<sys::CallerActivity> activities;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].nodeNumber, 1);
    EXPECT_EQ(notes[i].callerName, "JOHN SMITH");
    EXPECT_TRUE(notes[i].minutesLeft == 60 || notes[i].minutesLeft == 59) << notes[i].minutesLeft;
    if (i > 0) {
      EXPECT_FALSE(notes[i] == notes[i - 1]) << "note " << i << " repeats";
    }
    if (activities.empty() || activities.back() != notes[i].activity) {
      activities.push_back(notes[i].activity);
    }
  }
  EXPECT_EQ(notes.back().minutesLeft, 59);
  using enum sys::CallerActivity;
  EXPECT_EQ(activities, (std::vector<sys::CallerActivity>{kPrompt, kPager, kPrompt, kScoreList, kPrompt}));
}

TEST_F(GameFlow, PlayAgainOnEmptyAnswerStartsADifferentPuzzle) {
  writePuzzles({"a cat", "a dog"});
  std::string firstSaying;
  std::string secondSaying;
  machine.typeChosen(Side::kCaller, [&] {
    firstSaying = quirdel::puzzle.saying.substr(0, 5);
    return "!";
  });
  machine.type(Side::kCaller, "\rN\r");
  for (int move = 0; move < 25; ++move) typeMissedMove(machine);
  machine.type(Side::kCaller, "N\r");  // no score list
  machine.type(Side::kCaller, "\r");   // an empty answer plays again
  machine.typeChosen(Side::kCaller, [&] {
    secondSaying = quirdel::puzzle.saying.substr(0, 5);
    return "!";
  });
  machine.type(Side::kCaller, "\rY\r");

  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(countOf(machine.sent(), "Do you want to play again "), 1u);
  EXPECT_TRUE(firstSaying == "A CAT" || firstSaying == "A DOG") << firstSaying;
  EXPECT_TRUE(secondSaying == "A CAT" || secondSaying == "A DOG") << secondSaying;
  EXPECT_NE(firstSaying, secondSaying);
}

TEST_F(GameFlow, MissingPuzzleFileIsTrappedAndLogged) {
  std::filesystem::remove(directory / "QUIRDEL.DAT");
  EXPECT_EQ(runCall(), 0);
  // Error 53 (file not found) reported locally with its description line.
  EXPECT_THAT(machine.localTranscript(), HasSubstr("Error 53 in Line 4200  Description 69"));
  std::ifstream log(directory / "BRONDEX.ERR");
  std::string line;
  std::getline(log, line);
  EXPECT_THAT(line, ::testing::StartsWith("QUIRDEL Error 53 in Line 4200 on 01-15-2026 at 10:00:"));
  EXPECT_THAT(line, ::testing::EndsWith(".\r"));
  EXPECT_EQ(line.size(), std::string("QUIRDEL Error 53 in Line 4200 on 01-15-2026 at 10:00:00.\r").size());
}

}  // namespace
}  // namespace scripted
