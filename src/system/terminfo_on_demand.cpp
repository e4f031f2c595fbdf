#include "system/terminfo_on_demand.h"

#include <array>

#include "system/on_demand_library.h"
#include "system/terminal_update.h"

namespace sys::terminfo {
namespace {

// The library's declarations, written out here: its header defines a macro
// for every capability name (lines, columns, bell...).
struct TerminalEntry;
using SetUpTerm = int (*)(const char*, int, int*);
using GetString = char* (*)(const char*);
using GetNumber = int (*)(const char*);
using FillIn = char* (*)(const char*, ...);
using SetCurrent = TerminalEntry* (*)(TerminalEntry*);
using Delete = int (*)(TerminalEntry*);

enum Symbol : std::size_t {
  kSetUpTerm, kGetString, kGetNumber, kGetFlag, kFillIn, kSetCurrent, kDelete, kSymbols
};
constexpr std::array<const char*, kSymbols> kNames = {
    "setupterm", "tigetstr", "tigetnum", "tigetflag", "tiparm", "set_curterm", "del_curterm"};

OnDemandLibrary& library() {
  static OnDemandLibrary tinfo("libtinfo.so.6", kNames);
  return tinfo;
}

bool entryRead = false;

template <typename Function>
Function function(Symbol symbol) {
  return reinterpret_cast<Function>(library().entry(symbol));
}

}  // namespace

bool load(int fd) {
  unload();
  if (!library().loadOrSay("no screen for the sysop")) return false;
  int error = 0;
  // With somewhere to put the error, setupterm says nothing itself.
  entryRead = function<SetUpTerm>(kSetUpTerm)(nullptr, fd, &error) == 0;
  return entryRead;
}

void unload() {
  if (!entryRead) return;
  entryRead = false;
  function<Delete>(kDelete)(function<SetCurrent>(kSetCurrent)(nullptr));
}

std::string text(const char* name) {
  if (!entryRead) return "";
  const char* value = function<GetString>(kGetString)(name);
  // (char*)-1 is a name that is no string capability, 0 one the entry lacks.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return withoutPadding(value);
}

int number(const char* name) {
  if (!entryRead) return -1;
  const int value = function<GetNumber>(kGetNumber)(name);
  return value < 0 ? -1 : value;
}

bool flag(const char* name) {
  return entryRead && function<GetNumber>(kGetFlag)(name) > 0;
}

std::string withParameters(const std::string& capability, int first, int second) {
  if (!entryRead || capability.empty()) return "";
  const char* filled = function<FillIn>(kFillIn)(capability.c_str(), first, second);
  return filled == nullptr ? "" : withoutPadding(filled);
}

}  // namespace sys::terminfo
