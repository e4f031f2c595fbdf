// The drop-file readers. The BBS that starts the door leaves a small file
// describing the caller and the line; its name alone tells which BBS package
// wrote it. PCBoard's PCBOARD.SYS (and AUNTIE.SYS, which copies its layout)
// is read by byte position; the nine text formats are numbered lines,
// described below as tables of {line, field, rule}. Each format may end with
// closing rules that settle fields from one another (no speed means no port).
#include "brondex/drop_files.h"

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brondex/call_state.h"
#include "brondex/caller_line.h"
#include "brondex/error_trap.h"
#include "brondex/names.h"
#include "brondex/session.h"
#include "brondex/stored_numbers.h"
#include "system/failure.h"
#include "system/files.h"
#include "text/bytes.h"
#include "text/lines.h"
#include "text/numbers.h"
#include "text/wildcard_name_match.h"

namespace brondex {
namespace {

// Where a numbered line goes. kMarker is a value that only the format's
// closing rule reads (CALLINFO.BBS's local line, CHAIN.TXT's remote flag).
enum class Field {
  kCallerName,
  kNodeNumber,
  kSecondsAllowed,
  kComPort,
  kBaudRate,
  kAnsiEnabled,
  kMarker,
  kLineHandle,  // DOOR32.SYS: the socket handle or the port number
};

enum class Rule {
  kNumber,     // numeric value, stored into the field's width
  kMinutes,    // numeric value with its fraction, times 60, into seconds
  kSeconds,    // numeric value, already in seconds
  kDigitAt4,   // the number formed by the 4th character alone: COM2 and COM2: give 2
  kPosition,   // 1-based position of the marker text (then of the fallback), 0 when absent
  kWholeLine,  // the line as read
  kLastName,   // the name so far, a blank and the line
  kAtLeastOne, // 1 when the number is 1 or more, else 0
};

struct LineRule {
  std::size_t line;
  Field field;
  Rule rule;
  std::string_view marker = {};
  std::string_view fallbackMarker = {};
};

// A drop file is a few hundred bytes; 4 MiB still holds a line of a MiB and
// the rest. What lies past it is not read.
constexpr std::size_t kDropFileBytes = std::size_t{4} << 20;

// Columns: line number, field, rule, marker text, fallback marker text.
constexpr LineRule kDoorSys[] = {
    {1, Field::kComPort, Rule::kDigitAt4},
    {2, Field::kBaudRate, Rule::kNumber},
    {4, Field::kNodeNumber, Rule::kNumber},
    {10, Field::kCallerName, Rule::kWholeLine},
    {18, Field::kSecondsAllowed, Rule::kSeconds},
    // "GR" for ANSI graphics; RIP terminals can show ANSI too.
    {20, Field::kAnsiEnabled, Rule::kPosition, "GR", "RIP"},
};

// DOOR32.SYS, as today's BBS packages write it: the comm type (0 local,
// 1 serial, 2 telnet socket) and its handle lead the file.
constexpr LineRule kDoor32Sys[] = {
    {1, Field::kMarker, Rule::kNumber},
    {2, Field::kLineHandle, Rule::kNumber},
    {3, Field::kBaudRate, Rule::kNumber},
    {6, Field::kCallerName, Rule::kWholeLine},
    {9, Field::kSecondsAllowed, Rule::kMinutes},
    {10, Field::kAnsiEnabled, Rule::kAtLeastOne},
    {11, Field::kNodeNumber, Rule::kNumber},
};

constexpr LineRule kCallInfoBbs[] = {
    {1, Field::kCallerName, Rule::kWholeLine},
    {2, Field::kBaudRate, Rule::kNumber},  // a speed code, translated when closing
    {5, Field::kSecondsAllowed, Rule::kMinutes},
    {6, Field::kAnsiEnabled, Rule::kPosition, "COLOR"},
    {28, Field::kMarker, Rule::kPosition, "LOCAL"},
    {29, Field::kComPort, Rule::kDigitAt4},
    {35, Field::kNodeNumber, Rule::kNumber},
};

constexpr LineRule kSfDoorsDat[] = {
    {2, Field::kCallerName, Rule::kWholeLine},
    {5, Field::kBaudRate, Rule::kNumber},
    {6, Field::kComPort, Rule::kNumber},
    {7, Field::kSecondsAllowed, Rule::kMinutes},
    {10, Field::kAnsiEnabled, Rule::kPosition, "TRUE"},
    {24, Field::kNodeNumber, Rule::kNumber},
};

// Names no port and no node: those keep what the environment and the
// command line gave.
constexpr LineRule kUserInfoDat[] = {
    {1, Field::kCallerName, Rule::kWholeLine},
    {2, Field::kBaudRate, Rule::kNumber},
    {4, Field::kAnsiEnabled, Rule::kPosition, "Y"},
    {8, Field::kSecondsAllowed, Rule::kMinutes},
};

constexpr LineRule kTriBbsSys[] = {
    {2, Field::kCallerName, Rule::kWholeLine},   {6, Field::kAnsiEnabled, Rule::kPosition, "Y"},
    {7, Field::kSecondsAllowed, Rule::kMinutes}, {11, Field::kNodeNumber, Rule::kNumber},
    {12, Field::kComPort, Rule::kNumber},        {13, Field::kBaudRate, Rule::kNumber},
};

constexpr LineRule kChainTxt[] = {
    {3, Field::kCallerName, Rule::kWholeLine},    {14, Field::kAnsiEnabled, Rule::kNumber},
    {15, Field::kMarker, Rule::kNumber},  // 1 for a remote caller
    {16, Field::kSecondsAllowed, Rule::kSeconds}, {20, Field::kBaudRate, Rule::kNumber},
    {21, Field::kComPort, Rule::kNumber},
};

constexpr LineRule kDorInfoDef[] = {
    {4, Field::kComPort, Rule::kDigitAt4},
    {5, Field::kBaudRate, Rule::kNumber},  // "2400 BAUD,N,8,1" reads as 2400
    {7, Field::kCallerName, Rule::kWholeLine},
    {8, Field::kCallerName, Rule::kLastName},
    // Graphics: 0 for none, 1 for ANSI, and higher codes for terminals that
    // show ANSI too (ENiGMA½ writes 2 for an ANSI caller), as DOOR32.SYS.
    {10, Field::kAnsiEnabled, Rule::kAtLeastOne},
    {12, Field::kSecondsAllowed, Rule::kMinutes},
};

constexpr LineRule kJumperDat[] = {
    {3, Field::kCallerName, Rule::kWholeLine},
    {8, Field::kSecondsAllowed, Rule::kSeconds},
    {9, Field::kComPort, Rule::kNumber},
    {10, Field::kBaudRate, Rule::kNumber},
    {15, Field::kAnsiEnabled, Rule::kPosition, "TRUE"},
};

double ruleValue(const LineRule& rule, std::string_view line) {
  switch (rule.rule) {
    case Rule::kNumber:
    case Rule::kSeconds: return text::numericValue(line);
    case Rule::kMinutes: return text::numericValue(line) * 60.0;
    case Rule::kDigitAt4: return line.size() >= 4 ? text::numericValue(line.substr(3, 1)) : 0.0;
    case Rule::kPosition: {
      int at = text::positionOf(line, rule.marker);
      if (at == 0 && !rule.fallbackMarker.empty()) at = text::positionOf(line, rule.fallbackMarker);
      return at;
    }
    case Rule::kAtLeastOne: return text::numericValue(line) >= 1 ? 1.0 : 0.0;
    case Rule::kWholeLine:
    case Rule::kLastName: break;
  }
  return 0.0;
}

struct ReadValues {
  std::int16_t marker = 0;
  std::int32_t lineHandle = -1;
  std::vector<std::string> lines;
};

// What a format's closing rule settles: the record so far, the values only
// it reads, and the name (some formats carry the node in it).
struct Closing {
  DropFileRecord& record;
  const ReadValues& read;
  std::string_view name;
};

// The name lines are the caller's own typing, which the BBS copies as it
// stands: an ESC or a TAB in it becomes a blank here, before anyone sees it.
void applyLine(const LineRule& rule, std::string_view line, DropFileRecord& record,
               ReadValues& read) {
  if (rule.rule == Rule::kWholeLine) {
    record.callerName = blankControlBytes(line);
    return;
  }
  if (rule.rule == Rule::kLastName) {
    record.callerName += ' ';
    record.callerName += blankControlBytes(line);
    return;
  }
  const double value = ruleValue(rule, line);
  switch (rule.field) {
    case Field::kNodeNumber: record.nodeNumber = storeInt16(value); break;
    case Field::kSecondsAllowed: record.secondsAllowed = storeInt32(value); break;
    case Field::kComPort: record.comPort = storeInt16(value); break;
    case Field::kBaudRate: record.baudRate = storeInt32(value); break;
    case Field::kAnsiEnabled: record.ansiEnabled = storeInt16(value); break;
    case Field::kMarker: read.marker = storeInt16(value); break;
    case Field::kLineHandle: read.lineHandle = storeInt32(value); break;
    case Field::kCallerName: break;
  }
}

// A file shorter than a listed line leaves that field as it was.
ReadValues readNumberedLines(std::span<const LineRule> rules, std::string_view bytes,
                             DropFileRecord& record) {
  ReadValues read;
  read.lines = text::splitLines(bytes);
  for (const LineRule& rule : rules) {
    if (rule.line <= read.lines.size()) applyLine(rule, read.lines[rule.line - 1], record, read);
  }
  return read;
}

// PCBOARD.SYS positions are 1-based. A text field past the end of the file
// reads as empty; a byte read for its value must be there (error 5, as
// reading a missing byte's code was an illegal function call).
std::string_view bytesAt(std::string_view bytes, std::size_t first, std::size_t count) {
  if (first > bytes.size()) return {};
  return bytes.substr(first - 1, count);
}

unsigned char byteAt(std::string_view bytes, std::size_t position) {
  if (position > bytes.size()) sys::raiseFailure(sys::kErrorIllegalFunctionCall);
  return static_cast<unsigned char>(bytes[position - 1]);
}

void readPcboardSys(std::string_view bytes, DropFileRecord& record) {
  const std::string_view graphics = bytesAt(bytes, 12, 1);
  record.ansiEnabled = graphics == "Y" || graphics == "R" ? 1 : 0;
  // Five bytes of speed; a local login writes "Local", which reads as 0.
  record.baudRate = int32Value(bytesAt(bytes, 19, 5));
  // Blanked first, so that a field padded with NULs loses them with the
  // trailing blanks.
  std::string name = blankControlBytes(bytesAt(bytes, 85, 25));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  record.callerName = name;
  // Minutes allowed as a signed little-endian 16-bit integer.
  const auto minutes = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(byteAt(bytes, 110) | (byteAt(bytes, 111) << 8)));
  record.secondsAllowed = std::int32_t{minutes} * 60;
  // The node as a binary byte, where a blank stands for node 1.
  const unsigned char node = byteAt(bytes, 112);
  record.nodeNumber = static_cast<std::int16_t>(node == ' ' ? 1 : node);
  record.comPort = int16Value(bytesAt(bytes, 126, 1));
}

void clearPortWithoutSpeed(DropFileRecord& record) {
  if (record.baudRate == 0) record.comPort = 0;
}

void closeSpeedOnly(const Closing& closing) { clearPortWithoutSpeed(closing.record); }

// Door kits on Linux let DOOR.SYS name the line after a local port:
// COM0:STDIO for a door run on the BBS's stdio, COM0:SOCKETn for a socket.
void closeDoorSys(const Closing& closing) {
  if (closing.read.lines.empty()) return;
  const std::string_view port = closing.read.lines[0];
  if (port.size() < 5 || port.substr(0, 5) != "COM0:") return;
  const std::string_view line = port.substr(5);
  if (line == "STDIO") {
    closing.record.line = {sys::LineKind::kStdio, -1};
  } else if (line.starts_with("SOCKET")) {
    closing.record.line = {sys::LineKind::kSocket, int32Value(line.substr(6))};
  }
}

// DOOR32.SYS: comm type 2 is the socket on its handle, 1 the serial port of
// that number, 0 a local session. WWIV on Linux writes 0 with the caller's
// connected socket on line 2, so 0 is local only when the handle is no
// connected socket; a line the command line chose (SOCKET:n) is kept.
void closeDoor32Sys(const Closing& closing) {
  DropFileRecord& record = closing.record;
  const ReadValues& read = closing.read;
  switch (read.marker) {
    case 2:
      record.line = {sys::LineKind::kSocket, read.lineHandle};
      break;
    case 1:
      record.line = {sys::LineKind::kSerial, -1};
      record.comPort = storeInt16(read.lineHandle);
      break;
    default:
      record.comPort = 0;
      if (record.line.kind == sys::LineKind::kSerial) {
        record.line = {sys::LineKind::kSocketIfConnected, read.lineHandle};
        record.localUnlessConnected = true;
      }
      break;
  }
}

// Wildcat!'s CALLINFO.BBS writes a code for the speed rather than the speed.
constexpr std::int32_t kCallInfoSpeeds[] = {2400, 300, 1200, 9600, 19200};

void closeCallInfoBbs(const Closing& closing) {
  DropFileRecord& record = closing.record;
  if (closing.read.marker == 1) record.comPort = 0;
  const std::int32_t code = record.baudRate;
  record.baudRate = code >= 0 && code < std::ssize(kCallInfoSpeeds) ? kCallInfoSpeeds[code] : 0;
}

// CHAIN.TXT (WWIV) knows no node; its remote flag decides local operation.
void closeChainTxt(const Closing& closing) {
  closing.record.nodeNumber = 1;
  if (closing.read.marker == 0) closing.record.comPort = 0;
}

// DORINFOn.DEF carries its node in its name: the character in front of
// ".DEF", so DORINFOA.DEF gives node 0.
void closeDorInfoDef(const Closing& closing) {
  const std::string_view name = closing.name;
  closing.record.nodeNumber = name.size() >= 5 ? int16Value(name.substr(name.size() - 5, 1)) : 0;
  clearPortWithoutSpeed(closing.record);
}

// JUMPERnn.DAT carries its node in the two characters after JUMPER.
void closeJumperDat(const Closing& closing) {
  const std::string_view name = closing.name;
  std::int16_t& node = closing.record.nodeNumber;
  node = name.size() > 6 ? int16Value(name.substr(6, 2)) : 0;
  if (node == 0) node = 1;
}

enum class Match { kEqual, kPattern };
enum class Layout { kFixedBytes, kNumberedLines };

struct Format {
  std::string_view name;
  Match match;
  Layout layout;
  std::span<const LineRule> lines;
  void (*close)(const Closing& closing);
};

// In the order they are tried; the first name that matches decides.
constexpr Format kFormats[] = {
    {"PCBOARD.SYS", Match::kEqual, Layout::kFixedBytes, {}, closeSpeedOnly},
    {"AUNTIE.SYS", Match::kEqual, Layout::kFixedBytes, {}, closeSpeedOnly},
    {"DOOR.SYS", Match::kEqual, Layout::kNumberedLines, kDoorSys, closeDoorSys},
    {"CALLINFO.BBS", Match::kEqual, Layout::kNumberedLines, kCallInfoBbs, closeCallInfoBbs},
    {"SFDOORS.DAT", Match::kEqual, Layout::kNumberedLines, kSfDoorsDat, closeSpeedOnly},
    {"USERINFO.DAT", Match::kEqual, Layout::kNumberedLines, kUserInfoDat, closeSpeedOnly},
    {"TRIBBS.SYS", Match::kEqual, Layout::kNumberedLines, kTriBbsSys, nullptr},
    {"CHAIN.TXT", Match::kEqual, Layout::kNumberedLines, kChainTxt, closeChainTxt},
    {"DORINFO?.DEF", Match::kPattern, Layout::kNumberedLines, kDorInfoDef, closeDorInfoDef},
    {"JUMPER??.DAT", Match::kPattern, Layout::kNumberedLines, kJumperDat, closeJumperDat},
    {"DOOR32.SYS", Match::kEqual, Layout::kNumberedLines, kDoor32Sys, closeDoor32Sys},
};

const Format* formatNamed(std::string_view name) {
  for (const Format& format : kFormats) {
    const bool matches = format.match == Match::kEqual
                             ? name == format.name
                             : text::wildcardNameMatch(format.name, name) == -1;
    if (matches) return &format;
  }
  return nullptr;
}

void storeDropFileFields(DropFileRecord record) {
  session.callerName = std::move(record.callerName);
  session.nodeNumber = record.nodeNumber;
  session.secondsAllowed = record.secondsAllowed;
  session.comPort = record.comPort;
  session.baudRate = record.baudRate;
  session.ansiEnabled = record.ansiEnabled;
  callState.callerLine.choice = record.line;
  callState.callerLine.localUnlessConnected = record.localUnlessConnected;
}

}  // namespace

DropFilePathParts splitDropFilePath(std::string_view path) {
  std::size_t nameStart = path.find_last_of("\\/");
  if (nameStart == std::string_view::npos) nameStart = path.find(':');
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  return {std::string(path.substr(0, nameStart)), std::string(path.substr(nameStart))};
}

DropFileRecord dropFileFieldsNow() {
  return {session.callerName, session.nodeNumber, session.secondsAllowed, session.comPort,
          session.baudRate,   session.ansiEnabled, callState.callerLine.choice,
          callState.callerLine.localUnlessConnected};
}

void parseDropFile(std::string_view name, std::string_view bytes, DropFileRecord& record) {
  const Format* format = formatNamed(name);
  if (format == nullptr) return;
  ReadValues read;
  if (format->layout == Layout::kFixedBytes) {
    readPcboardSys(bytes, record);
  } else {
    read = readNumberedLines(format->lines, bytes, record);
  }
  if (format->close != nullptr) format->close({record, read, name});
}

void readDropFile() {
  requireFile(session.dropFilePath);
  DropFilePathParts parts = splitDropFilePath(session.dropFilePath);
  session.dropFileDir = std::move(parts.dir);
  session.dropFileName = std::move(parts.name);
  // Opened even when the name is of no known format, so a file that cannot
  // be read fails alike whatever its name.
  const std::string bytes = sys::readWholeFile(session.dropFilePath, kDropFileBytes);
  DropFileRecord record = dropFileFieldsNow();
  // What was read before a failure stays in the session, as it always has:
  // the door ends with it (the port decides whether a carrier is looked for).
  try {
    parseDropFile(session.dropFileName, bytes, record);
  } catch (...) {
    storeDropFileFields(std::move(record));
    throw;
  }
  storeDropFileFields(std::move(record));
}

}  // namespace brondex
