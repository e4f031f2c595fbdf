// The sysop's terminal as its terminfo entry describes it, read through
// ncurses's terminfo library. The library is mapped only when the door first
// takes the terminal over: a door with no terminal of its own, as most doors
// a BBS runs are, never maps it.
#pragma once

#include <string>

namespace sys::terminfo {

// Reads the entry of the terminal that TERM names, for the terminal on `fd`;
// false when the library cannot be mapped (with a line on standard error)
// or has no entry for it.
bool load(int fd);
// Forgets the entry; safe to call when none was read.
void unload();

// A string capability, "" when the terminal has none.
std::string text(const char* name);
// A numeric capability, -1 when the terminal has none.
int number(const char* name);
bool flag(const char* name);
// A string capability with its parameters filled in (tiparm).
std::string withParameters(const std::string& capability, int first, int second = 0);

}  // namespace sys::terminfo
