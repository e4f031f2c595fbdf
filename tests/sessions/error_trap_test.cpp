// The error trap, the error log and the fatal exit on the scripted machine:
// the report on the sysop's screen with its description line, the pause, the
// line appended to BRONDEX.ERR, the door's ordinary end after it, the error
// numbers that system and C++ failures carry, and what happens when the end
// itself fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "brondex/door_ended.h"
#include "brondex/error_trap.h"
#include "brondex/session.h"
#include "brondex/start_up.h"
#include "brondexh/score_file.h"
#include "brondexh/score_keeper.h"
#include "quirdel/game.h"
#include "quirdel/identity.h"
#include "sessions/session_helpers.h"
#include "support/door_fixture.h"
#include "support/expect_door_ends.h"
#include "support/file_bytes.h"
#include "support/replaced_lines.h"
#include "system/failure.h"
#include "system/files.h"
#include "system/machine.h"

namespace scripted {
namespace {

using brondex::session;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Stands in for the scripted machine's clock and speaker and passes every
// call on, keeping the sysop's screen as it stood at each tone and at the
// start of each wait: the moments between outputs that the screen at the end
// no longer shows.
class PauseWatch final : public sys::Clock, public sys::Speaker {
 public:
  struct Moment {
    bool tone = false;  // a tone, else a wait
    std::int32_t ticks = 0;
    double atSeconds = 0;     // virtual time when it began
    sys::TextScreen screen;   // the sysop's screen then
    std::string dateAfter;    // the clock when it was over
    std::string timeAfter;
  };

  explicit PauseWatch(ScriptedMachine& scripted)
      : scripted_(scripted),
        machine_{*this, scripted.console(), scripted, scripted, *this, scripted} {
    sys::installMachine(&machine_);
  }
  ~PauseWatch() override { sys::installMachine(&scripted_.machine()); }
  PauseWatch(const PauseWatch&) = delete;
  PauseWatch& operator=(const PauseWatch&) = delete;

  std::uint32_t timerTicks() override { return scripted_.timerTicks(); }
  std::int64_t microseconds() override { return scripted_.microseconds(); }
  void waitTicks(std::int32_t ticks) override {
    moments.push_back({false, ticks, scripted_.now(), scripted_.screen(), "", ""});
    if (atWait) atWait(moments.back());
    scripted_.waitTicks(ticks);
    noteTheEnd();
  }
  std::string timeOfDay() override { return scripted_.timeOfDay(); }
  std::string date() override { return scripted_.date(); }
  void tone(std::int16_t hertz, std::int32_t ticks) override {
    moments.push_back({true, ticks, scripted_.now(), scripted_.screen(), "", ""});
    scripted_.tone(hertz, ticks);
    noteTheEnd();
  }
  void beep() override { scripted_.beep(); }

  // The index of the first wait of `ticks` from `from` on; moments.size() if none.
  std::size_t firstWait(std::int32_t ticks, std::size_t from = 0) const {
    for (std::size_t i = from; i < moments.size(); ++i) {
      if (!moments[i].tone && moments[i].ticks == ticks) return i;
    }
    return moments.size();
  }

  // Runs at the start of each wait, before its time passes.
  std::function<void(const Moment&)> atWait;
  std::vector<Moment> moments;

 private:
  void noteTheEnd() {
    moments.back().dateAfter = scripted_.date();
    moments.back().timeAfter = scripted_.timeOfDay();
  }

  ScriptedMachine& scripted_;
  sys::Machine machine_;
};

constexpr std::int32_t kThreeSecondsInTicks = 54;

// The test message file, with line `number` (1-based) replaced by `text`.
std::string messageFileWith(std::size_t number, const std::string& text) {
  return withLinesReplaced(fileBytes(std::filesystem::path(QUIRDEL_TEST_DATA) / "BRONDEX.TXT"),
                           {{number, text}});
}

// The first `count` lines of the test message file.
std::string messageFileOf(int count) {
  std::istringstream lines(fileBytes(std::filesystem::path(QUIRDEL_TEST_DATA) / "BRONDEX.TXT"));
  std::string kept;
  int at = 0;
  for (std::string line; at < count && std::getline(lines, line); ++at) kept += line + "\n";
  return kept;
}

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Table cases show by their names in test output.
template <typename Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class ErrorTrap : public DoorFixture {
 protected:
  ErrorTrap() {
    quirdel::setProgramIdentity();
    brondex::setStandingLoader(brondexh::loadCallerStanding);
    brondex::setEmptyEntryFormat(brondexh::emptyScoreEntry);
  }

  // The door started for the fixture's caller, on port 1.
  void startUp() {
    try {
      brondex::doorStartUp();
    } catch (const brondex::DoorEnded&) {
      FAIL() << "the start-up ended the door:\n" << machine.localTranscript();
    }
  }

  // Runs the game, whose ending must fail with `errorNumber` instead of
  // ending the door in order.
  void expectEndingFails(std::int16_t errorNumber) {
    try {
      quirdel::runGame();
      ADD_FAILURE() << "runGame returned";
    } catch (const sys::Failure& failure) {
      EXPECT_EQ(failure.errorNumber(), errorNumber);
    } catch (const brondex::DoorEnded&) {
      ADD_FAILURE() << "the door ended in order, yet its closing screen could not be shown";
    }
  }

  std::string errorLog() const { return fileBytes(directory / "BRONDEX.ERR"); }

  PauseWatch pauses{machine};
};

// The numbers with a description line of their own, as runs in line order.
struct NumberRun {
  int first;
  int last;
};

constexpr NumberRun kDescribedRuns[] = {{1, 14},  {16, 20}, {24, 27}, {29, 30},
                                        {33, 33}, {35, 35}, {37, 38}, {40, 40},
                                        {50, 59}, {61, 64}, {67, 76}};

TEST(DescriptionLineTest, FiftyFourNumbersTakeLines36To89AndAllOthersLine90) {
  std::map<int, int> lineOf;
  int line = 36;
  for (const NumberRun& run : kDescribedRuns) {
    for (int number = run.first; number <= run.last; ++number) lineOf[number] = line++;
  }
  ASSERT_EQ(lineOf.size(), 54u);
  ASSERT_EQ(line, 90);
  for (int number = -40; number <= 400; ++number) {
    const int expected = lineOf.contains(number) ? lineOf[number] : 90;
    ASSERT_EQ(brondex::descriptionLine(static_cast<std::int16_t>(number)), expected)
        << "error " << number;
  }
  ASSERT_EQ(brondex::descriptionLine(32767), 90);
  ASSERT_EQ(brondex::descriptionLine(-32768), 90);
}

struct ReportCase {
  std::int16_t errorNumber;
  std::int32_t location;
  const char* report;
  const char* logged;  // the log line up to the date
};

const ReportCase kReportCases[] = {
    {53, 60105, "Error 53 in Line 60105  Description 69", "BRONDEX Error 53 in Line 60105 on "},
    {53, 120, "Error 53 in Line 120  Description 69", "QUIRDEL Error 53 in Line 120 on "},
    // Line 76 as the sysop wrote it.
    {61, 60412, "Error 61 in Line 60412  Disk full.", "BRONDEX Error 61 in Line 60412 on "},
    {1, 59999, "Error 1 in Line 59999  Description 36", "QUIRDEL Error 1 in Line 59999 on "},
    {1, 60000, "Error 1 in Line 60000  Description 36", "BRONDEX Error 1 in Line 60000 on "},
    {76, 0, "Error 76 in Line 0  Description 89", "QUIRDEL Error 76 in Line 0 on "},
    {15, 4200, "Error 15 in Line 4200  Description 90", "QUIRDEL Error 15 in Line 4200 on "},
    {255, 70000, "Error 255 in Line 70000  Description 90", "BRONDEX Error 255 in Line 70000 on "},
};

TEST_F(ErrorTrap, ReportOnTheSysopsScreenThenThreeSecondsThenTheLogLine) {
  writeFile("BRONDEX.TXT", messageFileWith(76, "Disk full."));
  startUp();
  std::size_t logSizeAtPause = 0;
  pauses.atWait = [this, &logSizeAtPause](const PauseWatch::Moment&) {
    logSizeAtPause = errorLog().size();
  };

  std::vector<std::string> expectedLog;
  for (const ReportCase& c : kReportCases) {
    SCOPED_TRACE(c.report);
    const std::size_t shownBefore = machine.localTranscript().size();
    const std::string sentBefore = machine.sent();
    const std::size_t logBefore = errorLog().size();
    const std::size_t momentsBefore = pauses.moments.size();

    brondex::logError(sys::Failure(c.errorNumber, c.location));

    EXPECT_EQ(machine.localTranscript().substr(shownBefore), std::string(c.report) + "\r\n");
    EXPECT_EQ(machine.sent(), sentBefore) << "the caller is not sent the report";

    // One wait of three seconds, with the report shown and nothing logged yet.
    ASSERT_EQ(pauses.moments.size(), momentsBefore + 1);
    const PauseWatch::Moment& pause = pauses.moments.back();
    EXPECT_FALSE(pause.tone);
    EXPECT_EQ(pause.ticks, kThreeSecondsInTicks);
    EXPECT_GT(rowNumberOf(pause.screen, c.report), 0);
    EXPECT_EQ(logSizeAtPause, logBefore);

    // The line is appended below the earlier ones, dated when it is written.
    expectedLog.push_back(std::string(c.logged) + pause.dateAfter + " at " + pause.timeAfter + ".");
    EXPECT_EQ(linesOf(errorLog()), expectedLog);
  }
}

TEST_F(ErrorTrap, LogLineCarriesTheDateAndTimeOfWriting) {
  startUp();
  machine.setDateTime("12-31-1999", "23:59:58");
  brondex::logError(sys::Failure(53, 60105));
  // Written after the pause: the next day.
  EXPECT_TRUE(std::regex_match(
      errorLog(), std::regex("BRONDEX Error 53 in Line 60105 on 01-01-2000 at 00:00:0[01]\\.\r\n")))
      << errorLog();
}

TEST_F(ErrorTrap, LogIsCreatedWhenMissingAndLaterLinesGoBelow) {
  startUp();
  ASSERT_FALSE(std::filesystem::exists(directory / "BRONDEX.ERR"));
  brondex::logError(sys::Failure(53, 120));
  ASSERT_EQ(linesOf(errorLog()).size(), 1u);

  const std::string earlier = "QUIRDEL Error 62 in Line 4200 on 01-01-2025 at 09:00:00.\r\n";
  writeFile("BRONDEX.ERR", earlier);
  brondex::logError(sys::Failure(70, 60300));
  const std::vector<std::string> lines = linesOf(errorLog());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0] + "\r\n", earlier);
  EXPECT_THAT(lines[1], ::testing::StartsWith("BRONDEX Error 70 in Line 60300 on "));
}

TEST_F(ErrorTrap, LogLivesInTheLibDirectory) {
  std::filesystem::create_directory(directory / "lib");
  std::filesystem::rename(directory / "BRONDEX.TXT", directory / "lib" / "BRONDEX.TXT");
  machine.setEnvironment("LIB", (directory / "lib").string());
  startUp();
  brondex::logError(sys::Failure(53, 120));
  EXPECT_FALSE(std::filesystem::exists(directory / "BRONDEX.ERR"));
  EXPECT_THAT(fileBytes(directory / "lib" / "BRONDEX.ERR"),
              ::testing::StartsWith("QUIRDEL Error 53 in Line 120 on "));
}

// The puzzle file is gone when the first puzzle is drawn: the caller is on
// the line, sees nothing of the report and gets the ordinary closing screen.
TEST_F(ErrorTrap, GameFailureIsReportedToTheSysopOnlyThenTheDoorEndsInOrder) {
  std::filesystem::remove(directory / "QUIRDEL.DAT");
  machine.type(Side::kCaller, "N\r");
  std::size_t logSizeAtPause = 0;
  pauses.atWait = [this, &logSizeAtPause](const PauseWatch::Moment& moment) {
    if (moment.ticks == kThreeSecondsInTicks) logSizeAtPause = errorLog().size();
  };

  EXPECT_EQ(runCall(), 0);

  const std::string& shown = machine.localTranscript();
  std::smatch report;
  ASSERT_TRUE(std::regex_search(shown, report, std::regex("Error 53 in Line (\\d+)  (.*)\r\n")));
  const std::string location = report[1];
  EXPECT_LT(std::stol(location), 60000) << "the puzzle belongs to the game";
  EXPECT_EQ(report[2], "Description 69");
  EXPECT_THAT(machine.sent(), Not(HasSubstr("Error 53")));

  const std::size_t pause = pauses.firstWait(kThreeSecondsInTicks);
  ASSERT_LT(pause, pauses.moments.size());
  EXPECT_EQ(logSizeAtPause, 0u);
  EXPECT_TRUE(std::regex_match(
      errorLog(), std::regex("QUIRDEL Error 53 in Line " + location + " on 01-15-2026 at " +
                             pauses.moments[pause].timeAfter + "\\.\r\n")))
      << errorLog();

  // Nothing reaches the caller during the pause; the closing screen after it.
  const double pauseStart = pauses.moments[pause].atSeconds;
  for (const auto& send : machine.sends()) {
    EXPECT_FALSE(send.atSeconds > pauseStart && send.atSeconds < pauseStart + 53 / 18.2)
        << "sent during the pause: " << visibleBytes(send.what);
  }
  const std::size_t closing = shown.find("Q U I R D E L", shown.find("Error 53"));
  EXPECT_NE(closing, std::string::npos) << "no closing screen after the report";
  EXPECT_THAT(callerScreen(),
              HasSubstr("Returning you to The Test BBS, thanks for playing Cryptogram Door . . ."));
  EXPECT_EQ(machine.lineEvents().back().what, "close");
  EXPECT_EQ(machine.exitCode(), 0);
}

// A door the BBS started without a terminal shows its report nowhere: a
// failure trapped at start-up leaves one line on standard error too, with
// the failure's own words where it has them, besides its log line. Later
// failures are the log's alone.
struct StartUpTrapCase {
  const char* name;
  enum class Fault { kPortRefused, kShortDoorConfig, kPuzzleFileGone } fault;
  const char* standardError;  // "": none
  const char* logged;         // the log line up to the date
};

const StartUpTrapCase kStartUpTrapCases[] = {
    {"PortThatCannotBeOpened", StartUpTrapCase::Fault::kPortRefused,
     "quirdel: cannot open /dev/ttyS0 (COM1): Permission denied (BRONDEX Error 70 in Line 60100)",
     "BRONDEX Error 70 in Line 60100 on "},
    {"DoorConfigurationCutShort", StartUpTrapCase::Fault::kShortDoorConfig,
     "quirdel: Description 77 (BRONDEX Error 62 in Line 60110)",
     "BRONDEX Error 62 in Line 60110 on "},
    {"PuzzleFileGoneAfterTheStartUp", StartUpTrapCase::Fault::kPuzzleFileGone, "",
     "QUIRDEL Error 53 in Line "},
};

class StartUpTrap : public ErrorTrap, public ::testing::WithParamInterface<StartUpTrapCase> {};

INSTANTIATE_TEST_SUITE_P(ErrorTrap, StartUpTrap, ::testing::ValuesIn(kStartUpTrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(StartUpTrap, GoesToStandardErrorAndTheLog) {
  const StartUpTrapCase& c = GetParam();
  switch (c.fault) {
    case StartUpTrapCase::Fault::kPortRefused:
      machine.failPortOpen(sys::kErrorPermissionDenied,
                           "cannot open /dev/ttyS0 (COM1): Permission denied");
      break;
    case StartUpTrapCase::Fault::kShortDoorConfig:
      writeFile("QUIRDEL.CFG", "DOOR.SYS\r\nThe Test BBS\r\n");
      break;
    case StartUpTrapCase::Fault::kPuzzleFileGone:
      std::filesystem::remove(directory / "QUIRDEL.DAT");
      machine.type(Side::kCaller, "N\r");
      break;
  }
  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(machine.exitCode(), 0);
  if (*c.standardError == '\0') {
    EXPECT_THAT(machine.standardError(), IsEmpty());
  } else {
    EXPECT_THAT(machine.standardError(), ElementsAre(c.standardError));
  }
  EXPECT_EQ(linesOf(errorLog()).size(), 1u) << errorLog();
  EXPECT_THAT(errorLog(), ::testing::StartsWith(c.logged));
  // A port that would not open is no lost carrier.
  EXPECT_THAT(machine.localTranscript(), Not(HasSubstr("Carrier")));
}

// A path of many KiB is cut on standard error; the error stays readable.
TEST_F(ErrorTrap, StartUpLineOnStandardErrorIsBounded) {
  machine.setCommandTail(std::string(5000, 'N') + ".CFG");
  EXPECT_EQ(runCall(), 0);
  ASSERT_EQ(machine.standardError().size(), 1u);
  const std::string& line = machine.standardError().front();
  EXPECT_LE(line.size(), 500u);
  EXPECT_THAT(line, ::testing::StartsWith("quirdel: missing or unreadable file NNNN"));
  EXPECT_THAT(line, ::testing::EndsWith("NNN... (BRONDEX Error 53 in Line 60110)"));
}

// When the log cannot be written the door still ends in order.
TEST_F(ErrorTrap, LogThatCannotBeWrittenStillEndsTheDoor) {
  std::filesystem::remove(directory / "QUIRDEL.DAT");
  std::filesystem::create_directory(directory / "BRONDEX.ERR");
  machine.type(Side::kCaller, "N\r");
  EXPECT_EQ(runCall(), 0);
  EXPECT_THAT(machine.localTranscript(), HasSubstr("Error 53 in Line "));
  EXPECT_THAT(callerScreen(), HasSubstr("Returning you to The Test BBS"));
  EXPECT_EQ(machine.exitCode(), 0);
}

// The log is not written through a link (one made the door append outside
// its directory) and never waits (a FIFO without a reader held it). The
// failure to log is shown on the sysop's screen once, with the error log's
// own location, and not logged or trapped again; the door ends in order.
enum class LogStandIn { kLink, kDanglingLink, kFifo };

struct UnwritableLogCase {
  const char* name;
  LogStandIn standIn;
  std::int16_t errorNumber;
};

const UnwritableLogCase kUnwritableLogCases[] = {
    {"Link", LogStandIn::kLink, 70},
    {"DanglingLink", LogStandIn::kDanglingLink, 70},
    {"FifoWithoutReader", LogStandIn::kFifo, 57},
};

class UnwritableLog : public ErrorTrap, public ::testing::WithParamInterface<UnwritableLogCase> {};

TEST_P(UnwritableLog, IsReportedOnceAndNotWrittenAndTheDoorEndsInOrder) {
  const UnwritableLogCase& c = GetParam();
  const std::filesystem::path outside = directory / "OUTSIDE.TXT";
  const std::filesystem::path log = directory / "BRONDEX.ERR";
  if (c.standIn == LogStandIn::kFifo) {
    ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
  } else {
    if (c.standIn == LogStandIn::kLink) writeFile("OUTSIDE.TXT", "kept\r\n");
    std::filesystem::create_symlink(outside, log);
  }
  startUp();
  const std::size_t shownBefore = machine.localTranscript().size();
  EXPECT_EQ(expectDoorEnds([] {
              brondex::runTrapped([] {
                const sys::AtLocation here(4321);
                sys::raiseFailure(sys::kErrorFileNotFound);
              });
            }),
            0);
  const std::string shown = machine.localTranscript().substr(shownBefore);
  EXPECT_THAT(shown, ::testing::StartsWith(
                         "Error 53 in Line 4321  Description 69\r\nError " +
                         std::to_string(c.errorNumber) + " in Line 60300  Description " +
                         std::to_string(brondex::descriptionLine(c.errorNumber)) + "\r\n"));
  EXPECT_EQ(countOf(shown, "Error "), 2u);
  EXPECT_THAT(callerScreen(), HasSubstr("Returning you to The Test BBS"));
  if (c.standIn == LogStandIn::kLink) {
    EXPECT_EQ(fileBytes(outside), "kept\r\n");
  } else if (c.standIn == LogStandIn::kDanglingLink) {
    EXPECT_FALSE(std::filesystem::exists(outside));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, UnwritableLog, ::testing::ValuesIn(kUnwritableLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CppFailureCase {
  const char* name;
  void (*fail)();
  std::int16_t errorNumber;
  const char* description;  // its line of the test message file
};

const CppFailureCase kCppFailureCases[] = {
    {"OutOfRange", [] { (void)std::string("ab").at(5); }, 9, "Description 44"},
    {"BadAlloc", [] { throw std::bad_alloc(); }, 7, "Description 42"},
    {"BadArrayNewLength",
     [] {
       volatile long count = -1;
       delete[] new int[static_cast<std::size_t>(count) / 2];
     },
     7, "Description 42"},
    {"LengthError",
     [] {
       std::string text;
       text.reserve(text.max_size() + 1);
     },
     14, "Description 49"},
    {"OverflowError", [] { (void)std::bitset<100>().set().to_ulong(); }, 6, "Description 41"},
    {"OtherFailure", [] { throw std::runtime_error("something else"); }, 5, "Description 40"},
};

class CppFailure : public ErrorTrap, public ::testing::WithParamInterface<CppFailureCase> {};

INSTANTIATE_TEST_SUITE_P(ErrorTrap, CppFailure, ::testing::ValuesIn(kCppFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CppFailure, ErrorNumberForTheFailure) {
  try {
    GetParam().fail();
    FAIL() << "nothing thrown";
  } catch (const std::exception& failure) {
    EXPECT_EQ(brondex::errorNumberFor(failure), GetParam().errorNumber);
  }
}

TEST_P(CppFailure, IsTrappedWhereItArose) {
  const CppFailureCase& c = GetParam();
  startUp();
  const std::size_t shownBefore = machine.localTranscript().size();
  EXPECT_EQ(expectDoorEnds([&c] {
              brondex::runTrapped([&c] {
                sys::markLocation(4321);
                c.fail();
              });
            }),
            0);
  const std::string number = std::to_string(c.errorNumber);
  EXPECT_THAT(machine.localTranscript().substr(shownBefore),
              ::testing::StartsWith("Error " + number + " in Line 4321  " + c.description +
                                    "\r\n"));
  EXPECT_THAT(errorLog(), ::testing::StartsWith("QUIRDEL Error " + number + " in Line 4321 on "));
  EXPECT_THAT(callerScreen(), HasSubstr("Returning you to The Test BBS"));
}

// The errno table itself is checked with the file layer; here a full disk
// reaches the trap as error 61 at the operation that wrote.
TEST_F(ErrorTrap, FullDiskIsError61WhereTheWriteWas) {
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  startUp();
  const std::size_t shownBefore = machine.localTranscript().size();
  EXPECT_EQ(expectDoorEnds([] {
              brondex::runTrapped([] {
                const sys::AtLocation here(60777);
                sys::appendToFile("/dev/full", "a line\r\n");
              });
            }),
            0);
  EXPECT_THAT(machine.localTranscript().substr(shownBefore),
              ::testing::StartsWith("Error 61 in Line 60777  Description 76\r\n"));
  EXPECT_THAT(errorLog(), ::testing::StartsWith("BRONDEX Error 61 in Line 60777 on "));
}

struct FatalExitCase {
  const char* name;
  const char* commandTail;  // nullptr: the fixture's
  std::int16_t dosMajor;
  const char* removed;  // a file taken away, or nullptr
  bool wantsHelp;       // the caller asks for the instructions
  const char* message;
  // At start-up the sysop learns of it on standard error too, and of a
  // missing file in the log; "" for none.
  const char* standardError;
  const char* logged;
};

const FatalExitCase kFatalExitCases[] = {
    {"DosTooOld", nullptr, 3, nullptr, false, "This door needs DOS 3.10 or later.",
     "quirdel: This door needs DOS 3.10 or later.", ""},
    {"NoCommandLine", "", 6, nullptr, false, "Usage: QUIRDEL QUIRDEL.CFG [LOCAL]",
     "quirdel: Usage: QUIRDEL QUIRDEL.CFG [LOCAL]", ""},
    {"NoDoorConfiguration", "NONE.CFG", 6, nullptr, false, "File not found: NONE.CFG",
     "quirdel: missing or unreadable file NONE.CFG (BRONDEX Error 53 in Line 60110)",
     "BRONDEX Error 53 in Line 60110 on 01-15-2026 at 10:00:01.\r\n"},
    // The tone sounds whatever the sound settings say.
    {"NoDropFileWithSoundOff", "QUIRDEL.CFG NOSOUND", 6, "DOOR.SYS", false,
     "File not found: DOOR.SYS",
     "quirdel: missing or unreadable file DOOR.SYS (BRONDEX Error 53 in Line 60100)",
     "BRONDEX Error 53 in Line 60100 on 01-15-2026 at 10:00:01.\r\n"},
    // The pager's: the caller is on the line, the start-up is over.
    {"NoHelpFile", nullptr, 6, "QUIRDEL.HLP", true, "File not found: QUIRDEL.HLP", "", ""},
};

class FatalExit : public ErrorTrap, public ::testing::WithParamInterface<FatalExitCase> {};

INSTANTIATE_TEST_SUITE_P(ErrorTrap, FatalExit, ::testing::ValuesIn(kFatalExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FatalExit, ClearedScreenToneBlinkingMessageThreeSecondsThenTheClosingScreen) {
  const FatalExitCase& c = GetParam();
  if (c.commandTail != nullptr) machine.setCommandTail(c.commandTail);
  machine.setDosVersion(c.dosMajor, 0);
  if (c.removed != nullptr) std::filesystem::remove(directory / c.removed);
  if (c.wantsHelp) {
    // Well after the question is up, past the type-ahead it throws away.
    machine.typeAt(Side::kCaller, 10.0, "Y");
    machine.typeAt(Side::kCaller, 10.5, "\r");
  }
  machine.console().consoleWrite("Left on the screen by the BBS\r\n");

  EXPECT_EQ(runCall(), 0);
  EXPECT_EQ(machine.exitCode(), 0);

  ASSERT_EQ(machine.tones().size(), 1u);
  EXPECT_EQ(machine.tones()[0].hertz, 50);
  EXPECT_EQ(machine.tones()[0].ticks, 30);
  std::size_t tone = 0;
  while (tone < pauses.moments.size() && !pauses.moments[tone].tone) ++tone;
  ASSERT_LT(tone + 1, pauses.moments.size());

  // The screen is cleared before the tone.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(pauses.moments[tone].screen.rowText(row), std::string(80, ' ')) << "row " << row;
  }
  // Right after it the message, in blinking white, and three seconds.
  const PauseWatch::Moment& pause = pauses.moments[tone + 1];
  EXPECT_FALSE(pause.tone);
  EXPECT_EQ(pause.ticks, kThreeSecondsInTicks);
  const std::string message = c.message;
  EXPECT_EQ(pause.screen.rowText(1), message + std::string(80 - message.size(), ' '));
  for (std::size_t col = 1; col <= message.size(); ++col) {
    ASSERT_EQ(pause.screen.cell(1, static_cast<int>(col)).attr, 0x8F) << "column " << col;
  }
  EXPECT_EQ(pause.screen.attribute(), 0x07) << "light grey on black again";
  EXPECT_EQ(pause.screen.cursor(), (sys::CursorPosition{2, 1}));

  // The caller never sees the message; the closing screen comes after it.
  EXPECT_THAT(machine.sent(), Not(HasSubstr(message)));
  const std::string& shown = machine.localTranscript();
  EXPECT_NE(shown.find("Q U I R D E L", shown.find(message)), std::string::npos);
  EXPECT_THAT(shown, Not(HasSubstr("Your time is up!")));
  if (*c.standardError == '\0') {
    EXPECT_THAT(machine.standardError(), IsEmpty());
  } else {
    EXPECT_THAT(machine.standardError(), ElementsAre(c.standardError));
  }
  if (*c.logged == '\0') {
    EXPECT_FALSE(std::filesystem::exists(directory / "BRONDEX.ERR")) << "nothing is logged";
  } else {
    EXPECT_EQ(errorLog(), c.logged);
  }
}

TEST_F(ErrorTrap, FailureWhileEndingAfterATrappedOneEndsTheProgramAtOnce) {
  // Line 27, the first of the closing screen, is empty and so read again each
  // time; during the trap's pause the message file loses it.
  writeFile("BRONDEX.TXT", messageFileWith(27, ""));
  std::filesystem::remove(directory / "QUIRDEL.DAT");
  machine.type(Side::kCaller, "N\r");
  pauses.atWait = [this](const PauseWatch::Moment& moment) {
    if (moment.ticks == kThreeSecondsInTicks) writeFile("BRONDEX.TXT", messageFileOf(26));
  };

  expectEndingFails(sys::kErrorInputPastEnd);
  // Logged once, for the trapped failure only.
  const std::vector<std::string> lines = linesOf(errorLog());
  ASSERT_EQ(lines.size(), 1u) << errorLog();
  EXPECT_THAT(lines[0], ::testing::StartsWith("QUIRDEL Error 53 in Line "));
  EXPECT_EQ(countOf(machine.localTranscript(), "Error "), 1u);
}

TEST_F(ErrorTrap, MessageFileTooShortForTheClosingScreenEndsTheProgram) {
  writeFile("BRONDEX.TXT", messageFileOf(26));
  machine.type(Side::kCaller, "N\r!\rY\r");
  expectEndingFails(sys::kErrorInputPastEnd);
  // The quit's closing screen fails and is trapped; the trap's own closing
  // screen fails too and ends the program: its credit line shows twice, no more.
  EXPECT_EQ(countOf(machine.localTranscript(), session.exitCreditText), 2u);
  EXPECT_LE(linesOf(errorLog()).size(), 1u);
}

}  // namespace
}  // namespace scripted
