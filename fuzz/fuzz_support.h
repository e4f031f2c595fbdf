// What the fuzz targets share: a scratch directory made once per process,
// files written into it, a door session on the scripted machine, and the
// check that stops a run when a property the code promises is broken.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/door_session.h"
#include "support/scripted_machine.h"

namespace fuzzing {

// Reports the broken property and aborts, so libFuzzer keeps the input.
[[noreturn]] void broken(const char* property, const char* file, int line);

// A directory of this process's own, removed when the process exits.
const std::string& scratchDirectory();

// Writes the bytes to the named file in the scratch directory; returns its path.
std::string writeScratchFile(std::string_view name, std::string_view bytes);

// Lines as the door reads them: CR LF, a lone LF or a lone CR ends one. Kept
// apart from the door's own splitter, so that the targets check it.
std::vector<std::string> fileLines(std::string_view bytes);

// The sample message file of the source tree.
std::string sampleMessageFile();

// Stops the run when the door wrote on the sysop's screen, or sent to the
// caller, an escape sequence that the ANSI console's model does not
// understand. Only for inputs that hold no ESC of their own.
void checkSequencesUnderstood(const scripted::ScriptedMachine& machine);

// A scripted machine with a door session on it, as the start-up leaves one:
// defaults, the sample message file, the line open with the carrier watch on
// for a caller on a port, and the status line drawn.
class DoorSession {
 public:
  explicit DoorSession(const scripted::SessionSetup& setup);
  scripted::ScriptedMachine& machine() { return *machine_; }

 private:
  std::unique_ptr<scripted::ScriptedMachine> machine_;
};

}  // namespace fuzzing

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzzing::broken(#condition, __FILE__, __LINE__))
