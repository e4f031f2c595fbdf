// The door library's state for one call beside the session record: what the
// output, input and watchdog operations keep between their calls, the
// caller's line, the operations the program and the tools hand the library,
// and the random source. All of it starts fresh in one place, with the
// session record.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "brondex/caller_line.h"
#include "brondex/error_trap.h"
#include "brondex/pager.h"
#include "brondex/start_up.h"
#include "system/key_decoder.h"
#include "system/machine.h"

namespace brondex {

struct OutputState {
  std::string pendingColorSeq;
  std::string pendingCursorSeq;
  std::int16_t noNewline = 0;
};

struct WatchdogState {
  std::int16_t noKeySinceCheck = 0;
};

// The caller's bytes on their way to keys: an escape sequence may still be
// coming in when a poll ends.
struct InputState {
  sys::KeyDecoder callerKeys{sys::KeyDecoder::EscBeforeKey::kEscapeKey};
};

// What the layers above hand the library for the call.
struct Hooks {
  StandingLoader standingLoader = nullptr;
  EmptyEntryFormat emptyEntryFormat = nullptr;
  FatalMessageReporter fatalReporter = nullptr;
  IndexingObserver indexingObserver;
};

// What the door last told the sysop's watch, so that it tells only changes.
struct DoorNoteState {
  sys::CallerActivity activity = sys::CallerActivity::kPrompt;
  std::optional<sys::DoorNote> told;
};

struct CallState {
  OutputState output;
  WatchdogState watchdog;
  InputState input;
  CallerLine callerLine;
  Hooks hooks;
  DoorNoteState doorNote;
  // On while the start-up runs: see reportStartUpFailures.
  bool startUpReports = false;
  // Seeded by the start-up with a seed the machine gives.
  std::mt19937_64 random;
};

// The one instance.
extern CallState callState;

}  // namespace brondex
