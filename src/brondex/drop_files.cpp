#include "brondex/drop_files.h"

#include <string>
#include <vector>

#include "brondex/error_trap.h"
#include "brondex/session.h"
#include "brondex/stored_numbers.h"
#include "system/files.h"
#include "text/bytes.h"
#include "text/lines.h"

namespace brondex {
namespace {

// The number formed by the 4th character alone: COM2 gives 2, LOCAL 0.
std::int16_t digitAt4(std::string_view line) {
  return line.size() >= 4 ? int16Value(line.substr(3, 1)) : 0;
}

void splitDropFilePath() {
  const std::string& path = session.dropFilePath;
  std::size_t nameStart = path.find_last_of("\\/");
  if (nameStart == std::string::npos) {
    nameStart = path.find(':');
  }
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  session.dropFileDir = path.substr(0, nameStart);
  session.dropFileName = path.substr(nameStart);
}

// DOOR.SYS, the numbered-line format most BBS packages write.
void readDoorSys(const std::vector<std::string>& lines) {
  auto line = [&](std::size_t n) -> const std::string* {
    return n <= lines.size() ? &lines[n - 1] : nullptr;
  };
  if (const std::string* l = line(1)) session.comPort = digitAt4(*l);
  if (const std::string* l = line(2)) session.baudRate = int32Value(*l);
  if (const std::string* l = line(4)) session.nodeNumber = int16Value(*l);
  if (const std::string* l = line(10)) session.callerName = *l;
  if (const std::string* l = line(18)) session.secondsAllowed = int32Value(*l);
  if (const std::string* l = line(20)) {
    int at = text::positionOf(*l, "GR");
    if (at == 0) at = text::positionOf(*l, "RIP");
    session.ansiEnabled = static_cast<std::int16_t>(at);
  }
}

}  // namespace

void readDropFile() {
  requireFile(session.dropFilePath);
  splitDropFilePath();
  const std::string bytes = sys::readWholeFile(session.dropFilePath);
  if (session.dropFileName == "DOOR.SYS") readDoorSys(text::splitLines(bytes));
}

}  // namespace brondex
