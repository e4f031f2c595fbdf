// The turn screen as the caller receives it and as the sysop sees it, for an
// ANSI and a plain caller with each local colour choice.
#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace scripted {
namespace {

struct TurnScreenCase {
  const char* name;
  bool ansiCaller;
  const char* words;  // the colour keyword, if any
};

constexpr TurnScreenCase kCases[] = {
    {"ansi_default", true, ""},    {"ansi_nocolor", true, "NOCOLOR"},
    {"ansi_color", true, "COLOR"}, {"plain_default", false, ""},
    {"plain_nocolor", false, "NOCOLOR"}, {"plain_color", false, "COLOR"},
};

class TurnScreen : public DoorFixture, public ::testing::WithParamInterface<TurnScreenCase> {};

TEST_P(TurnScreen, MatchesGoldenBytesAndScreens) {
  const TurnScreenCase& c = GetParam();
  writeDoorSys(DoorSysCaller{.ansi = c.ansiCaller});
  setCommandWords(c.words);

  std::size_t turnStart = 0;
  std::string turnBytes;
  std::string localScreen;
  machine.type(Side::kCaller, "N");
  machine.typeChosen(Side::kCaller, [&] {
    turnStart = machine.sent().size();
    return "\r";
  });
  machine.typeChosen(Side::kCaller, [&] {
    turnBytes = machine.sent().substr(turnStart);
    localScreen = screenWithAttributes(machine.screen());
    return "!";
  });
  machine.type(Side::kCaller, "\rY\r");
  EXPECT_EQ(runCall(), 0);

  expectGolden(std::string("turn_") + c.name + ".bytes", visibleBytes(turnBytes));
  expectGolden(std::string("turn_") + c.name + ".caller", decodedScreen(turnBytes));
  expectGolden(std::string("turn_") + c.name + ".local", localScreen);
}

INSTANTIATE_TEST_SUITE_P(Callers, TurnScreen, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scripted
