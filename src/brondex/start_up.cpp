#include "brondex/start_up.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "brondex/call_state.h"
#include "brondex/caller_line.h"
#include "brondex/command_line.h"
#include "brondex/config_line.h"
#include "brondex/door_ended.h"
#include "brondex/drop_files.h"
#include "brondex/error_trap.h"
#include "brondex/input.h"
#include "brondex/names.h"
#include "brondex/output.h"
#include "brondex/random.h"
#include "brondex/session.h"
#include "brondex/status_line.h"
#include "brondex/stored_numbers.h"
#include "system/failure.h"
#include "system/files.h"
#include "system/machine.h"
#include "text/bytes.h"
#include "text/lines.h"
#include "text/replacst.h"

namespace brondex {
namespace {

constexpr char kDefaultBbsName[] = "The Tarnvel BBS";
constexpr char kDefaultSysopName[] = "Your Sysop";
constexpr std::size_t kDoorConfigLines = 5;
// Five short lines; 4 MiB still holds a line of a MiB and the rest.
constexpr std::size_t kDoorConfigBytes = std::size_t{4} << 20;
constexpr int kMessageDosTooOld = 22;
constexpr int kMessageNoCommandLine = 23;
constexpr int kOldestDosVersion = 310;
constexpr std::int16_t kShareRetries = 10;
constexpr std::int16_t kShareRetryPause = 1;
constexpr std::int16_t kFailureColour = 12;  // light red
constexpr std::int16_t kToneHertz = 50;
constexpr std::int32_t kToneTicks = 30;
constexpr double kFailurePauseSeconds = 3.0;

constexpr std::int32_t kLocationStartUp = 60100;
constexpr std::int32_t kLocationDoorConfig = 60110;

std::string environmentValue(std::string_view name) {
  return sys::machine().process.environment(name);
}

void readEnvironment() {
  if (std::string fossil = environmentValue("FOSSIL"); !fossil.empty()) {
    session.fossilMode = int16Value(fossil);
    if (session.fossilMode != 0) session.fossilMode = 1;
  }
  if (std::string port = environmentValue("PORT"); !port.empty()) {
    session.comPort = int16Value(port);
  }
  if (std::string irq = environmentValue("IRQ"); !irq.empty()) {
    session.irqNumber = int16Value(irq);
  }
}

void readDoorConfigFile() {
  const sys::AtLocation here(kLocationDoorConfig);
  requireFile(session.doorConfigPath);
  const std::vector<std::string> lines =
      text::splitLines(sys::readWholeFile(session.doorConfigPath, kDoorConfigBytes), kDoorConfigLines);
  // The lines are taken in order, so those before a missing one are kept
  // (the closing screen after error 62 names the BBS of line 2).
  if (!lines.empty()) session.dropFilePath = lines[0];
  if (lines.size() > 1) session.bbsName = lines[1];
  if (lines.size() > 2) session.sysopName = lines[2];
  if (lines.size() < kDoorConfigLines) sys::raiseFailure(sys::kErrorInputPastEnd);
  session.dropFilePath = replacePathPlaceholders(text::upperCase(session.dropFilePath));
}

// Before the message file is found nothing can be said through it: these
// failures show fixed texts and leave at once, without the closing screen.
// Standard error gets the first line, or the missing file's report.
[[noreturn]] void failBeforeMessages(std::string_view firstLine, std::string_view secondLine,
                                     double pauseSeconds, std::string_view missingFile = {}) {
  reportFatalIfChecking(std::string(firstLine) + "\n" + std::string(secondLine));
  if (missingFile.empty()) {
    reportStartUpMessage(firstLine);
  } else {
    reportStartUpFailure(sys::Failure(sys::kErrorFileNotFound, sys::currentLocation()),
                         "missing or unreadable file " + std::string(missingFile));
  }
  sys::Machine& machine = sys::machine();
  machine.console.screen().setAttribute(sys::attributeOf(kFailureColour, 0));
  machine.console.consoleWrite(std::string(firstLine) + "\r\n" + std::string(secondLine) + "\r\n");
  machine.speaker.tone(kToneHertz, kToneTicks);
  if (pauseSeconds > 0) delaySeconds(pauseSeconds);
  machine.process.setExitCode(0);
  throw DoorEnded{0};
}

// Before anything can be shown the door needs its message file, named by LIB.
void locateMessageFile() {
  std::string lib = environmentValue("LIB");
  if (lib.empty()) {
    failBeforeMessages("Environment variable: LIB is missing!  Please see DOCS.",
                       "In AUTOEXEC.BAT add: SET LIB=<LOCATION OF BRONDEX.TXT>", 0);
  }
  // Linux paths take "/", and the file layer reads "\\" as one too.
  if (lib.back() != '\\' && lib.back() != '/') lib.push_back('/');
  session.libConfigPath = lib + session.libConfigPath;
  session.errorLogPath = lib + session.errorLogPath;
}

// Ends the door through the fatal exit, with no caller on the line yet.
[[noreturn]] void fatalBeforeTheLine(int messageLine) {
  session.ansiEnabled = 1;
  session.soundEnabled = 1;
  std::int16_t irq = 0;
  sys::machine().line.open(0, irq, 0, 0, 0, 0, 0, 0);
  const std::string message = configLine(messageLine);
  reportStartUpMessage(message);
  fatalExit(message);
}

void checkDosVersion() {
  std::int16_t major = 0;
  std::int16_t minor = 0;
  sys::machine().process.dosVersion(major, minor);
  if (major == 0) major = 1;
  if (major * 100 + minor < kOldestDosVersion) fatalBeforeTheLine(kMessageDosTooOld);
}

void openCallerLine() {
  sys::SerialKit& line = sys::machine().line;
  line.open(session.comPort, session.irqNumber, 0, 0, 0, 0, session.flowControl,
            session.fossilMode);
  line.setCarrierWatch(0);
  if (session.comPort != 0) line.setCarrierWatch(1);
}

}  // namespace

void setStandingLoader(StandingLoader loader) { callState.hooks.standingLoader = loader; }

void setEmptyEntryFormat(EmptyEntryFormat format) { callState.hooks.emptyEntryFormat = format; }

void setSessionDefaults() {
  session.crString = "\r";
  session.lfString = "\n";
  session.crLfString = "\r\n";
  session.escString = "\x1b";
  session.formFeedString = "\x0c";
  session.ansiClearScreen = "\x1b[2J";
  session.eraseBackspace = "\b \b";
  session.autoColourDigit = "0C";
  session.autoColourBracket = "0F";
  session.autoColourUpper = "0B";
  session.autoColourLower = "0A";
  session.callerName = "SYSOP";
  session.scoreListLength = 12;
  session.screenWidth = 80;
  session.secondsAllowed = 3600;
  session.statusLine40 = text::blanks(40);
  session.statusLine80 = text::blanks(80);
  session.libConfigPath = "BRONDEX.TXT";
  session.errorLogPath = "BRONDEX.ERR";
  session.bbsName = kDefaultBbsName;
  session.sysopName = kDefaultSysopName;
}

std::string replacePathPlaceholders(std::string_view path) {
  std::string replaced(path);
  for (std::string_view name : {"NODE", "DRIVE", "DIRECTORY"}) {
    text::REPLACST(replaced, "%" + std::string(name) + "%", environmentValue(name));
  }
  return replaced;
}

void buildStatusLineTemplates() {
  const std::string& name = session.callerName;
  session.statusLine40.replace(0, std::min<std::size_t>(name.size(), 40), name, 0, 40);
  session.statusLine80.replace(0, std::min<std::size_t>(name.size(), 80), name, 0, 80);
  const std::string title = session.programTitle + " " + session.programVersion;
  const int nameLength = static_cast<int>(name.size());
  const int both = nameLength + static_cast<int>(title.size());
  const int column = nameLength + 40 - (both + 2 + 1) / 2;  // ceil((both + 2) / 2)
  if (column >= 1 && column <= 80) {
    const std::size_t at = static_cast<std::size_t>(column - 1);
    session.statusLine80.replace(at, std::min(title.size(), 80 - at), title, 0, 80 - at);
  }
}

void readStartUpSettings() {
  const sys::AtLocation here(kLocationStartUp);
  sys::Machine& machine = sys::machine();
  sys::TextScreen& screen = machine.console.screen();
  screen.setAttribute(sys::attributeOf(15, 0));
  screen.setCursor(screen.cursor().row, 1);

  setSessionDefaults();
  locateMessageFile();
  // The start time is taken before the version check: the closing screen of
  // its fatal exit runs the time check, which would otherwise count from
  // midnight and end the door a second time with "time is up".
  session.startSeconds = machine.clock.secondOfDay();
  // Not the time of day: two nodes that start in the same second would deal
  // their callers the same saying under the same cipher.
  seedRandom(machine.process.randomSeed());
  checkDosVersion();
  machine.process.hookBreakKeys();

  session.shareLoaded = machine.process.shareInstalled() ? 1 : 0;
  if (session.shareLoaded == 1) machine.process.setShareRetry(kShareRetries, kShareRetryPause);
  if (!fileExists(session.libConfigPath)) {
    failBeforeMessages("File: BRONDEX.TXT is missing!  Please see SYSOP.DOC.",
                       "Put BRONDEX.TXT in AUTOEXEC.BAT's <SET LIB=> directory.",
                       kFailurePauseSeconds, session.libConfigPath);
  }

  readEnvironment();
  const std::vector<std::string> words = splitCommandLine(machine.process.commandTail());
  session.doorConfigPath = words.empty() ? std::string() : words.front();
  if (session.doorConfigPath.empty()) fatalBeforeTheLine(kMessageNoCommandLine);
  session.doorConfigPath = replacePathPlaceholders(session.doorConfigPath);
  session.readDropFile = 1;
  session.colourChoice = -1;
  session.soundChoice = -1;
  const bool mixedCase = applyKeywords(words);

  session.multitaskerPresent = machine.process.multitaskerPresentCheck() ? 1 : 0;
  if (session.multitaskerPresent == 1) machine.process.releaseTimeSlice();

  session.configLine1Text = configLine(1);
  readDoorConfigFile();
  // Standing in for the caller's name, the sysop's is a caller's name too.
  if (session.callerName == "SYSOP") session.callerName = blankControlBytes(session.sysopName);

  session.flowControl = 3;
  if (session.readDropFile == 1) readDropFile();
  session.callerName = text::upperCase(session.callerName);
  if (mixedCase) session.callerName = capitaliseWords(session.callerName);
  if (callState.callerLine.stdioKeyword) callState.callerLine.choice = {sys::LineKind::kStdio, -1};
  callState.callerLine.choice = machine.line.chooseLine(callState.callerLine.choice);
  settleCallerLine();

  if (session.comPort == 0) {
    session.fossilMode = 0;
    session.flowControl = 0;
    session.noModem = 1;
    if (session.nodeNumber == 0) session.nodeNumber = 1;
    session.ansiEnabled = static_cast<std::int16_t>(std::abs(session.colourChoice));
    session.soundEnabled = static_cast<std::int16_t>(std::abs(session.soundChoice));
  }
}

void doorStartUp() {
  // A failure from here on, until the caller's standing is loaded, ends a
  // door whose screen may be drawn nowhere: it is said on standard error too.
  reportStartUpFailures(true);
  readStartUpSettings();
  const sys::AtLocation here(kLocationStartUp);
  openCallerLine();

  session.scoreFilePath = session.programBaseName + ".SCR";
  buildStatusLineTemplates();
  flushInput();
  session.minutesLeftShown = 0;
  clearScreen();
  drawStatusLine();
  if (callState.hooks.standingLoader != nullptr) callState.hooks.standingLoader();
  const std::string emptyPlaceName = configLine(2);
  if (callState.hooks.emptyEntryFormat != nullptr) {
    session.defaultScoreRecord = callState.hooks.emptyEntryFormat(emptyPlaceName);
  }
  reportStartUpFailures(false);
}

}  // namespace brondex
