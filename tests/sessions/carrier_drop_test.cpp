// A lost carrier at every point of one whole call. The call goes through each
// phase of the door (start-up, opening screen, the instructions question, the
// help through the pager, a missed and a solving move, the recorded game and
// the score list, the play-again question and the closing screen); it is run
// once whole to count its sends and polls, then once for each of them with the
// carrier cut right there. Every cut must end the door by the lost-carrier
// path: "Carrier Lost!" for the sysop, the modem hung up, nothing more for the
// caller, exit code 0, and a score file that is either the old one or the one
// with the game recorded, never a part. Drops by time cover the start-up
// before the line is watched, the error trap and the fatal exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sessions/fresh_call.h"
#include "sessions/session_helpers.h"
#include "support/door_fixture.h"

namespace scripted {
namespace {

constexpr char kCarrierLost[] = "Carrier Lost!\r\n";
constexpr char kClosingLine[] = "Returning you to";
constexpr char kScoreOffer[] = "See the score list";
constexpr char kNewTotal[] = "Your total is now";
const std::vector<std::string> kHangUp = {"dtr off", "watch 0", "purge", "modem +++AT\r\n",
                                          "purge", "modem +++ATH1\r\n", "close"};
// More reports than this for one kind of cut would only repeat the first.
constexpr int kReportedFailures = 5;

// Thirty lines: two pages, and the pager wants the last one seen.
std::string twoPageHelp() {
  std::string help;
  for (int line = 1; line <= 30; ++line) help += "Help line " + std::to_string(line) + "\r\n";
  return help;
}

std::string puzzleRecord(std::string saying) {
  saying.resize(quirdel::kSayingBytes, ' ');
  return saying + "\r\n";
}

Files callInstallation() {
  std::string doorSys;
  const std::vector<std::string> lines = {"COM1:", "38400", "", "1", "", "", "", "", "",
                                          "JOHN SMITH", "", "", "", "", "", "", "", "3600",
                                          "", "GR"};
  for (const std::string& line : lines) doorSys += line + "\r\n";
  return {{"BRONDEX.TXT", testDataFile("BRONDEX.TXT")},
          {"QUIRDEL.SCR", testDataFile("QUIRDEL.SCR")},
          {"QUIRDEL.CFG", "DOOR.SYS\r\nThe Test BBS\r\nSam Sysop\r\n\r\n\r\n"},
          {"QUIRDEL.HLP", twoPageHelp()},
          {"QUIRDEL.DAT", puzzleRecord("I")},
          {"DOOR.SYS", doorSys}};
}

// The caller's side of the whole call, key by key.
void typeWholeCall(ScriptedMachine& machine) {
  machine.type(Side::kCaller, "N\r");        // no instructions
  machine.type(Side::kCaller, "?\r3Q");      // the help: page down to its end, then leave
  typeMissedMove(machine);
  typeMove(machine, 'I');                     // solves the saying
  machine.type(Side::kCaller, "Y\r ");        // the score list, and the key below it
  machine.type(Side::kCaller, "N\r");         // no more: the closing screen
}

// The whole call, on a modem line or on standard I/O; and calls that go
// wrong: the error trap (no puzzle file) or the fatal exit (no help file for
// the instructions), each with its pause before the end.
struct Scenario {
  const char* name;
  const char* removedFile;  // or nullptr
  void (*typeCall)(ScriptedMachine&);
  const char* commandTail = "QUIRDEL.CFG";
};

const Scenario kWholeCall = {"WholeCall", nullptr, typeWholeCall};
const Scenario kTimedScenarios[] = {
    kWholeCall,
    {"WholeCallOnStdio", nullptr, typeWholeCall, "QUIRDEL.CFG STDIO"},
    {"ErrorTrap", "QUIRDEL.DAT", [](ScriptedMachine& m) { m.type(Side::kCaller, "N\r"); }},
    {"FatalExit", "QUIRDEL.HLP", [](ScriptedMachine& m) { m.type(Side::kCaller, "Y\r"); }},
};

Files scenarioInstallation(const Scenario& scenario) {
  Files files = callInstallation();
  if (scenario.removedFile != nullptr) files.erase(scenario.removedFile);
  return files;
}

// What one run left: the machine's records and the installation's files.
struct CallRecord {
  CallOutcome outcome;
  std::string sent;
  std::string offeredAfterDrop;
  std::string transcript;
  std::vector<std::string> lineEvents;
  std::size_t polls = 0;
  std::size_t sends = 0;
  std::vector<std::string> sendList;
  double exitAt = 0;
  std::int16_t machineExitCode = -1;
  bool modem = false;
  Files files;
};

struct Cut {
  enum class Kind { kNone, kAtPoll, kAfterSends, kAtSeconds } kind = Kind::kNone;
  std::size_t point = 0;
  double seconds = 0;
};

class CarrierDrop : public DoorFixture {
 protected:
  CallRecord runCut(const Scenario& scenario, const Cut& cut) {
    replaceInstallation(directory, scenarioInstallation(scenario));
    ScriptedMachine fresh;
    prepareMachine(fresh, directory, scenario.commandTail);
    scenario.typeCall(fresh);
    switch (cut.kind) {
      case Cut::Kind::kAtPoll: fresh.dropCarrierAtPoll(cut.point); break;
      case Cut::Kind::kAfterSends: fresh.dropCarrierAfterSends(cut.point); break;
      case Cut::Kind::kAtSeconds: fresh.dropCarrierAt(cut.seconds); break;
      case Cut::Kind::kNone: break;
    }
    CallRecord run;
    run.outcome = runWholeCall();
    run.sent = fresh.sent();
    run.offeredAfterDrop = fresh.offeredAfterDrop();
    run.transcript = fresh.localTranscript();
    for (const auto& event : fresh.lineEvents()) run.lineEvents.push_back(event.what);
    run.polls = fresh.polls();
    run.sends = fresh.sendCalls();
    for (const auto& send : fresh.sends()) run.sendList.push_back(send.what);
    run.exitAt = fresh.exitAt();
    run.machineExitCode = fresh.exitCode();
    run.modem = fresh.hasModem();
    run.files = installationFiles(directory);
    return run;
  }

  // The call uncut: what every cut run of it is measured against.
  CallRecord uncut(const Scenario& scenario) {
    CallRecord whole = runCut(scenario, Cut{});
    EXPECT_EQ(whole.outcome.end, CallEnd::kInOrder) << whole.outcome.detail;
    EXPECT_EQ(countOf(whole.transcript, kCarrierLost), 0u);
    EXPECT_THAT(whole.sent, ::testing::HasSubstr(kClosingLine));
    return whole;
  }

  // What is wrong with a cut run, or "" when it ended as a lost carrier must.
  // A carrier check ends every output and every poll: a cut at one of those
  // points leaves nothing more to offer the line, a drop during a pause the
  // one output that follows the pause, never more (no closing screen, not
  // even the rest of a page).
  enum class Offer { kNothing, kOneOutput };
  static std::string faultOf(const CallRecord& run, const CallRecord& whole, Offer mayOffer) {
    if (run.outcome.end != CallEnd::kInOrder) return "ended without endDoor: " + run.outcome.detail;
    if (run.outcome.exitCode != 0 || run.machineExitCode != 0) return "exit code not 0";
    if (!run.transcript.ends_with(kCarrierLost) || countOf(run.transcript, kCarrierLost) != 1) {
      return "no single \"Carrier Lost!\" at the end for the sysop";
    }
    // A modem is hung up once, at the end; a line without one is closed.
    const std::vector<std::string> ending =
        run.modem ? kHangUp : std::vector<std::string>{"close"};
    if (run.lineEvents.size() < ending.size() ||
        !std::equal(ending.begin(), ending.end(), run.lineEvents.end() - ending.size()) ||
        std::count(run.lineEvents.begin(), run.lineEvents.end(), "dtr off") != (run.modem ? 1 : 0)) {
      return "the line was not hung up once, at the end";
    }
    // Up to the cut the call is the uncut call; after it nothing new is shown.
    const std::string shown =
        run.transcript.substr(0, run.transcript.size() - std::string_view(kCarrierLost).size());
    if (!whole.transcript.starts_with(shown)) return "the sysop saw what the call never shows";
    if (!whole.sent.starts_with(run.sent)) return "the caller got what the call never sends";
    const bool nextOutput = mayOffer == Offer::kOneOutput && run.sends < whole.sendList.size() &&
                            run.offeredAfterDrop == whole.sendList[run.sends];
    if (!run.offeredAfterDrop.empty() && !nextOutput) {
      return "offered after the carrier was gone: " + visibleBytes(run.offeredAfterDrop);
    }
    return filesFault(run, whole);
  }

  // The score file is the old one, or the recorded one once the game was
  // stored (the new total follows the storing); the bulletins come with it
  // or not at all; the error log has the uncut call's line once the report
  // was shown, and nothing before.
  static std::string filesFault(const CallRecord& run, const CallRecord& whole) {
    const bool stored = run.transcript.find(kNewTotal) != std::string::npos;
    const std::string& score = run.files.at("QUIRDEL.SCR");
    if (!isWholeScoreFile(score)) return "a broken score file:\n" + visibleBytes(score);
    const std::string expected = stored ? whole.files.at("QUIRDEL.SCR") : testDataFile("QUIRDEL.SCR");
    if (score != expected) {
      return std::string(stored ? "the game was not recorded" : "the score file changed") + ":\n" +
             visibleBytes(score);
    }
    for (const char* bulletin : {"QUIRDEL.BUL", "QUIRDEL.ANS"}) {
      const auto found = run.files.find(bulletin);
      if (stored != (found != run.files.end())) return std::string(bulletin) + " stored or not";
      if (stored && found->second != whole.files.at(bulletin)) return std::string("a broken ") + bulletin;
    }
    const bool reported = run.transcript.find("Error ") != std::string::npos;
    const auto log = run.files.find("BRONDEX.ERR");
    if (reported != (log != run.files.end())) return "the error log written or not";
    if (reported && log->second != whole.files.at("BRONDEX.ERR")) return "a broken error log";
    return "";
  }

  // Reports the first few faulty cuts; more would only repeat them.
  void expectNoFault(const std::string& fault, const std::string& cut, const CallRecord& run) {
    if (fault.empty() || ++failures_ > kReportedFailures) return;
    const std::size_t tail = std::min<std::size_t>(200, run.transcript.size());
    ADD_FAILURE() << cut << ": " << fault << "\nlast the sysop saw: "
                  << visibleBytes(run.transcript.substr(run.transcript.size() - tail));
  }

 private:
  int failures_ = 0;
};

struct PointCase {
  const char* name;
  Cut::Kind kind;
};

constexpr PointCase kPointCases[] = {{"AtEachPoll", Cut::Kind::kAtPoll},
                                     {"AfterEachSend", Cut::Kind::kAfterSends}};

void PrintTo(const PointCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const Scenario& c, std::ostream* out) { *out << c.name; }

class CarrierDropPoints : public CarrierDrop, public ::testing::WithParamInterface<PointCase> {};

TEST_P(CarrierDropPoints, EndsByTheLostCarrierPathWithTheScoreFileWhole) {
  const CallRecord whole = uncut(kWholeCall);
  // The call really reaches each phase; a cut in one it skipped would go untried.
  for (const char* phase :
       {"Q U I R D E L", "Do you want instructions", "Line 23 of 30", "Line 30 of 30",
        "You missed this one", "Nice going", kNewTotal, kScoreOffer,
        "Quirdel Top Twelve", "ress any key to go on", "Do you want to play again"}) {
    EXPECT_THAT(whole.sent, ::testing::HasSubstr(phase));
  }
  ASSERT_NE(whole.files.at("QUIRDEL.SCR"), testDataFile("QUIRDEL.SCR")) << "game not recorded";

  const bool atPoll = GetParam().kind == Cut::Kind::kAtPoll;
  // Polls count from 1. A drop after the last send is still seen: a carrier
  // check follows every output, the closing screen's last line too.
  const std::size_t first = atPoll ? 1 : 0;
  const std::size_t last = atPoll ? whole.polls : whole.sends;
  std::size_t storedRuns = 0;
  for (std::size_t point = first; point <= last; ++point) {
    const CallRecord run = runCut(kWholeCall, Cut{GetParam().kind, point, 0});
    expectNoFault(faultOf(run, whole, Offer::kNothing),
                  std::string(GetParam().name) + " " + std::to_string(point) + " of " +
                      std::to_string(last),
                  run);
    if (run.transcript.find(kNewTotal) != std::string::npos) ++storedRuns;
  }
  // Cuts fell on both sides of the storing of the game.
  EXPECT_GT(storedRuns, 0u);
  EXPECT_LT(storedRuns, last - first + 1);
}

INSTANTIATE_TEST_SUITE_P(WholeCall, CarrierDropPoints, ::testing::ValuesIn(kPointCases),
                         [](const auto& info) { return std::string(info.param.name); });

class CarrierDropTimes : public CarrierDrop, public ::testing::WithParamInterface<Scenario> {};

// A carrier that drops at any moment up to the last check of the call, by
// steps of a quarter second: in the start-up before the line is even opened,
// at a prompt, during the error trap's report and its pause, during the
// fatal exit's message and its pause, during the closing screen's dots.
TEST_P(CarrierDropTimes, EveryMomentUpToTheEndTakesTheLostCarrierPath) {
  const CallRecord whole = uncut(GetParam());
  ASSERT_GT(whole.exitAt, 3.0);
  constexpr double kStepSeconds = 0.25;
  bool droppedBeforeTheLine = false;
  bool droppedAfterAReport = false;
  for (double at = 0; at <= whole.exitAt; at += kStepSeconds) {
    const CallRecord run = runCut(GetParam(), Cut{Cut::Kind::kAtSeconds, 0, at});
    expectNoFault(faultOf(run, whole, Offer::kOneOutput),
                  std::string(GetParam().name) + " at " + std::to_string(at) + " s",
                  run);
    droppedBeforeTheLine |= run.sent.empty();
    droppedAfterAReport |= run.transcript.find("Error 53 in Line") != std::string::npos ||
                           run.transcript.find("File not found: QUIRDEL.HLP") != std::string::npos;
  }
  EXPECT_TRUE(droppedBeforeTheLine) << "no drop fell before the first output";
  if (GetParam().removedFile != nullptr) {
    EXPECT_TRUE(droppedAfterAReport) << "no drop fell after the report";
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, CarrierDropTimes, ::testing::ValuesIn(kTimedScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits that keep the runs above from hanging: a call that would go on
// is stopped with RunawayDoor, which the door's trap cannot take for one of
// its failures.
struct RunawayCase {
  const char* name;
  double virtualSeconds;
  std::size_t looks;
};

// A waiting door sleeps until its watchdog is due, so the whole idle call
// below is a few dozen looks: the look limit is set well under that.
constexpr RunawayCase kRunawayCases[] = {{"PastItsVirtualTime", 60, kRunawayLooks},
                                         {"PastItsLooks", kRunawayVirtualSeconds, 40}};

void PrintTo(const RunawayCase& c, std::ostream* out) { *out << c.name; }

class RunawayGuard : public DoorFixture, public ::testing::WithParamInterface<RunawayCase> {};

TEST_P(RunawayGuard, StopsACallThatWouldGoOn) {
  // No caller ever answers: the door waits five minutes for the idle end.
  ScriptedMachine fresh;
  prepareMachine(fresh, directory);
  fresh.limitRun(GetParam().virtualSeconds, GetParam().looks);
  const CallOutcome outcome = runWholeCall();
  EXPECT_EQ(outcome.end, CallEnd::kRunaway) << outcome.detail;
  EXPECT_LE(fresh.now(), GetParam().virtualSeconds + 1);
  EXPECT_FALSE(std::filesystem::exists(directory / "BRONDEX.ERR")) << "the trap took it";
}

INSTANTIATE_TEST_SUITE_P(Limits, RunawayGuard, ::testing::ValuesIn(kRunawayCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scripted
