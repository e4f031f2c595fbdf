// The opening screen: the door's title, credits and version, shown once
// right after the start-up.
#pragma once

namespace brondex {

void showOpeningScreen();

}  // namespace brondex
