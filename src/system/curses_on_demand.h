// ncurses for the sysop's terminal, mapped only when the door first takes the
// terminal over (newterm). A door with no terminal of its own, as most doors
// a BBS runs are, never maps ncurses or its terminfo library. Include this
// instead of <curses.h>: the functions keep their names and are forwarded
// by curses_on_demand.cpp; the variables the door reads become references
// into the library once newterm has mapped it. Before that, or when it could
// not be mapped, they read as ncurses' own do before a screen is set up (0,
// no window) and the functions do nothing and answer ERR.
#pragma once

#include <curses.h>

namespace sys::curses_on_demand {

WINDOW*& screenWindow();
int& colours();
int& colourPairs();
int& lines();
int& columns();

}  // namespace sys::curses_on_demand

#define stdscr (::sys::curses_on_demand::screenWindow())
#define COLORS (::sys::curses_on_demand::colours())
#define COLOR_PAIRS (::sys::curses_on_demand::colourPairs())
#define LINES (::sys::curses_on_demand::lines())
#define COLS (::sys::curses_on_demand::columns())
