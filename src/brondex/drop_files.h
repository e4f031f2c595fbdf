// The BBS drop file: the caller's name, node, time, port, speed and terminal
// type, in whichever of the eleven known formats the drop file's name selects
// (PCBOARD.SYS, AUNTIE.SYS, DOOR.SYS, CALLINFO.BBS, SFDOORS.DAT, USERINFO.DAT,
// TRIBBS.SYS, CHAIN.TXT, DORINFO?.DEF, JUMPER??.DAT, DOOR32.SYS).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "system/machine.h"

namespace brondex {

struct DropFilePathParts {
  std::string dir;   // separator included; empty when the path has none
  std::string name;  // selects the format
};

// The name is what follows the last "\" or "/"; a path with neither splits
// after its first ":" (C:DOOR.SYS), and otherwise is all name.
DropFilePathParts splitDropFilePath(std::string_view path);

// What a drop file tells of the call: the session's fields it may set and
// the line the caller is on.
struct DropFileRecord {
  std::string callerName;
  std::int16_t nodeNumber = 0;
  std::int32_t secondsAllowed = 0;
  std::int16_t comPort = 0;
  std::int32_t baudRate = 0;
  std::int16_t ansiEnabled = 0;
  sys::LineChoice line;
  bool localUnlessConnected = false;  // as CallerLine's
};

// Reads a drop file's bytes into `record`, in the format its name (no
// directory) selects; a field the file does not give, and the whole record
// for a name of no known format, keeps its value. A number too big for its
// field raises 6 and a PCBOARD.SYS too short for its node byte 5, at the
// marked location; what was read before stays in the record.
void parseDropFile(std::string_view name, std::string_view bytes, DropFileRecord& record);

// The session's and the caller line's fields that a drop file may set, as
// they stand.
DropFileRecord dropFileFieldsNow();

// Reads dropFilePath into the session; a missing file ends the door.
void readDropFile();

}  // namespace brondex
