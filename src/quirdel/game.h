// The game's entry and its whole control flow: start the door, offer the
// instructions, then play puzzles one after another, redrawing the turn
// screen before every move, until the caller or the watchdog ends the door.
#pragma once

namespace quirdel {

inline constexpr int kMovesPerPuzzle = 25;

// Everything the door keeps back as at program load, before a call: the score
// keeper's startFreshCall (which starts the door library's) and the puzzle.
void startFreshCall();

// Never returns: the program ends inside endDoor.
[[noreturn]] void runGame();

// The game after the door's start-up: opening screen, instructions, puzzles.
[[noreturn]] void playGame();

}  // namespace quirdel
