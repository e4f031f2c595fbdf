// The ncurses functions the door calls, each forwarded to the library once it
// is mapped. newterm maps it; every other function is called on a terminal
// that newterm set up, and answers ERR (or does nothing) without one, so only
// newterm has to cope with a library that is not there: it answers no
// terminal, as for a terminal ncurses does not know.
#define NCURSES_NOMACROS
#include <curses.h>

#include <array>

#include "system/on_demand_library.h"

namespace sys::curses_on_demand {
namespace {

enum Symbol : std::size_t {
  k_beep, k_curs_set, k_delscreen, k_endwin, k_has_colors, k_init_pair, k_intrflush, k_move,
  k_newterm, k_noecho, k_nonl, k_raw, k_refresh, k_setcchar, k_start_color, k_typeahead,
  k_wadd_wch, k_wmove, k_waddnstr, k_wattrset, k_wclrtoeol,
  k_stdscr, k_COLORS, k_COLOR_PAIRS, k_LINES, k_COLS, kSymbols
};

constexpr std::array<const char*, kSymbols> kNames = {
    "beep", "curs_set", "delscreen", "endwin", "has_colors", "init_pair", "intrflush", "move",
    "newterm", "noecho", "nonl", "raw", "refresh", "setcchar", "start_color", "typeahead",
    "wadd_wch", "wmove", "waddnstr", "wattrset", "wclrtoeol",
    "stdscr", "COLORS", "COLOR_PAIRS", "LINES", "COLS"};

OnDemandLibrary& library() {
  static OnDemandLibrary ncurses("libncursesw.so.6", kNames);
  return ncurses;
}

// The library's variable, or one that reads as it does before any screen.
template <typename T>
T& variable(Symbol symbol) {
  static T beforeAnyScreen{};
  if (!library().loaded()) {
    beforeAnyScreen = T{};
    return beforeAnyScreen;
  }
  return *static_cast<T*>(library().entry(symbol));
}

}  // namespace

WINDOW*& screenWindow() { return variable<WINDOW*>(k_stdscr); }
int& colours() { return variable<int>(k_COLORS); }
int& colourPairs() { return variable<int>(k_COLOR_PAIRS); }
int& lines() { return variable<int>(k_LINES); }
int& columns() { return variable<int>(k_COLS); }

}  // namespace sys::curses_on_demand

// The library's own function of that name, with the declared type, or
// `fallback` while the library is not mapped.
#define QUIRDEL_CURSES_OR(fallback, name, ...)                                                \
  (::sys::curses_on_demand::library().loaded()                                               \
       ? reinterpret_cast<decltype(&::name)>(::sys::curses_on_demand::library().entry(       \
             ::sys::curses_on_demand::k_##name))(__VA_ARGS__)                                 \
       : (fallback))
#define QUIRDEL_CURSES(name, ...) QUIRDEL_CURSES_OR(ERR, name, __VA_ARGS__)

extern "C" {

SCREEN* newterm(const char* type, FILE* out, FILE* in) {
  if (!sys::curses_on_demand::library().loadOrSay("no screen for the sysop")) return nullptr;
  return QUIRDEL_CURSES_OR(nullptr, newterm, type, out, in);
}

int beep(void) { return QUIRDEL_CURSES(beep); }
int curs_set(int visibility) { return QUIRDEL_CURSES(curs_set, visibility); }
void delscreen(SCREEN* screen) { QUIRDEL_CURSES_OR(void(), delscreen, screen); }
int endwin(void) { return QUIRDEL_CURSES(endwin); }
bool has_colors(void) { return QUIRDEL_CURSES_OR(false, has_colors); }
int init_pair(NCURSES_PAIRS_T pair, NCURSES_COLOR_T foreground, NCURSES_COLOR_T background) {
  return QUIRDEL_CURSES(init_pair, pair, foreground, background);
}
int intrflush(WINDOW* window, bool flush) { return QUIRDEL_CURSES(intrflush, window, flush); }
int move(int row, int column) { return QUIRDEL_CURSES(move, row, column); }
int noecho(void) { return QUIRDEL_CURSES(noecho); }
int nonl(void) { return QUIRDEL_CURSES(nonl); }
int raw(void) { return QUIRDEL_CURSES(raw); }
int refresh(void) { return QUIRDEL_CURSES(refresh); }
int setcchar(cchar_t* cell, const wchar_t* text, const attr_t attributes, NCURSES_PAIRS_T pair,
             const void* options) {
  return QUIRDEL_CURSES(setcchar, cell, text, attributes, pair, options);
}
int start_color(void) { return QUIRDEL_CURSES(start_color); }
int typeahead(int descriptor) { return QUIRDEL_CURSES(typeahead, descriptor); }
int wadd_wch(WINDOW* window, const cchar_t* cell) { return QUIRDEL_CURSES(wadd_wch, window, cell); }
int wmove(WINDOW* window, int row, int column) {
  return QUIRDEL_CURSES(wmove, window, row, column);
}
int waddnstr(WINDOW* window, const char* text, int count) {
  return QUIRDEL_CURSES(waddnstr, window, text, count);
}
int wattrset(WINDOW* window, int attributes) { return QUIRDEL_CURSES(wattrset, window, attributes); }
int wclrtoeol(WINDOW* window) { return QUIRDEL_CURSES(wclrtoeol, window); }

}  // extern "C"
