/*
 * Runs the sysop's tools from one table: runTool passes the arguments to reportTool, which finds
 * the tool by name, checks how many operands came and calls it; the ToolReport that comes back is
 * then printed and gives the exit code. The usage text is built from the same table, with the
 * modes outside it added by hand. checkInstallation works without a report: it runs the start-up,
 * which fills the shared session and call state, and prints them directly. watchRequest just
 * parses its arguments and leaves the watching to its caller.
 */
#include "quirdel/tools.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "brondex/call_state.h"
#include "brondex/caller_line.h"
#include "brondex/config_line.h"
#include "brondex/door_ended.h"
#include "brondex/error_trap.h"
#include "brondex/session.h"
#include "brondex/start_up.h"
#include "quirdel/identity.h"
#include "quirdel/new_door_tool.h"
#include "quirdel/puzzle_tools.h"
#include "quirdel/score_file_tool.h"
#include "system/failure.h"
#include "system/files.h"

namespace quirdel {
namespace {

using brondex::session;

// --check prints each line as the start-up reaches it; a NUL byte ends the
// line's text, as it ends a C string.
void printLine(std::string_view line) {
  // Without a NUL find gives npos, and substr then takes the whole line.
  sys::writeStandardOutput(line.substr(0, line.find('\0')));
  sys::writeStandardOutput("\n");
}

// String literals land in this overload too, since a pointer does not convert to long.
void printField(const char* name, const std::string& value) {
  printLine(std::string(name) + "=" + value);
}

void printField(const char* name, long value) {
  printLine(std::string(name) + "=" + std::to_string(value));
}

// Reads the shared session and call state, so it has to run after readStartUpSettings.
void printSettings() {
  printField("callerName", session.callerName);
  printField("nodeNumber", session.nodeNumber);
  printField("bbsName", session.bbsName);
  printField("sysopName", session.sysopName);
  printField("secondsAllowed", session.secondsAllowed);
  printField("startSeconds", session.startSeconds);
  printField("comPort", session.comPort);
  printField("irqNumber", session.irqNumber);
  printField("fossilMode", session.fossilMode);
  printField("baudRate", session.baudRate);
  printField("flowControl", session.flowControl);
  printField("noModem", session.noModem);
  printField("ansiEnabled", session.ansiEnabled);
  printField("soundEnabled", session.soundEnabled);
  printField("colourChoice", session.colourChoice);
  printField("soundChoice", session.soundChoice);
  printField("readDropFile", session.readDropFile);
  printField("screenWidth", session.screenWidth);
  printField("doorConfigPath", session.doorConfigPath);
  printField("dropFilePath", session.dropFilePath);
  printField("dropFileName", session.dropFileName);
  printField("dropFileDir", session.dropFileDir);
  printField("libConfigPath", session.libConfigPath);
  printField("errorLogPath", session.errorLogPath);
  // Put together here from the program's base name; the other values are printed as they are
  // stored.
  printField("scoreFilePath", session.programBaseName + ".SCR");
  printField("configLine1Text", session.configLine1Text);
  // Indexed by the value of the line kind, so the names must keep the order of sys::LineKind, and
  // a new kind needs a name here or the lookup runs past the end.
  static constexpr const char* kLineNames[] = {"serial", "stdio", "socket", "socket if connected"};
  const sys::LineChoice& line = brondex::callState.callerLine.choice;
  printField("callerLine", kLineNames[static_cast<int>(line.kind)]);
  if (line.kind == sys::LineKind::kSocket) printField("socketHandle", line.socketHandle);
  // The kind has been settled by now, so it tells which way the connection test went.
  if (brondex::callState.callerLine.localUnlessConnected) {
    printField("callerLineNote",
               line.kind == sys::LineKind::kSocket
                   ? "DOOR32.SYS comm type 0, line 2 is a connected socket: the caller is on it"
                   : "DOOR32.SYS comm type 0, line 2 is no connected socket: a local session");
  }
}

}  // namespace

int checkInstallation() {
  setProgramIdentity();
  // Has to be in place before the settings are read, so that a fatal message from the start-up
  // comes out through printLine.
  brondex::setFatalMessageReporter(printLine);
  try {
    // If this throws, printSettings is skipped. A DoorEnded ends the check with no further line,
    // while a Failure gets the error line below.
    brondex::readStartUpSettings();
    printSettings();
  } catch (const brondex::DoorEnded&) {
  } catch (const sys::Failure& failure) {
    std::string description;
    // Looking up the description can fail as well; it then stays empty and the error line still
    // gives the number and location.
    try {
      description = brondex::configLine(brondex::descriptionLine(failure.errorNumber()));
    } catch (const sys::Failure&) {
    }
    printLine("Error " + std::to_string(failure.errorNumber()) + " in Line " +
              std::to_string(failure.location()) + "  " + description);
  }
  // Reached after a full run and after either exception caught above.
  brondex::setFatalMessageReporter(nullptr);
  // The result is 0 even when the start-up failed; the printed lines tell the difference.
  return 0;
}

namespace {

// The operands are indexed without a test here and in the wrappers below, because reportTool has
// checked their number against the table.
ToolReport makePuzzlesTool(const std::vector<std::string>& operands) {
  return makePuzzles(operands[0], operands[1]);
}

ToolReport listPuzzlesTool(const std::vector<std::string>& operands) {
  return listPuzzles(operands[0]);
}

ToolReport newScoreFileTool(const std::vector<std::string>& operands) {
  return newScoreFile(operands[0]);
}

// The program's name and version, and the licence it may be passed on under.
constexpr std::string_view kLicenceLines =
    "Copyright (c) 2026 the Quirdel developers\n"
    "Free software under the MIT licence; it comes with NO WARRANTY.\n";

ToolReport newDoorTool(const std::vector<std::string>& operands) {
  // SAMPLE may be left out, as the table entry's last number allows, so its presence is tested
  // before it is read.
  return newDoor(operands[0], operands.size() > 1 ? operands[1] : "");
}

ToolReport showVersion(const std::vector<std::string>&) {
  // Must come first: the title and version are read from the session in the next statement.
  setProgramIdentity();
  return toolOutput(session.programTitle + " " + session.programVersion + "\n" +
                    std::string(kLicenceLines));
}

// Declared ahead because the table needs its address, while its definition reaches the table
// through usageText.
ToolReport showHelp(const std::vector<std::string>&);

// The tools that report, with their operands; --check is given apart since
// it prints as the start-up runs.
struct ReportingTool {
  std::string_view name;
  // Shown to the user but not parsed; the counts must be kept in step with it by hand.
  std::string_view operands;
  std::size_t operandCount;
  // May hold several lines split by LF, which appendMode indents one by one.
  std::string_view purpose;
  ToolReport (*run)(const std::vector<std::string>& operands);
  // The operands that may follow those that must be given.
  std::size_t optionalOperands = 0;
};

// The order here is the order in the usage text.
constexpr ReportingTool kReportingTools[] = {
    {"--make-puzzles", "IN OUT", 2,
     "build the puzzle file OUT from the text file IN, one saying a line,\n"
     "replacing an older OUT; nothing is written when a line is too long,\n"
     "empty or a repeat (case ignored)",
     makePuzzlesTool},
    {"--list-puzzles", "FILE", 1,
     "print the sayings of the puzzle file FILE, numbered, and report\n"
     "records that are not 81 bytes ended by CR LF",
     listPuzzlesTool},
    {"--new-score-file", "OUT", 1, "write a fresh score file OUT; an existing file is never replaced",
     newScoreFileTool},
    {"--new-door", "DIR [SAMPLE]", 1,
     "make the door directory DIR for a BBS from the installed sample (or\n"
     "SAMPLE): its files, QUIRDEL.CFG and DOOR32.CFG naming a node's drop\n"
     "file by %NODE%, and the launch script quirdel.sh; DIR must be new\n"
     "or empty, and nothing is written over",
     newDoorTool, 1},
    {"--help", "", 0, "print this text", showHelp},
    {"--version", "", 0, "print the program's name, version and licence", showVersion},
};

void appendMode(std::string& usage, std::string_view words, std::string_view purpose) {
  // The first mode finds the text empty and gets "usage: "; later ones get seven blanks, the same
  // width, so the commands line up.
  usage.append(usage.empty() ? "usage: " : "       ").append("quirdel ").append(words).append("\n");
  while (!purpose.empty()) {
    const std::size_t end = std::min(purpose.find('\n'), purpose.size());
    usage.append("           ").append(purpose.substr(0, end)).append("\n");
    // The last line has no LF, so end + 1 would be one past the size, which remove_prefix does not
    // allow. For "ab\ncd" the steps remove 3 bytes, then 2.
    purpose.remove_prefix(std::min(end + 1, purpose.size()));
  }
}

std::string toolWords(const ReportingTool& tool) {
  std::string words(tool.name);
  if (!tool.operands.empty()) words.append(" ").append(tool.operands);
  return words;
}

std::string usageText() {
  std::string usage;
  appendMode(usage, "CONFIG [WORDS...]", "run the door for one caller, as the BBS starts it");
  appendMode(usage, "--check CONFIG [WORDS...]",
             "read the installation and print what the door would use");
  appendMode(usage, "--watch [NODE]",
             "show the sysop's screen of the door running on NODE, live; your keys\n"
             "are its local keys (F8, Alt-H, Alt-X) and Ctrl-] leaves the watch.\n"
             "Without NODE, list the running doors to choose one; LIB (or\n"
             "QUIRDEL_RUN) says which installation's");
  for (const ReportingTool& tool : kReportingTools) appendMode(usage, toolWords(tool), tool.purpose);
  return usage;
}

ToolReport showHelp(const std::vector<std::string>&) { return toolOutput(usageText()); }

// Every tool but --check, which prints as the start-up runs.
ToolReport reportTool(const std::vector<std::string>& arguments) {
  // Needs at least one argument, the tool's name; front() of an empty vector is undefined.
  const std::string& name = arguments.front();
  const std::vector<std::string> operands(arguments.begin() + 1, arguments.end());
  for (const ReportingTool& tool : kReportingTools) {
    if (tool.name != name) continue;
    // --new-door, with 1 and 1 optional, takes one or two operands; --help takes none.
    if (operands.size() < tool.operandCount ||
        operands.size() > tool.operandCount + tool.optionalOperands) {
      // A fresh string and an empty purpose give a single line that starts with "usage: ".
      std::string usage;
      appendMode(usage, toolWords(tool), "");
      return {.exitCode = kToolMisused,
              .output = "",
              .errors = "quirdel: " + name + " takes " +
                        (tool.operands.empty() ? std::string("nothing more")
                                               : std::string(tool.operands)) +
                        "\n" + usage};
    }
    return tool.run(operands);
  }
  return {.exitCode = kToolMisused,
          .output = "",
          .errors = "quirdel: no tool " + name + "\n" + usageText()};
}

}  // namespace

// A node is a number the drop files can give: 0 to 32767.
WatchRequest watchRequest(const std::vector<std::string>& arguments) {
  const std::string usage = "usage: quirdel --watch [NODE]\n";
  WatchRequest request;
  // The count includes --watch itself, so 2 means one operand.
  if (arguments.size() > 2) {
    request.misuse = {.exitCode = kToolMisused, .output = "",
                      .errors = "quirdel: --watch takes [NODE]\n" + usage};
    return request;
  }
  // No operand is no misuse: node stays unset, which asks for the list of running doors.
  if (arguments.size() == 1) return request;
  const std::string& word = arguments[1];
  // The order matters: stol runs last, on one to five digits, so it cannot throw. Signs and blanks
  // are refused; "00007" is node 7 and "32768" is no node.
  const bool number = !word.empty() && word.size() <= 5 &&
                      word.find_first_not_of("0123456789") == std::string::npos &&
                      std::stol(word) <= 32767;
  if (!number) {
    request.misuse = {.exitCode = kToolMisused, .output = "",
                      .errors = "quirdel: --watch: no node " + word + "\n" + usage};
    return request;
  }
  request.node = static_cast<std::int16_t>(std::stol(word));
  return request;
}

int runTool(const std::vector<std::string>& arguments) {
  // The tool has finished before anything is printed, so its output comes out whole, followed by
  // its errors.
  const ToolReport report = reportTool(arguments);
  sys::writeStandardOutput(report.output);
  sys::writeStandardError(report.errors);
  return report.exitCode;
}

}  // namespace quirdel
