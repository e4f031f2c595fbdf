// The pager on a whole file: the first input byte says how many of the next
// bytes (0-7) are the caller's keys, each picking one of the pager's keys or
// a key it passes over, the rest is the file. The pager indexes
// the file, shows pages for the keys and leaves on the Q that always follows.
// It must not fail, every page it draws must say how many lines the file has
// as the door counts lines (CR LF, LF or CR ends one, a last line without an
// end counts, a Ctrl-Z ends the file), it must leave without ending the
// door, and a file without an ESC of its own must give only escape sequences
// the ANSI console understands.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "brondex/door_ended.h"
#include "brondex/pager.h"
#include "brondex/session.h"
#include "fuzz_support.h"
#include "system/failure.h"

namespace {

constexpr std::size_t kMostKeys = 7;
constexpr std::string_view kKeys = "1237890 a";
constexpr std::size_t kTableEntries = 16384;

std::size_t linesIn(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < bytes.size() && count < kTableEntries) {
    ++count;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    if (i < bytes.size() && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    if (i < bytes.size()) ++i;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t keyCount = std::min<std::size_t>(data[0] % (kMostKeys + 1), size - 1);
  std::string keys;
  for (std::size_t i = 0; i < keyCount; ++i) keys += kKeys[data[1 + i] % kKeys.size()];
  keys += 'Q';
  const std::string_view file(reinterpret_cast<const char*>(data + 1 + keyCount),
                              size - 1 - keyCount);

  fuzzing::DoorSession door({.comPort = 1, .ansiEnabled = 0, .colourChoice = -1});
  scripted::ScriptedMachine& machine = door.machine();
  const std::string path = fuzzing::writeScratchFile("HELP.TXT", file);
  machine.type(scripted::Side::kCaller, keys);
  const std::size_t mark = machine.sent().size();
  try {
    brondex::showFile(path);
  } catch (const sys::Failure& failure) {
    std::fprintf(stderr, "error %d at %d\n", failure.errorNumber(), failure.location());
    FUZZ_CHECK(!"the pager must show any file");
  } catch (const brondex::DoorEnded&) {
    FUZZ_CHECK(!"the pager must leave on Q without ending the door");
  }
  // A caller without ANSI gets the plain text; the last thing shown is the
  // status line of the last page, which ends in the line count.
  const std::string shown = machine.sent().substr(mark);
  FUZZ_CHECK(shown.ends_with(" of " + std::to_string(linesIn(file))));
  if (file.find('\x1b') == std::string_view::npos) fuzzing::checkSequencesUnderstood(machine);
  return 0;
}
