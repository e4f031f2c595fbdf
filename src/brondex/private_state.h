// State that the output, input and watchdog operations keep beside the
// session record: theirs alone, but reset with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// What the door last told the sysop's watch, so that it tells only changes.
struct DoorNoteState {
  sys::CallerActivity activity = sys::CallerActivity::kPrompt;
  std::optional<sys::DoorNote> told;
};

extern OutputState outputState;
extern WatchdogState watchdogState;
extern InputState inputState;
extern DoorNoteState doorNoteState;

}  // namespace brondex
