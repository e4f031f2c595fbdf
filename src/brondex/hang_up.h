// The modem hang-up after a lost carrier: DTR off, then the modem's escape
// and hang-up commands two seconds apart.
#pragma once

namespace brondex {

void hangUp();

}  // namespace brondex
