// The ncurses functions the door calls, each forwarded to the library once it
// is mapped. newterm maps it; every other function is called only on a
// terminal that newterm set up, so only newterm has to cope with a library
// that is not there: it answers no terminal, as for a terminal ncurses does
// not know.
#define NCURSES_NOMACROS
#include <curses.h>
#include <unistd.h>

#include <array>
#include <string>

#include "system/on_demand_library.h"

namespace sys::curses_on_demand {
namespace {

enum Symbol : std::size_t {
  k_beep, k_curs_set, k_delscreen, k_endwin, k_has_colors, k_init_pair, k_intrflush, k_move,
  k_newterm, k_noecho, k_nonl, k_raw, k_refresh, k_setcchar, k_start_color, k_wadd_wch, k_wmove,
  k_stdscr, k_COLORS, k_COLOR_PAIRS, kSymbols
};

constexpr std::array<const char*, kSymbols> kNames = {
    "beep", "curs_set", "delscreen", "endwin", "has_colors", "init_pair", "intrflush", "move",
    "newterm", "noecho", "nonl", "raw", "refresh", "setcchar", "start_color", "wadd_wch", "wmove",
    "stdscr", "COLORS", "COLOR_PAIRS"};

OnDemandLibrary& library() {
  static OnDemandLibrary ncurses("libncursesw.so.6", kNames);
  return ncurses;
}

template <typename T>
T& variable(Symbol symbol) {
  return *static_cast<T*>(library().entry(symbol));
}

}  // namespace

WINDOW*& screenWindow() { return variable<WINDOW*>(k_stdscr); }
int& colours() { return variable<int>(k_COLORS); }
int& colourPairs() { return variable<int>(k_COLOR_PAIRS); }

}  // namespace sys::curses_on_demand

// The library's own function of that name, with the declared type.
#define QUIRDEL_CURSES(name, ...)                                                           \
  reinterpret_cast<decltype(&::name)>(                                                      \
      ::sys::curses_on_demand::library().entry(::sys::curses_on_demand::k_##name))(__VA_ARGS__)

extern "C" {

SCREEN* newterm(const char* type, FILE* out, FILE* in) {
  if (!sys::curses_on_demand::library().load()) {
    const std::string why =
        "no screen for the sysop: " + sys::curses_on_demand::library().failure() + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, why.data(), why.size());
    return nullptr;
  }
  return QUIRDEL_CURSES(newterm, type, out, in);
}

int beep(void) { return QUIRDEL_CURSES(beep); }
int curs_set(int visibility) { return QUIRDEL_CURSES(curs_set, visibility); }
void delscreen(SCREEN* screen) { QUIRDEL_CURSES(delscreen, screen); }
int endwin(void) { return QUIRDEL_CURSES(endwin); }
bool has_colors(void) { return QUIRDEL_CURSES(has_colors); }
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
int wadd_wch(WINDOW* window, const cchar_t* cell) { return QUIRDEL_CURSES(wadd_wch, window, cell); }
int wmove(WINDOW* window, int row, int column) {
  return QUIRDEL_CURSES(wmove, window, row, column);
}

}  // extern "C"
