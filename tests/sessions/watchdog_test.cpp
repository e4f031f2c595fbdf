// Whole calls that end by the watchdog: the caller's time running out (also
// across midnight), an idle caller, the sysop's hot keys and a lost carrier.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "brondex/output.h"
#include "brondex/session.h"
#include "brondex/watchdog.h"
#include "sessions/session_helpers.h"
#include "support/door_fixture.h"
#include "support/session_fixture.h"

namespace scripted {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr double kTwoSecondsInTicks = 36 / 18.2;

// A wait of n ticks lasts between n - 1 and n tick periods.
void expectTwoSecondWait(double from, double to) {
  EXPECT_GE(to - from, 35 / 18.2);
  EXPECT_LE(to - from, kTwoSecondsInTicks + 1e-6);
}

// Times at which sends holding `text` reached the caller.
std::vector<double> timesOf(const ScriptedMachine& machine, const std::string& text) {
  std::vector<double> times;
  for (const auto& send : machine.sends()) {
    if (send.what.find(text) != std::string::npos) times.push_back(send.atSeconds);
  }
  return times;
}

class Watchdog : public DoorFixture {};

struct TimeLimitCase {
  const char* name;
  const char* startTime;
};

constexpr TimeLimitCase kTimeLimitCases[] = {{"Morning", "10:00:00"}, {"AcrossMidnight", "23:58:30"}};

class TimeLimit : public DoorFixture, public ::testing::WithParamInterface<TimeLimitCase> {};

TEST_P(TimeLimit, WarnsAtThreeTwoAndOneMinutesAndEndsAtZero) {
  machine.setDateTime("01-15-2026", GetParam().startTime);
  writeDoorSys(DoorSysCaller{.secondsAllowed = 3 * 60 + 59});

  EXPECT_EQ(runCall(), 0);  // the caller never answers the first question

  const std::vector<double> warnings = timesOf(machine, "minutes left!");
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_LE(warnings[0], 1.0);  // the start-up's first poll
  EXPECT_DOUBLE_EQ(warnings[1], 60.0);
  EXPECT_DOUBLE_EQ(warnings[2], 120.0);
  const std::string shown = visibleBytes(machine.sent());
  // In blinking light red; the line end printed first takes the
  // auto-colouring request, so the warning itself shows uncoloured.
  for (const char* minutes : {"3", "2", "1"}) {
    EXPECT_THAT(machine.sent(), HasSubstr(std::string("\r\n\x1b[0;1;5;31;40mOnly (") + minutes +
                                          ") minutes left!\r\n"));
  }
  const std::vector<double> timeUp = timesOf(machine, "Your time is up!");
  ASSERT_EQ(timeUp.size(), 1u);
  EXPECT_DOUBLE_EQ(timeUp[0], 180.0);
  // Two seconds' pause, then the closing screen with its three one-second dots.
  EXPECT_NEAR(machine.exitAt(), 180.0 + kTwoSecondsInTicks + 3 * 18 / 18.2, 0.1);
  EXPECT_EQ(countOf(machine.sent(), "Returning you to"), 1u);
  EXPECT_THAT(shown, Not(HasSubstr("idle")));
}

INSTANTIATE_TEST_SUITE_P(Starts, TimeLimit, ::testing::ValuesIn(kTimeLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct IdleCase {
  const char* name;
  double keyAfterSeconds;  // after the poll that followed the last key
  bool endsIdle;
};

constexpr IdleCase kIdleCases[] = {{"KeyAfter299Seconds", 299, false},
                                   {"KeyAfter300Seconds", 300, true}};

class Idle : public DoorFixture, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(Idle, EndsThreeHundredSecondsAfterThePollThatFollowedTheLastKey) {
  const IdleCase& c = GetParam();
  machine.type(Side::kCaller, "");
  // The instructions answer ends at 6 s; the next poll restarts the clock.
  machine.typeAt(Side::kCaller, 5.0, "N");
  machine.typeAt(Side::kCaller, 6.0, "\r");
  machine.typeAt(Side::kCaller, 6.0 + c.keyAfterSeconds, "!");
  machine.typeAt(Side::kCaller, 7.0 + c.keyAfterSeconds, "\r");
  machine.typeAt(Side::kCaller, 8.0 + c.keyAfterSeconds, "Y");
  machine.typeAt(Side::kCaller, 9.0 + c.keyAfterSeconds, "\r");

  EXPECT_EQ(runCall(), 0);
  const std::vector<double> idleEnd = timesOf(machine, "You have been idle too long.");
  if (c.endsIdle) {
    ASSERT_EQ(idleEnd.size(), 1u);
    EXPECT_DOUBLE_EQ(idleEnd[0], 306.0);
    EXPECT_EQ(countOf(machine.sent(), "Do you want to quit "), 0u);
  } else {
    EXPECT_TRUE(idleEnd.empty());
    EXPECT_EQ(countOf(machine.sent(), "Do you want to quit "), 1u);
  }
  EXPECT_EQ(countOf(machine.sent(), "Returning you to"), 1u);
}

TEST_F(Watchdog, IdleCallerWithNoKeyAtAllIsEndedAfterFiveMinutes) {
  EXPECT_EQ(runCall(), 0);
  const std::vector<double> idleEnd = timesOf(machine, "You have been idle too long.");
  ASSERT_EQ(idleEnd.size(), 1u);
  // The clock starts at the first poll, after the start-up's first time slice.
  EXPECT_DOUBLE_EQ(idleEnd[0], 301.0);
}

// A silent caller costs the door a wake-up at each moment the watchdog has
// something to do (each whole minute of the time left, the idle end), not
// one a second: five minutes at the first question are a handful of slices.
TEST_F(Watchdog, ASilentCallerLetsTheDoorSleepBetweenTheWatchdogsMoments) {
  writeDoorSys(DoorSysCaller{.secondsAllowed = 10 * 60 + 30});
  EXPECT_EQ(runCall(), 0);
  const std::vector<double> idleEnd = timesOf(machine, "You have been idle too long.");
  ASSERT_EQ(idleEnd.size(), 1u);
  EXPECT_DOUBLE_EQ(idleEnd[0], 301.0);
  EXPECT_LE(machine.timeSlicesReleased(), 20);
}

INSTANTIATE_TEST_SUITE_P(Boundary, Idle, ::testing::ValuesIn(kIdleCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct HotKeyCase {
  const char* name;
  std::string_view key;
};

const HotKeyCase kHotKeys[] = {{"F8", std::string_view("\0B", 2)},
                               {"AltH", std::string_view("\0#", 2)},
                               {"AltX", std::string_view("\0-", 2)}};

class HotKey : public DoorFixture, public ::testing::WithParamInterface<HotKeyCase> {};

TEST_P(HotKey, EndsTheDoorInTheMiddleOfALineWithTheClosingScreen) {
  machine.typeKey(Side::kLocal, std::string_view("\0;", 2));  // F1: dropped
  machine.type(Side::kCaller, "Y");
  machine.typeKey(Side::kLocal, GetParam().key);

  EXPECT_EQ(runCall(), 0);
  EXPECT_THAT(machine.sent(), HasSubstr("Y"));
  EXPECT_EQ(countOf(machine.sent(), "Returning you to"), 1u);
  EXPECT_EQ(countOf(machine.sent(), "How to play"), 0u);  // the answer was never finished
  for (const auto& event : machine.lineEvents()) EXPECT_NE(event.what, "dtr off");
  EXPECT_EQ(machine.lineEvents().back().what, "close");
  EXPECT_EQ(machine.exitCode(), 0);
  EXPECT_FALSE(machine.breakKeysHooked());
}

INSTANTIATE_TEST_SUITE_P(SysopKeys, HotKey, ::testing::ValuesIn(kHotKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// The line events of a hang-up after a lost carrier, from the first DTR drop.
std::vector<std::string> hangUpEvents(const ScriptedMachine& machine, double& firstCommand,
                                      double& secondCommand) {
  std::vector<std::string> events;
  bool started = false;
  for (const auto& event : machine.lineEvents()) {
    if (event.what == "dtr off") started = true;
    if (!started) continue;
    events.push_back(event.what);
    if (event.what == "modem +++AT\r\n") firstCommand = event.atSeconds;
    if (event.what == "modem +++ATH1\r\n") secondCommand = event.atSeconds;
  }
  return events;
}

const std::vector<std::string> kHangUp = {"dtr off", "watch 0", "purge", "modem +++AT\r\n",
                                          "purge", "modem +++ATH1\r\n", "close"};

TEST_F(Watchdog, CarrierLostDuringOutputHangsUpWithoutTheClosingScreen) {
  std::size_t cutAt = 0;
  machine.type(Side::kCaller, "N");
  machine.typeChosen(Side::kCaller, [&] {
    cutAt = machine.sent().size() + 100;  // in the middle of the turn screen
    machine.dropCarrierAfterSent(cutAt);
    return "\r";
  });

  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(machine.sent().size(), cutAt);
  EXPECT_THAT(machine.localTranscript(), ::testing::EndsWith("Carrier Lost!\r\n"));
  EXPECT_EQ(countOf(machine.localTranscript(), "Returning you to"), 0u);
  double first = 0;
  double second = 0;
  EXPECT_EQ(hangUpEvents(machine, first, second), kHangUp);
  expectTwoSecondWait(first, second);
  // Where the cut-off output left the sysop's cursor, in blinking light red.
  const sys::TextScreen& screen = machine.screenAtExit();
  bool shown = false;
  for (int row = 1; row <= 24 && !shown; ++row) {
    const std::size_t at = screen.rowText(row).find("Carrier Lost!");
    if (at == std::string::npos) continue;
    shown = true;
    EXPECT_EQ(screen.cell(row, static_cast<int>(at) + 1).attr, 0x8C);
  }
  EXPECT_TRUE(shown);
}

TEST_F(Watchdog, CarrierLostDuringTheClosingScreenEndsItThere) {
  machine.type(Side::kCaller, "N\r!\rY");
  machine.typeChosen(Side::kCaller, [&] {
    // The closing screen's dots go out at 0, 1 and 2 seconds from here.
    machine.dropCarrierAt(machine.now() + 1.5);
    return "\r";
  });

  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(countOf(machine.sent(), "m ."), 2u);  // the third coloured dot never went out
  EXPECT_THAT(machine.localTranscript(), ::testing::EndsWith("m .Carrier Lost!\r\n"));
  double first = 0;
  double second = 0;
  EXPECT_EQ(hangUpEvents(machine, first, second), kHangUp);
  expectTwoSecondWait(first, second);
}

TEST_F(Watchdog, LocalCallerNeverLosesCarrierOrHangsUp) {
  setCommandWords("LOCAL");
  machine.dropCarrierAt(1.0);
  machine.type(Side::kLocal, "N\r!\rY\r");

  EXPECT_EQ(runCall(), 0);
  EXPECT_TRUE(machine.sent().empty());
  EXPECT_EQ(countOf(machine.localTranscript(), "Returning you to"), 1u);
  EXPECT_TRUE(std::any_of(machine.lineEvents().begin(), machine.lineEvents().end(),
                          [](const auto& event) { return event.what == "open 0"; }));
  for (const auto& event : machine.lineEvents()) {
    EXPECT_NE(event.what, "dtr off");
    EXPECT_NE(event.what, "close");
  }
}

class TimeCheck : public SessionFixture {};

TEST_F(TimeCheck, SecondsLeftCountsTheDayOnceMidnightHasPassed) {
  machine.setDateTime("01-15-2026", "23:50:00");
  startSession(SessionSetup{.secondsAllowed = 3600});
  machine.setDateTime("01-16-2026", "00:10:00");
  brondex::checkTimeLeft();
  EXPECT_EQ(brondex::session.secondsLeft, 2400);
  EXPECT_EQ(brondex::session.minutesLeftShown, 40);
}

TEST_F(TimeCheck, CountJumpingFromOneToMinusOneStillEnds) {
  startSession(SessionSetup{.secondsAllowed = 90});
  brondex::checkTimeLeft();
  EXPECT_EQ(brondex::session.lastWarnedMinutes, 1);
  machine.waitTicks(static_cast<std::int32_t>(std::ceil(100 * 18.2)));  // no check meanwhile
  EXPECT_EQ(expectDoorEnds([] { brondex::checkTimeLeft(); }), 0);
  EXPECT_THAT(machine.sent(), HasSubstr("Your time is up!"));
}

TEST_F(TimeCheck, CallerStartingWithUnderAMinuteIsWarnedOnlyAtMinusOne) {
  startSession(SessionSetup{.secondsAllowed = 30});
  brondex::checkTimeLeft();
  EXPECT_EQ(brondex::session.minutesLeftShown, 0);
  EXPECT_TRUE(machine.sent().empty());
  machine.waitTicks(static_cast<std::int32_t>(std::ceil(31 * 18.2)));
  EXPECT_EQ(expectDoorEnds([] { brondex::checkTimeLeft(); }), 0);
  EXPECT_THAT(machine.sent(), HasSubstr("Your time is up!"));
}

// The seconds a waiting door may sleep: to the next whole minute of the time
// left, the idle end or midnight, whichever comes first.
struct DueCase {
  const char* name;
  std::int32_t secondsLeft;
  std::int32_t idleSecondsLeft;
  std::int32_t secondOfDay;
  std::int32_t due;
};

constexpr DueCase kDueCases[] = {
    {"MinuteTurnsNextSecond", 120, 300, 36000, 1},
    {"MinuteJustTurned", 179, 300, 36000, 60},
    {"HalfAMinuteIn", 3630, 300, 36000, 31},
    {"TimeUpNextSecond", 0, 300, 36000, 1},
    {"NegativeMinutesRoundDown", -1, 300, 36000, 60},
    {"NegativeOnAMinute", -60, 300, 36000, 1},
    {"IdleEndFirst", 3630, 5, 36000, 5},
    {"IdleEndNextSecond", 3630, 1, 36000, 1},
    {"IdleAlreadyDue", 3630, 0, 36000, 1},
    {"MidnightFirst", 3630, 300, 86390, 10},
    {"MidnightNextSecond", 3630, 300, 86399, 1},
    {"JustPastMidnight", 30, 300, 0, 31},
};

class WatchdogDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(WatchdogDue, IsTheFirstSecondAnyCheckCanComeOutOtherwise) {
  const DueCase& c = GetParam();
  EXPECT_EQ(brondex::secondsUntilWatchdogDue(c.secondsLeft, c.idleSecondsLeft, c.secondOfDay), c.due);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, WatchdogDue, ::testing::ValuesIn(kDueCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scripted
