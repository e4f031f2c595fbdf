// The opening screen as the caller sees it: centred title and credits, the
// year from the clock, and the version line around message 1.
#include <gtest/gtest.h>

#include <sstream>

#include "brondex/opening_screen.h"
#include "brondex/session.h"
#include "quirdel/identity.h"
#include "support/session_fixture.h"

namespace scripted {
namespace {

std::vector<std::string> rows(const std::string& bytes) {
  sys::TextScreen screen;
  sys::AnsiConsole terminal(screen, sys::AnsiConsole::Options{.formFeedClears = true});
  terminal.write(bytes);
  std::vector<std::string> shown;
  for (int row = 1; row <= 25; ++row) {
    std::string text = screen.rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    shown.push_back(text);
  }
  return shown;
}

class OpeningScreen : public SessionFixture {
 protected:
  // The clock is set before the session starts, so no time has run out.
  void startAt(const char* date, const char* time) {
    machine.setDateTime(date, time);
    startSession();
    quirdel::setProgramIdentity();
    brondex::session.configLine1Text = "Cryptogram Door";
  }
};

TEST_F(OpeningScreen, ShowsTitleCreditsAndVersionCentred) {
  startAt("03-07-1996", "21:04:09");
  brondex::showOpeningScreen();
  const std::vector<std::string> shown = rows(machine.sent());
  const std::vector<std::string> expected = {
      std::string(34, ' ') + "Q U I R D E L",
      "",
      std::string(24, ' ') + "Created by the Quirdel developers",
      std::string(29, ' ') + "Copyright (c) 1996-1996",
      std::string(31, ' ') + "All rights reserved",
      "",
      "",
      std::string(26, ' ') + "v2.5  -- Cryptogram Door --",
      std::string(31, ' ') + "Decode the sayings!",
      std::string(33, ' ') + "25 moves a game",
      std::string(30, ' ') + "Ten points a letter.",
      std::string(34, ' ') + "Good luck now",
  };
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 12), expected);
  EXPECT_EQ(shown[12], "");
  // Four empty lines end it: the next text starts on row 17.
  EXPECT_EQ(machine.screen().cursor().row, 17);
}

TEST_F(OpeningScreen, TheYearFollowsTheClockAndAnEmptyCreditNameLeavesTheLabel) {
  startAt("01-01-2031", "00:00:01");
  brondex::session.creditName.clear();
  brondex::showOpeningScreen();
  const std::vector<std::string> shown = rows(machine.sent());
  EXPECT_EQ(shown[2], std::string(35, ' ') + "Created by");  // the label keeps its blank
  EXPECT_EQ(shown[3], std::string(29, ' ') + "Copyright (c) 1996-2031");
}

}  // namespace
}  // namespace scripted
