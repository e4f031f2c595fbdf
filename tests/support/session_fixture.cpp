#include "support/session_fixture.h"

#include "quirdel/game.h"

namespace scripted {

SessionFixture::SessionFixture() { startSession(); }

void SessionFixture::startSession(const SessionSetup& setup) {
  quirdel::startFreshCall();
  startDoorSession(machine, setup, std::string(QUIRDEL_TEST_DATA) + "/BRONDEX.TXT", "BRONDEX.ERR");
}

}  // namespace scripted
