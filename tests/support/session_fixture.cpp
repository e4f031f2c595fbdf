/*
 * Starts a scripted door session when a fixture is built and, when it is destroyed, fails the test
 * if the sysop's screen or the caller got sequences the console model has no meaning for. The
 * machine's counts decide that; the kept bytes are replayed only to locate the first one.
 */
#include "support/session_fixture.h"

#include <string>
#include <string_view>

#include "quirdel/game.h"
#include "support/door_fixture.h"
#include "system/ansi_console.h"
#include "system/text_screen.h"

namespace scripted {

namespace {

// Played again a byte at a time, the bytes show where the first sequence
// not understood ended.
void reportUnknownSequences(std::string_view where, std::string_view bytes,
                            const sys::AnsiConsole::Options& options, int count) {
  sys::TextScreen screen;
  sys::AnsiConsole replay(screen, options);
  std::size_t at = 0;
  while (at < bytes.size() && replay.unknownSequences() == 0) replay.write(bytes.substr(at++, 1));
  // Shows at most 40 bytes of context: with at 100 it starts at byte 60, and with at 12 it starts
  // at 0, as the unsigned subtraction would wrap.
  const std::size_t from = at > 40 ? at - 40 : 0;
  ADD_FAILURE() << count << " escape sequences " << where
                << " that the ANSI console does not understand; the first ends at byte " << at
                << ", after:\n"
                << visibleBytes(bytes.substr(from, at - from));
}

}  // namespace

void expectSequencesUnderstood(const ScriptedMachine& machine) {
  if (const int local = machine.unknownSequences(Side::kLocal); local != 0) {
    reportUnknownSequences("on the sysop's screen", machine.localTranscript(), {}, local);
  }
  if (const int caller = machine.unknownSequences(Side::kCaller); caller != 0) {
    reportUnknownSequences("sent to the caller", machine.sent(), kCallerTerminal, caller);
  }
}

SessionFixture::SessionFixture() { startSession(); }

// This body runs before the member machine is destroyed, so its transcripts can still be read.
SessionFixture::~SessionFixture() { expectSequencesUnderstood(machine); }

void SessionFixture::startSession(const SessionSetup& setup) {
  quirdel::startFreshCall();
  startDoorSession(machine, setup, std::string(QUIRDEL_TEST_DATA) + "/BRONDEX.TXT", "BRONDEX.ERR");
}

}  // namespace scripted
