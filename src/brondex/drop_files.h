// The BBS drop file: the caller's name, node, time, port, speed and terminal
// type, in whichever of the eleven known formats the drop file's name selects
// (PCBOARD.SYS, AUNTIE.SYS, DOOR.SYS, CALLINFO.BBS, SFDOORS.DAT, USERINFO.DAT,
// TRIBBS.SYS, CHAIN.TXT, DORINFO?.DEF, JUMPER??.DAT, DOOR32.SYS).
#pragma once

#include <string>
#include <string_view>

namespace brondex {

struct DropFilePathParts {
  std::string dir;   // separator included; empty when the path has none
  std::string name;  // selects the format
};

// The name is what follows the last "\" or "/"; a path with neither splits
// after its first ":" (C:DOOR.SYS), and otherwise is all name.
DropFilePathParts splitDropFilePath(std::string_view path);

// Reads dropFilePath into the session; a missing file ends the door.
void readDropFile();

}  // namespace brondex
