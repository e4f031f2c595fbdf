// Which line the door talks to its caller on: a serial port, its own standard
// input and output, or a socket handed down by the BBS, as the STDIO and
// SOCKET:n keywords, DOOR32.SYS and DOOR.SYS's COM0: forms choose it; and the
// hang-up, which only a serial line's modem gets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "brondex/call_state.h"
#include "brondex/session.h"
#include "brondex/start_up.h"
#include "quirdel/identity.h"
#include "sessions/session_helpers.h"
#include "support/door_fixture.h"

namespace scripted {
namespace {

using brondex::callState;
using brondex::session;
using sys::LineKind;

std::string door32Sys(const std::string& commType, const std::string& handle,
                      const std::string& emulation = "1") {
  // comm type, handle, speed, BBS software, user record, real name, alias,
  // security level, minutes left, emulation, node
  return commType + "\r\n" + handle + "\r\n38400\r\nSomeBBS 1.0\r\n7\r\nAnn Lee\r\nann\r\n" +
         "20\r\n45\r\n" + emulation + "\r\n4\r\n";
}

struct LineCase {
  const char* name;
  const char* dropFileName;  // "" keeps the fixture's DOOR.SYS
  std::string dropFile;
  const char* words;
  std::vector<int> openSockets;
  LineKind kind;
  int socketHandle;
  std::int16_t comPort;
  std::int16_t noModem;
  std::vector<int> unconnectedSockets = {};
};

const LineCase kCases[] = {
    {"SerialFromDoorSys", "", "", "", {}, LineKind::kSerial, -1, 1, 0},
    {"StdioKeywordOverDoorSysPort", "", "", "STDIO", {}, LineKind::kStdio, -1, 1, 1},
    {"StdioKeywordMakesALocalDropFileRemote", "DOOR32.SYS", door32Sys("0", "0"), "STDIO", {},
     LineKind::kStdio, -1, 1, 1},
    {"SocketKeyword", "", "", "SOCKET:7", {7}, LineKind::kSocket, 7, 1, 1},
    {"Door32Socket", "DOOR32.SYS", door32Sys("2", "5"), "", {5}, LineKind::kSocket, 5, 1, 1},
    {"Door32HandleThatIsNoSocketFallsBackToStdio", "DOOR32.SYS", door32Sys("2", "-1"), "", {},
     LineKind::kStdio, -1, 1, 1},
    {"Door32Serial", "DOOR32.SYS", door32Sys("1", "2"), "", {}, LineKind::kSerial, -1, 2, 0},
    {"Door32Local", "DOOR32.SYS", door32Sys("0", "3"), "", {}, LineKind::kSerial, -1, 0, 1},
    // WWIV on Linux: comm type 0 with the caller's connected socket on line 2.
    {"Door32LocalOnAConnectedSocketIsTheSocket", "DOOR32.SYS", door32Sys("0", "6"), "", {6},
     LineKind::kSocket, 6, 1, 1},
    {"Door32LocalOnASocketWithoutAPeerStaysLocal", "DOOR32.SYS", door32Sys("0", "6"), "", {},
     LineKind::kSerial, -1, 0, 1, {6}},
    {"Door32LocalKeepsTheSocketKeyword", "DOOR32.SYS", door32Sys("0", "6"), "SOCKET:7", {6, 7},
     LineKind::kSocket, 7, 1, 1},
    {"Door32SocketWithoutAPeerIsStillTheLine", "DOOR32.SYS", door32Sys("2", "5"), "", {},
     LineKind::kSocket, 5, 1, 1, {5}},
    {"DoorSysComZeroStdio", "DOOR.SYS", "COM0:STDIO\r\n0\r\n\r\n1\r\n", "", {}, LineKind::kStdio,
     -1, 1, 1},
    {"DoorSysComZeroSocket", "DOOR.SYS", "COM0:SOCKET9\r\n0\r\n\r\n1\r\n", "", {9},
     LineKind::kSocket, 9, 1, 1},
};

class CallerLineChoice : public DoorFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CallerLineChoice, ReachesTheLineAndTheRecord) {
  const LineCase& c = GetParam();
  if (std::string(c.dropFileName) != "") {
    writeFile("QUIRDEL.CFG", std::string(c.dropFileName) + "\r\nThe Test BBS\r\nSam Sysop\r\n\r\n\r\n");
    writeFile(c.dropFileName, c.dropFile);
  }
  setCommandWords(c.words);
  machine.setOpenSockets(c.openSockets);
  machine.setUnconnectedSockets(c.unconnectedSockets);
  quirdel::setProgramIdentity();
  brondex::doorStartUp();

  EXPECT_EQ(machine.lineChoice().kind, c.kind);
  EXPECT_EQ(machine.lineChoice().socketHandle, c.socketHandle);
  EXPECT_EQ(callState.callerLine.choice, machine.lineChoice());
  EXPECT_EQ(session.comPort, c.comPort);
  EXPECT_EQ(session.noModem, c.noModem);
}

INSTANTIATE_TEST_SUITE_P(Lines, CallerLineChoice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Door32 : public DoorFixture {};

TEST_F(Door32, GivesTheCallerTheTimeTheEmulationAndTheNode) {
  writeFile("QUIRDEL.CFG", "DOOR32.SYS\r\nThe Test BBS\r\nSam Sysop\r\n\r\n\r\n");
  // LF line ends and a trailing blank line 12, as some packages write it.
  writeFile("DOOR32.SYS", "2\n5\n38400\nSomeBBS\n7\nAnn Lee\nann\n20\n45\n0\n4\n\n");
  machine.setOpenSockets({5});
  quirdel::setProgramIdentity();
  brondex::doorStartUp();
  EXPECT_EQ(session.callerName, "ANN LEE");
  EXPECT_EQ(session.secondsAllowed, 45 * 60);
  EXPECT_EQ(session.ansiEnabled, 0);
  EXPECT_EQ(session.nodeNumber, 4);
  EXPECT_EQ(session.baudRate, 38400);
}

// The carrier drops in the middle of the game's first screen; a serial line
// has a modem to hang up, standard I/O and a socket have none, and the door
// leaves at once.
struct HangUpCase {
  const char* name;
  const char* words;
  bool modemCommands;
};

const HangUpCase kHangUps[] = {
    {"Serial", "", true}, {"Stdio", "STDIO", false}, {"Socket", "SOCKET:7", false}};

class HangUpByLine : public DoorFixture, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUpByLine, OnlyAModemGetsTheHangUpCommands) {
  setCommandWords(GetParam().words);
  machine.setOpenSockets({7});
  double cutAt = 0;
  machine.type(Side::kCaller, "N");
  machine.typeChosen(Side::kCaller, [&] {
    cutAt = machine.now();
    machine.dropCarrierAfterSent(machine.sent().size() + 50);
    return "\r";
  });

  EXPECT_EQ(runCall(), 0);
  EXPECT_THAT(machine.localTranscript(), ::testing::EndsWith("Carrier Lost!\r\n"));
  const auto& events = machine.lineEvents();
  const auto modem = std::count_if(events.begin(), events.end(), [](const auto& event) {
    return event.what.starts_with("modem ") || event.what == "dtr off";
  });
  if (GetParam().modemCommands) {
    EXPECT_EQ(modem, 3);  // DTR off, +++AT, +++ATH1
    EXPECT_GT(machine.exitAt() - cutAt, 3.8);
  } else {
    EXPECT_EQ(modem, 0);
    EXPECT_LT(machine.exitAt() - cutAt, 0.01);  // no waiting for a modem that is not there
  }
  EXPECT_EQ(events.back().what, "close");
}

INSTANTIATE_TEST_SUITE_P(Lines, HangUpByLine, ::testing::ValuesIn(kHangUps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scripted
