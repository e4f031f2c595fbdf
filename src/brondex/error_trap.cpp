#include "brondex/error_trap.h"

#include <new>
#include <stdexcept>
#include <string>

#include "brondex/call_state.h"
#include "brondex/config_line.h"
#include "brondex/door_ended.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "brondex/watchdog.h"
#include "system/files.h"
#include "system/machine.h"
#include "text/bytes.h"
#include "text/replacst.h"

namespace brondex {
namespace {

constexpr int kFirstDescriptionLine = 36;
constexpr int kOtherErrorsLine = 90;
constexpr int kMessageMissingFile = 24;
constexpr double kReportPauseSeconds = 3.0;
constexpr std::int32_t kLocationErrorLog = 60300;
constexpr std::size_t kStandardErrorTextBytes = 400;

// The error numbers that have a description line of their own, in the order
// of their lines from 36 on.
constexpr std::int16_t kDescribedErrors[] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 18, 19,
    20, 24, 25, 26, 27, 29, 30, 33, 35, 37, 38, 40, 50, 51, 52, 53, 54, 55,
    56, 57, 58, 59, 61, 62, 63, 64, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76,
};

std::string headOf(const sys::Failure& failure) {
  return "Error " + std::to_string(failure.errorNumber()) + " in Line " +
         std::to_string(failure.location());
}

// "BRONDEX" for the library's locations, the game's base name for its own.
std::string moduleOf(const sys::Failure& failure) {
  return failure.location() >= kLibraryLocations ? std::string("BRONDEX")
                                                 : session.programBaseName;
}

void appendLogLine(const sys::Failure& failure) {
  sys::Machine& machine = sys::machine();
  const std::string line = moduleOf(failure) + " " + headOf(failure) + " on " +
                           machine.clock.date() + " at " + machine.clock.timeOfDay() + ".\r\n";
  const sys::AtLocation here(kLocationErrorLog);
  sys::appendToFile(session.errorLogPath, line);
}

// A path or message line of a MiB is cut, so that the line on standard
// error stays one that a BBS's log can hold.
std::string boundedText(std::string_view what) {
  if (what.size() <= kStandardErrorTextBytes) return std::string(what);
  return std::string(what.substr(0, kStandardErrorTextBytes)) + "...";
}

// "quirdel: " and the text.
void writeStandardErrorLine(std::string_view text) {
  sys::machine().process.reportToStandardError(text::lowerCase(session.programBaseName) + ": " +
                                               std::string(text));
}

// "quirdel: WHAT (BRONDEX Error 53 in Line 60110)", or without WHAT.
void reportOnStandardError(const sys::Failure& failure, std::string_view what) {
  const std::string head = moduleOf(failure) + " " + headOf(failure);
  writeStandardErrorLine(what.empty() ? head : boundedText(what) + " (" + head + ")");
}

// The message file's description of the error, or "": a message file that
// cannot be read (cut short, a FIFO, a device in its place) has none to give,
// and is often the failure itself. The report's head and the log line need
// nothing from it, so the sysop still learns why the door ended.
std::string descriptionOf(const sys::Failure& failure) {
  try {
    return configLine(descriptionLine(failure.errorNumber()));
  } catch (const std::exception&) {
    return "";
  }
}

// The report line on the sysop's screen, then the pause to read it.
void showReport(const sys::Failure& failure) {
  sys::machine().console.consoleWrite(headOf(failure) + "  " + descriptionOf(failure) + "\r\n");
  delaySeconds(kReportPauseSeconds);
}

}  // namespace

int descriptionLine(std::int16_t errorNumber) {
  int line = kFirstDescriptionLine;
  for (std::int16_t described : kDescribedErrors) {
    if (described == errorNumber) return line;
    ++line;
  }
  return kOtherErrorsLine;
}

void logError(const sys::Failure& failure) {
  showReport(failure);
  appendLogLine(failure);
}

void reportStartUpFailures(bool on) { callState.startUpReports = on; }

void trapFailure(const sys::Failure& failure) {
  // The sysop's screen may be drawn nowhere (a door the BBS started without
  // a terminal): a failure at start-up also goes to standard error, first,
  // before the report's pause.
  if (callState.startUpReports) {
    const std::string what =
        failure.detail().empty() ? descriptionOf(failure) : std::string(failure.detail());
    try {
      reportOnStandardError(failure, what);
    } catch (const std::exception&) {
    }
    // The door ends now: nothing on its way out is reported again.
    callState.startUpReports = false;
  }
  try {
    logError(failure);
  } catch (const sys::Failure& logFailure) {
    // The log could not be written (a link or a FIFO in its place, a full
    // disk). That failure is reported on the sysop's screen like any other
    // but neither logged nor trapped again, so the trap cannot loop; the door
    // still ends in order.
    try {
      showReport(logFailure);
    } catch (const std::exception&) {
    }
  } catch (const std::exception&) {
    // The report could not be finished; the door still ends in order.
  }
  endDoor();
}

std::int16_t errorNumberFor(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return sys::kErrorOutOfMemory;
  if (dynamic_cast<const std::out_of_range*>(&failure) != nullptr) return sys::kErrorIndexOutOfRange;
  if (dynamic_cast<const std::length_error*>(&failure) != nullptr) return 14;
  if (dynamic_cast<const std::overflow_error*>(&failure) != nullptr) return sys::kErrorOverflow;
  return sys::kErrorIllegalFunctionCall;
}

void setFatalMessageReporter(FatalMessageReporter reporter) {
  callState.hooks.fatalReporter = reporter;
}

void reportFatalIfChecking(std::string_view message) {
  if (callState.hooks.fatalReporter == nullptr) return;
  callState.hooks.fatalReporter(message);
  throw DoorEnded{0};
}

void fatalExit(std::string_view message) {
  reportFatalIfChecking(message);
  sys::Machine& machine = sys::machine();
  sys::TextScreen& screen = machine.console.screen();
  screen.clearWindow();
  screen.setCursor(screen.windowTop(), 1);
  machine.speaker.tone(50, 30);
  screen.setAttribute(sys::attributeOf(31, 0));
  machine.console.consoleWrite(std::string(message) + "\r\n");
  screen.setAttribute(sys::attributeOf(7, 0));
  delaySeconds(kReportPauseSeconds);
  endDoor();
}

void reportStartUpFailure(const sys::Failure& failure, std::string_view what) {
  if (!callState.startUpReports) return;
  callState.startUpReports = false;  // the door ends now, and says so once
  reportOnStandardError(failure, what);
  try {
    appendLogLine(failure);
  } catch (const sys::Failure&) {
    // A log that cannot be written leaves the line on standard error.
  }
}

void reportStartUpMessage(std::string_view message) {
  if (!callState.startUpReports) return;
  callState.startUpReports = false;
  writeStandardErrorLine(boundedText(message));
}

void requireFile(std::string_view path) {
  if (fileExists(path)) return;
  reportStartUpFailure(sys::Failure(sys::kErrorFileNotFound, sys::currentLocation()),
                       "missing or unreadable file " + std::string(path));
  std::string message = configLine(kMessageMissingFile);
  text::REPLACST(message, "@OPTEXT@", path);
  fatalExit(message);
}

}  // namespace brondex
