// The door's start-up on the scripted machine: the conditions it cannot run
// under and how each one ends, the command line, the environment, the door
// configuration file and the drop file as they reach the session record, the
// local-mode rules, the caller's line, and the first screen with its status
// line. How the fatal exit and the error trap look is in error_trap_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "brondex/door_ended.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "brondex/start_up.h"
#include "brondexh/score_file.h"
#include "brondexh/score_keeper.h"
#include "quirdel/identity.h"
#include "sessions/session_helpers.h"
#include "support/door_fixture.h"
#include "support/file_bytes.h"
#include "text/bytes.h"
#include "text/replacst.h"

namespace scripted {
namespace {

using brondex::session;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using Strings = std::vector<std::string>;
using Settings = std::vector<std::pair<std::string, std::string>>;

constexpr char kLibMissing1[] = "Environment variable: LIB is missing!  Please see DOCS.";
constexpr char kLibMissing2[] = "In AUTOEXEC.BAT add: SET LIB=<LOCATION OF BRONDEX.TXT>";
constexpr char kTextMissing1[] = "File: BRONDEX.TXT is missing!  Please see SYSOP.DOC.";
constexpr char kTextMissing2[] = "Put BRONDEX.TXT in AUTOEXEC.BAT's <SET LIB=> directory.";
constexpr char kDosTooOld[] = "This door needs DOS 3.10 or later.";  // line 22
constexpr char kUsage[] = "Usage: QUIRDEL QUIRDEL.CFG [LOCAL]";    // line 23
constexpr char kNotFound[] = "File not found: ";                    // line 24 up to @OPTEXT@
constexpr char kTimeUp[] = "Your time is up!";                       // line 16

// A door configuration file that is named LOCAL.
constexpr char kLocalConfig[] = "DOOR.SYS\r\nThe Local BBS\r\nLee Local\r\n\r\n\r\n";

class StartUp : public DoorFixture {
 protected:
  StartUp() {
    quirdel::setProgramIdentity();
    brondex::setStandingLoader(brondexh::loadCallerStanding);
    brondex::setEmptyEntryFormat(brondexh::emptyScoreEntry);
  }

  // The start-up alone, as the game calls it; false when it ended the door.
  bool startUp() {
    try {
      brondex::doorStartUp();
    } catch (const brondex::DoorEnded& ended) {
      endedWith = ended.exitCode;
      return false;
    }
    return true;
  }

  // `{dir}` in a case's text stands for the scratch directory.
  std::string withDirectory(std::string text) const {
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
      text.replace(at, 5, directory.string());
    }
    return text;
  }

  void put(const std::string& relativePath, const std::string& bytes) {
    std::filesystem::create_directories((directory / relativePath).parent_path());
    writeFile(relativePath, withDirectory(bytes));
  }

  // The fixture's DOOR.SYS for `caller`, moved to `relativePath`.
  void putDoorSys(const std::string& relativePath, const DoorSysCaller& caller) {
    writeDoorSys(caller);
    std::filesystem::create_directories((directory / relativePath).parent_path());
    std::filesystem::rename(directory / "DOOR.SYS", directory / relativePath);
  }

  Strings lineEventNames() const {
    Strings names;
    for (const auto& event : machine.lineEvents()) names.push_back(event.what);
    return names;
  }

  std::string errorLog() const { return fileBytes(directory / "BRONDEX.ERR"); }

  std::int16_t endedWith = -1;
};

// Table cases show by their names in test output.
template <typename Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// A table case's name as a test name: its words run together, capitalised.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool capital = true;
  for (const char c : std::string(info.param.name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name.push_back(capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
      capital = false;
    } else {
      capital = true;
    }
  }
  return name;
}

template <typename Case>
class StartUpCase : public StartUp, public ::testing::WithParamInterface<Case> {};

struct EarlyFailureCase {
  const char* name;
  bool libSet;            // LIB names a directory
  bool messageFileThere;  // BRONDEX.TXT is in it
  const char* line1;
  const char* line2;
  std::uint32_t ticksAtExit;  // the tone's 30, and 54 more for a 3-second wait
  // The line on standard error ({dir}: the LIB directory), and the log line
  // up to its date ("": none; without LIB there is no log).
  const char* standardError;
  const char* logged;
};

const EarlyFailureCase kEarlyFailureCases[] = {
    {"LIB empty", false, true, kLibMissing1, kLibMissing2, 30,
     "quirdel: Environment variable: LIB is missing!  Please see DOCS.", ""},
    {"LIB empty, no message file either", false, false, kLibMissing1, kLibMissing2, 30,
     "quirdel: Environment variable: LIB is missing!  Please see DOCS.", ""},
    {"message file missing", true, false, kTextMissing1, kTextMissing2, 30 + 54,
     "quirdel: missing or unreadable file {dir}/BRONDEX.TXT (BRONDEX Error 53 in Line 60100)",
     "BRONDEX Error 53 in Line 60100 on "},
};

using EarlyFailure = StartUpCase<EarlyFailureCase>;
INSTANTIATE_TEST_SUITE_P(StartUp, EarlyFailure, ::testing::ValuesIn(kEarlyFailureCases),
                         caseName<EarlyFailureCase>);

TEST_P(EarlyFailure, ShowsTwoLightRedLinesAndLeavesWithoutTheClosingScreen) {
  const EarlyFailureCase& c = GetParam();
  if (!c.libSet) machine.setEnvironment("LIB", "");
  if (!c.messageFileThere) std::filesystem::remove(directory / "BRONDEX.TXT");

  EXPECT_FALSE(startUp());
  EXPECT_EQ(endedWith, 0);
  EXPECT_EQ(machine.exitCode(), 0);
  // The two lines are all the sysop sees: no closing screen, nothing cleared.
  EXPECT_EQ(machine.localTranscript(),
            std::string(c.line1) + "\r\n" + std::string(c.line2) + "\r\n");
  const sys::TextScreen& screen = machine.screenAtExit();
  const std::string line1 = c.line1;
  const std::string line2 = c.line2;
  EXPECT_EQ(screen.rowText(1).substr(0, line1.size()), line1);
  EXPECT_EQ(screen.rowText(2).substr(0, line2.size()), line2);
  for (std::size_t col = 1; col <= line1.size(); ++col) {
    ASSERT_EQ(screen.cell(1, static_cast<int>(col)).attr, 0x0C) << "column " << col;
  }
  for (std::size_t col = 1; col <= line2.size(); ++col) {
    ASSERT_EQ(screen.cell(2, static_cast<int>(col)).attr, 0x0C) << "column " << col;
  }
  ASSERT_EQ(machine.tones().size(), 1u);
  EXPECT_EQ(machine.tones()[0].hertz, 50);
  EXPECT_EQ(machine.tones()[0].ticks, 30);
  EXPECT_EQ(machine.timerTicks(), c.ticksAtExit);
  EXPECT_TRUE(machine.lineEvents().empty()) << "no port may be opened";
  EXPECT_EQ(machine.sent(), "");

  std::string standardError = c.standardError;
  text::REPLACST(standardError, "{dir}", directory.string());
  EXPECT_THAT(machine.standardError(), ::testing::ElementsAre(standardError));
  const std::filesystem::path log = directory / "BRONDEX.ERR";
  if (*c.logged == '\0') {
    EXPECT_FALSE(std::filesystem::exists(log));
  } else {
    const std::string logged = fileBytes(log);
    EXPECT_THAT(logged, StartsWith(c.logged));
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
  }
}

struct LibCase {
  const char* name;
  const char* lib;  // {dir} is the directory that holds BRONDEX.TXT
  const char* messageFile;
  const char* errorLog;
};

const LibCase kLibCases[] = {
    {"a separator is added", "{dir}", "{dir}/BRONDEX.TXT", "{dir}/BRONDEX.ERR"},
    {"one already there is kept", "{dir}/", "{dir}/BRONDEX.TXT", "{dir}/BRONDEX.ERR"},
    {"a DOS separator is kept too", "{dir}\\", "{dir}\\BRONDEX.TXT", "{dir}\\BRONDEX.ERR"},
    {"a relative directory", ".", "./BRONDEX.TXT", "./BRONDEX.ERR"},
};

using LibDirectory = StartUpCase<LibCase>;
INSTANTIATE_TEST_SUITE_P(StartUp, LibDirectory, ::testing::ValuesIn(kLibCases), caseName<LibCase>);

TEST_P(LibDirectory, NamesTheDirectoryOfTheMessageFileAndTheErrorLog) {
  const LibCase& c = GetParam();
  machine.setEnvironment("LIB", withDirectory(c.lib));
  ASSERT_TRUE(startUp());
  EXPECT_EQ(session.libConfigPath, withDirectory(c.messageFile));
  EXPECT_EQ(session.errorLogPath, withDirectory(c.errorLog));
  EXPECT_EQ(session.configLine1Text, "Cryptogram Door");
}

// DOS names ignore case: a LIB written in capitals still finds the directory.
TEST_F(StartUp, LibInOtherCaseStillFindsTheMessageFile) {
  machine.setEnvironment("LIB", text::upperCase(directory.string()));
  ASSERT_TRUE(startUp());
  EXPECT_EQ(session.configLine1Text, "Cryptogram Door");
}

struct DosCase {
  const char* name;
  std::int16_t major;
  std::int16_t minor;
  bool runs;
};

constexpr DosCase kDosCases[] = {
    {"3.00", 3, 0, false}, {"3.09", 3, 9, false}, {"3.10", 3, 10, true},
    {"2.99", 2, 99, false}, {"3.30", 3, 30, true}, {"6.22", 6, 22, true},
    {"10.00", 10, 0, true},
    // A major version reported as 0 counts as 1, whatever the minor.
    {"0.95", 0, 95, false}, {"0.209", 0, 209, false}, {"0.210", 0, 210, true},
};

using DosVersion = StartUpCase<DosCase>;
INSTANTIATE_TEST_SUITE_P(StartUp, DosVersion, ::testing::ValuesIn(kDosCases),
                         [](const ::testing::TestParamInfo<DosCase>& info) {
                           std::string name = std::string("Dos") + info.param.name;
                           name[name.find('.')] = '_';
                           return name;
                         });

TEST_P(DosVersion, Below310EndsWithMessage22) {
  const DosCase& c = GetParam();
  machine.setDosVersion(c.major, c.minor);
  EXPECT_EQ(startUp(), c.runs);
  if (c.runs) {
    EXPECT_THAT(machine.localTranscript(), Not(HasSubstr(kDosTooOld)));
  } else {
    EXPECT_EQ(endedWith, 0);
    EXPECT_THAT(machine.localTranscript(), StartsWith(std::string(kDosTooOld) + "\r\n"));
    // The caller's time counts from the start, not from midnight.
    EXPECT_THAT(machine.localTranscript(), Not(HasSubstr(kTimeUp)));
    EXPECT_THAT(machine.localTranscript(), HasSubstr("Returning you to The Tarnvel BBS"));
    // The line is opened as a local one before the message, and nothing more.
    EXPECT_EQ(lineEventNames(), Strings{"open 0"});
    EXPECT_FALSE(machine.breakKeysHooked());
  }
}

struct FatalCase {
  const char* name;
  const char* tail;
  Settings environment;
  Settings files;  // written before the start-up; an empty text removes the file
  std::string message;
  Strings lineEvents;
  const char* bbsName;  // as the closing screen names it
};

const FatalCase kFatalCases[] = {
    {"empty command line", "", {}, {}, kUsage, {"open 0"}, "The Tarnvel BBS"},
    {"blanks only", "     ", {}, {}, kUsage, {"open 0"}, "The Tarnvel BBS"},
    {"separators only", " / // ", {}, {}, kUsage, {"open 0"}, "The Tarnvel BBS"},
    {"door configuration file missing", "MISSING.CFG LOCAL", {}, {},
     std::string(kNotFound) + "MISSING.CFG", {}, "The Tarnvel BBS"},
    // A directory opens on Linux, yet it is no file to read.
    {"a directory is no door configuration file", "DOORS", {},
     {{"doors/QUIRDEL.CFG", "DOOR.SYS\r\nThe Test BBS\r\nSam Sysop\r\n\r\n\r\n"}},
     std::string(kNotFound) + "DOORS", {}, "The Tarnvel BBS"},
    {"its path upper-cased, its placeholders replaced", "bbs%node%.cfg", {{"NODE", "7"}}, {},
     std::string(kNotFound) + "BBS7.CFG", {}, "The Tarnvel BBS"},
    {"drop file missing", "QUIRDEL.CFG", {}, {{"DOOR.SYS", ""}},
     std::string(kNotFound) + "DOOR.SYS", {}, "The Test BBS"},
    {"drop-file path upper-cased, then %NODE% replaced",
     "QUIRDEL.CFG",
     {{"NODE", "3"}},
     {{"QUIRDEL.CFG", "c:\\bbs\\node%node%\\door.sys\r\nThe Node BBS\r\nSam Sysop\r\n\r\n\r\n"}},
     std::string(kNotFound) + "C:\\BBS\\NODE3\\DOOR.SYS", {}, "The Node BBS"},
    {"%DRIVE% and %DIRECTORY%, and an unset one empty",
     "QUIRDEL.CFG",
     {{"DRIVE", "d:"}, {"DIRECTORY", "Doors"}},
     {{"QUIRDEL.CFG", "%drive%\\%directory%\\%node%door.sys\r\nThe Test BBS\r\nS\r\n\r\n\r\n"}},
     std::string(kNotFound) + "d:\\Doors\\DOOR.SYS", {}, "The Test BBS"},
};

using CannotRun = StartUpCase<FatalCase>;
INSTANTIATE_TEST_SUITE_P(StartUp, CannotRun, ::testing::ValuesIn(kFatalCases), caseName<FatalCase>);

TEST_P(CannotRun, EndsThroughTheFatalExitWithItsMessage) {
  const FatalCase& c = GetParam();
  machine.setCommandTail(c.tail);
  for (const auto& [name, value] : c.environment) machine.setEnvironment(name, value);
  for (const auto& [name, bytes] : c.files) {
    if (bytes.empty()) {
      std::filesystem::remove(directory / name);
    } else {
      put(name, bytes);
    }
  }

  EXPECT_FALSE(startUp());
  EXPECT_EQ(endedWith, 0);
  EXPECT_EQ(machine.exitCode(), 0);
  const std::string& shown = machine.localTranscript();
  EXPECT_THAT(shown, StartsWith(c.message + "\r\n"));
  // Then the door's ordinary end, on the sysop's screen only.
  EXPECT_THAT(shown, HasSubstr("Returning you to " + std::string(c.bbsName) + ", thanks for"));
  EXPECT_THAT(shown, Not(HasSubstr(kTimeUp)));
  EXPECT_EQ(machine.sent(), "");
  EXPECT_EQ(lineEventNames(), c.lineEvents);
}

TEST_F(StartUp, CommandLineValuesStandUntilTheDropFileIsRead) {
  setCommandWords("NODE:2 PORT:2 SECS:5400");
  std::filesystem::remove(directory / "DOOR.SYS");
  EXPECT_FALSE(startUp());
  EXPECT_THAT(machine.localTranscript(), StartsWith("File not found: DOOR.SYS\r\n"));
  EXPECT_EQ(session.nodeNumber, 2);
  EXPECT_EQ(session.comPort, 2);
  EXPECT_EQ(session.secondsAllowed, 5400);
}

struct DoorConfigCase {
  const char* name;
  const char* bytes;
  bool enough;          // five lines or more
  const char* bbsName;  // what the closing screen names
};

const DoorConfigCase kDoorConfigCases[] = {
    {"five lines", "DOOR.SYS\r\nThe Five BBS\r\nSam Sysop\r\n\r\n\r\n", true, "The Five BBS"},
    {"the fifth without its line end", "DOOR.SYS\r\nThe Five BBS\r\nSam\r\nfour\r\nfive", true,
     "The Five BBS"},
    {"edited on Linux", "DOOR.SYS\nThe Five BBS\nSam Sysop\n\n\n", true, "The Five BBS"},
    {"more than five", "DOOR.SYS\r\nThe Six BBS\r\nSam\r\n\r\n\r\nsix\r\n", true, "The Six BBS"},
    // Lines are read one by one: those before the missing one are kept.
    {"four lines", "DOOR.SYS\r\nThe Four BBS\r\nSam Sysop\r\n\r\n", false, "The Four BBS"},
    {"three lines", "DOOR.SYS\r\nThe Three BBS\r\nSam Sysop\r\n", false, "The Three BBS"},
    {"one line", "DOOR.SYS\r\n", false, "The Tarnvel BBS"},
    {"empty", "", false, "The Tarnvel BBS"},
};

using DoorConfig = StartUpCase<DoorConfigCase>;
INSTANTIATE_TEST_SUITE_P(StartUp, DoorConfig, ::testing::ValuesIn(kDoorConfigCases),
                         caseName<DoorConfigCase>);

TEST_P(DoorConfig, NeedsFiveLines) {
  const DoorConfigCase& c = GetParam();
  writeFile("QUIRDEL.CFG", c.bytes);
  machine.type(Side::kCaller, "N\r!\rY\r");
  EXPECT_EQ(runCall(), 0);
  const std::string& shown = machine.localTranscript();
  if (c.enough) {
    EXPECT_THAT(shown, Not(HasSubstr("Error")));
    EXPECT_EQ(session.bbsName, c.bbsName);
    EXPECT_THAT(callerScreen(), HasSubstr("Returning you to " + std::string(c.bbsName)));
  } else {
    EXPECT_THAT(shown, StartsWith("Error 62 in Line "));
    EXPECT_THAT(shown, HasSubstr("Returning you to " + std::string(c.bbsName) + ", thanks"));
    EXPECT_EQ(machine.sent(), "");
  }
}

TEST_F(StartUp, ShortDoorConfigurationFileIsTrappedLoggedAndClosed) {
  writeFile("QUIRDEL.CFG", "DOOR.SYS\r\nThe Test BBS\r\nSam Sysop\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(directory / "BRONDEX.ERR"));
  EXPECT_EQ(runCall(), 0);

  // The report, on the sysop's screen only, with line 77 for error 62.
  const std::string& shown = machine.localTranscript();
  std::smatch report;
  ASSERT_TRUE(std::regex_search(shown, report, std::regex("^Error 62 in Line (\\d+)  (.*)\r\n")));
  const std::string location = report[1];
  EXPECT_GE(std::stol(location), 60000) << "the start-up belongs to the door library";
  EXPECT_EQ(report[2], "Description 77");

  // Then the log line, and the door's ordinary end.
  EXPECT_TRUE(std::regex_match(errorLog(), std::regex("BRONDEX Error 62 in Line " + location +
                                                      " on 01-15-2026 at 10:00:\\d\\d\\.\r\n")))
      << errorLog();
  const std::size_t closing = shown.find("Q U I R D E L");
  ASSERT_NE(closing, std::string::npos);
  EXPECT_GT(closing, shown.find("Error 62"));
  EXPECT_THAT(shown, HasSubstr("Returning you to The Test BBS, thanks for playing Cryptogram Door"));
  EXPECT_EQ(machine.exitCode(), 0);
}

struct CommandCase {
  const char* name;
  const char* tail;
  Settings environment = {};
  Settings files = {};  // {dir} stands for the scratch directory
  // The record after the start-up. The defaults are those of the fixture's
  // caller: DOOR.SYS with JOHN SMITH on COM1 with ANSI, node 1, an hour.
  std::string doorConfigPath = "QUIRDEL.CFG";  // {DIR}: the directory upper-cased
  std::string callerName = "JOHN SMITH";
  std::string bbsName = "The Test BBS";
  std::int16_t readDropFile = 1;
  std::int16_t comPort = 1;
  std::int16_t nodeNumber = 1;
  std::int32_t secondsAllowed = 3600;
  std::int16_t colourChoice = -1;
  std::int16_t soundChoice = -1;
  std::int16_t ansiEnabled = 1;
  std::int16_t soundEnabled = 0;
  std::int16_t flowControl = 3;
  std::int16_t noModem = 0;
  std::int16_t fossilMode = 0;
  Strings lineEvents = {"open 1", "watch 0", "watch 1"};
};

// A local session: no drop file, the sysop at the keyboard.
CommandCase local(CommandCase c) {
  c.readDropFile = 0;
  c.comPort = 0;
  c.callerName = c.callerName == "JOHN SMITH" ? "SAM SYSOP" : c.callerName;
  c.ansiEnabled = 1;
  c.soundEnabled = 1;
  c.flowControl = 0;
  c.noModem = 1;
  c.lineEvents = {"open 0", "watch 0"};
  return c;
}

const CommandCase kCommandCases[] = {
    {.name = "the drop file's caller", .tail = "QUIRDEL.CFG"},
    local({.name = "three words joined by slashes",
           .tail = "QUIRDEL.CFG/LOCAL/NAME:JOHN",
           .callerName = "JOHN"}),
    local({.name = "in lower case", .tail = "quirdel.cfg/local/name:john", .callerName = "JOHN"}),
    {.name = "node, port and time before the drop file replaces them",
     .tail = "QUIRDEL.CFG NODE:2 PORT:2 SECS:5400"},
    local({.name = "node, port and time of a local session",
           .tail = "QUIRDEL.CFG LOCAL NODE:2 SECS:5400",
           .nodeNumber = 2,
           .secondsAllowed = 5400}),
    local({.name = "node 0 of a local session is node 1", .tail = "QUIRDEL.CFG LOCAL NODE:0"}),
    local({.name = "a leading slash: LOCAL is the file and the keyword",
           .tail = "/LOCAL",
           .files = {{"LOCAL", kLocalConfig}},
           .doorConfigPath = "LOCAL",
           .callerName = "LEE LOCAL",
           .bbsName = "The Local BBS"}),
    local({.name = "NAME:SYSOP is the sysop of line 3",
           .tail = "QUIRDEL.CFG LOCAL NAME:JOHN NAME:sysop"}),
    {.name = "NAME:SYSOP, then the drop file's caller", .tail = "QUIRDEL.CFG NAME:SYSOP"},
    {.name = "COLOR then NOCOLOR", .tail = "QUIRDEL.CFG COLOR NOCOLOR", .colourChoice = 0},
    [] {
      CommandCase c = local({.name = "COLOR then NOCOLOR, local",
                             .tail = "QUIRDEL.CFG LOCAL COLOR NOCOLOR",
                             .colourChoice = 0});
      c.ansiEnabled = 0;
      return c;
    }(),
    local({.name = "NOCOLOR then COLOR, local",
           .tail = "QUIRDEL.CFG NOCOLOR LOCAL COLOR",
           .colourChoice = 1}),
    [] {
      CommandCase c = local(
          {.name = "NOSOUND, local", .tail = "QUIRDEL.CFG LOCAL NOSOUND", .soundChoice = 0});
      c.soundEnabled = 0;
      return c;
    }(),
    {.name = "SOUND on a port leaves the sound off", .tail = "QUIRDEL.CFG SOUND", .soundChoice = 1},
    {.name = "MIXEDCASE", .tail = "QUIRDEL.CFG MIXEDCASE", .callerName = "John Smith"},
    local({.name = "MIXEDCASE for the sysop",
           .tail = "QUIRDEL.CFG MIXEDCASE LOCAL",
           .callerName = "Sam Sysop"}),
    {.name = "FOSSIL on a port", .tail = "QUIRDEL.CFG FOSSIL", .fossilMode = 1},
    local({.name = "FOSSIL, local", .tail = "QUIRDEL.CFG FOSSIL LOCAL"}),
    {.name = "FOSSIL from the environment",
     .tail = "QUIRDEL.CFG",
     .environment = {{"FOSSIL", "2"}},
     .fossilMode = 1},
    {.name = "FOSSIL=0 in the environment", .tail = "QUIRDEL.CFG", .environment = {{"FOSSIL", "0"}}},
    local({.name = "LOCAL overrides PORT from the environment",
           .tail = "QUIRDEL.CFG LOCAL",
           .environment = {{"PORT", "2"}}}),
    // No drop file, yet a port: not a local session, so nothing of the local
    // rule applies and the sysop's name is the caller's.
    {.name = "LOCAL then PORT:2",
     .tail = "QUIRDEL.CFG LOCAL PORT:2",
     .callerName = "SAM SYSOP",
     .readDropFile = 0,
     .comPort = 2,
     .nodeNumber = 0,
     .ansiEnabled = 0,
     .lineEvents = {"open 2", "watch 0", "watch 1"}},
    // Linux paths, upper-cased like any word: a "/" cuts a word only in
    // front of keywords.
    {.name = "a Linux path through a directory named local",
     .tail = "{dir}/local/door.cfg",
     .files = {{"local/door.cfg", "DOOR.SYS\r\nThe Linux BBS\r\nSam Sysop\r\n\r\n\r\n"}},
     .doorConfigPath = "{DIR}/LOCAL/DOOR.CFG",
     .bbsName = "The Linux BBS"},
    // Standing in for a caller named SYSOP, the sysop's name is read as a
    // caller's name: its control bytes become blanks.
    local({.name = "the sysop's name with control bytes as the caller's",
           .tail = "QUIRDEL.CFG LOCAL",
           .files = {{"QUIRDEL.CFG", "DOOR.SYS\r\nThe Test BBS\r\nSam\x1b[2J\tSysop\r\n\r\n\r\n"}},
           .callerName = "SAM [2J SYSOP"}),
    local({.name = "a Linux path with keywords after it",
           .tail = "{dir}/door.cfg/local/name:ann",
           .files = {{"door.cfg", "DOOR.SYS\r\nThe Linux BBS\r\nSam Sysop\r\n\r\n\r\n"}},
           .doorConfigPath = "{DIR}/DOOR.CFG",
           .callerName = "ANN",
           .bbsName = "The Linux BBS"}),
};

using CommandLine = StartUpCase<CommandCase>;
INSTANTIATE_TEST_SUITE_P(StartUp, CommandLine, ::testing::ValuesIn(kCommandCases),
                         caseName<CommandCase>);

TEST_P(CommandLine, EnvironmentAndLocalModeReachTheRecord) {
  const CommandCase& c = GetParam();
  machine.setCommandTail(withDirectory(c.tail));
  for (const auto& [name, value] : c.environment) machine.setEnvironment(name, value);
  for (const auto& [name, bytes] : c.files) put(name, bytes);

  ASSERT_TRUE(startUp());
  std::string configPath = c.doorConfigPath;
  if (configPath.starts_with("{DIR}")) {
    configPath.replace(0, 5, text::upperCase(directory.string()));
  }
  EXPECT_EQ(session.doorConfigPath, configPath);
  EXPECT_EQ(session.callerName, c.callerName);
  EXPECT_EQ(session.bbsName, c.bbsName);
  EXPECT_EQ(session.readDropFile, c.readDropFile);
  EXPECT_EQ(session.comPort, c.comPort);
  EXPECT_EQ(session.nodeNumber, c.nodeNumber);
  EXPECT_EQ(session.secondsAllowed, c.secondsAllowed);
  EXPECT_EQ(session.colourChoice, c.colourChoice);
  EXPECT_EQ(session.soundChoice, c.soundChoice);
  EXPECT_EQ(session.ansiEnabled, c.ansiEnabled);
  EXPECT_EQ(session.soundEnabled, c.soundEnabled);
  EXPECT_EQ(session.flowControl, c.flowControl);
  EXPECT_EQ(session.noModem, c.noModem);
  EXPECT_EQ(session.fossilMode, c.fossilMode);
  EXPECT_EQ(lineEventNames(), c.lineEvents);
}

// The drop-file path of a Linux installation, upper-cased like a DOS one,
// still finds the file whatever the case of its directories and name.
TEST_F(StartUp, LinuxDropFilePathWithPlaceholderFindsTheFileWhateverItsCase) {
  putDoorSys("Node3/door.sys", DoorSysCaller{.name = "ANN OTHER"});
  put("QUIRDEL.CFG", "{dir}/node%node%/door.sys\r\nThe Test BBS\r\nSam Sysop\r\n\r\n\r\n");
  machine.setEnvironment("NODE", "3");
  ASSERT_TRUE(startUp());
  EXPECT_EQ(session.dropFilePath, text::upperCase(directory.string()) + "/NODE3/DOOR.SYS");
  EXPECT_EQ(session.callerName, "ANN OTHER");
}

TEST_F(StartUp, FirstScreenIsClearedWithTheStatusLineOnRow25) {
  machine.console().consoleWrite("Left on the screen by the BBS\r\n");
  machine.typeAt(Side::kCaller, 0, "x");  // typed ahead, thrown away
  machine.typeAt(Side::kLocal, 0, "y");
  ASSERT_TRUE(startUp());

  const sys::TextScreen& screen = machine.screen();
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen.rowText(row), std::string(80, ' '));
  // A ten-byte name, and the twelve-byte title and version at columns 38-49.
  EXPECT_EQ(screen.rowText(25), "JOHN SMITH" + std::string(27, ' ') + "Quirdel v2.5" +
                                    std::string(28, ' ') + " 59");
  for (int col = 1; col <= 80; ++col) ASSERT_EQ(screen.cell(25, col).attr, 0x70) << col;
  EXPECT_EQ(session.minutesLeftShown, 59);
  EXPECT_EQ(screen.cursor(), (sys::CursorPosition{1, 1}));
  EXPECT_TRUE(screen.cursorVisible());

  // The caller gets the clear screen and nothing of the status line.
  EXPECT_EQ(machine.sent(), "\x1b[2J\x1b[H");
  EXPECT_TRUE(machine.allKeysTaken());
  EXPECT_EQ(session.gameScore, 0);
  EXPECT_EQ(session.scoreFilePath, "QUIRDEL.SCR");
  EXPECT_EQ(session.defaultScoreRecord, "0,Nobody yet,0,0,,,1,,0,01-01-1980");
  EXPECT_EQ(session.sysopName, "Sam Sysop");
  EXPECT_TRUE(machine.breakKeysHooked());
  EXPECT_EQ(machine.shareRetries(), 10);
  EXPECT_EQ(machine.sharePause(), 1);
}

TEST_F(StartUp, StatusLineShowsTheMixedCaseName) {
  setCommandWords("MIXEDCASE");
  ASSERT_TRUE(startUp());
  EXPECT_EQ(machine.screen().rowText(25).substr(0, 49),
            "John Smith" + std::string(27, ' ') + "Quirdel v2.5");
}

TEST_F(StartUp, FortyColumnStatusLineEndsInColumn40) {
  ASSERT_TRUE(startUp());
  brondex::setScreenWidth(40);
  const sys::TextScreen& screen = machine.screen();
  ASSERT_EQ(screen.width(), 40);
  EXPECT_EQ(screen.rowText(25), "JOHN SMITH" + std::string(27, ' ') + " 59");
  for (int col = 1; col <= 40; ++col) ASSERT_EQ(screen.cell(25, col).attr, 0x70) << col;
}

TEST_F(StartUp, StatusLineCountsTheCallersTimeFromTheStart) {
  writeDoorSys(DoorSysCaller{.secondsAllowed = 45 * 60 + 30});
  machine.setDateTime("01-15-2026", "23:59:59");  // the minutes go on past midnight
  ASSERT_TRUE(startUp());
  EXPECT_EQ(session.secondsAllowed, 2730);
  EXPECT_EQ(machine.screen().rowText(25).substr(77), " 45");
}

}  // namespace
}  // namespace scripted
