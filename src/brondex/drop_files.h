// The BBS drop file: the caller's name, node, time, port, speed and terminal
// type, in whichever format the drop file's name selects.
#pragma once

namespace brondex {

// Reads dropFilePath into the session; a missing file ends the door.
void readDropFile();

}  // namespace brondex
