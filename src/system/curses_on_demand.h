// ncurses for the sysop's terminal, mapped only when the door first takes the
// terminal over (newterm). A door with no terminal of its own, as most doors
// a BBS runs are, never maps ncurses or its terminfo library. Include this
// instead of <curses.h>: the functions keep their names and are forwarded
// by curses_on_demand.cpp; the three variables the door reads become
// references into the library, which exist once newterm has succeeded.
#pragma once

#include <curses.h>

namespace sys::curses_on_demand {

WINDOW*& screenWindow();
int& colours();
int& colourPairs();

}  // namespace sys::curses_on_demand

#define stdscr (::sys::curses_on_demand::screenWindow())
#define COLORS (::sys::curses_on_demand::colours())
#define COLOR_PAIRS (::sys::curses_on_demand::colourPairs())
