// The program linked whole: the libraries that a door would otherwise map on
// demand are part of it, and their functions are found here by the names the
// door asks for, so that the door calls them through the same table either
// way. (libtelnet needs no table here: with it linked in, the socket line
// calls its functions directly.)
#include <cstring>
#include <string>

#include "system/on_demand_library.h"

// Last: terminfo's header defines a macro for every capability name.
#include <term.h>

namespace sys {
namespace {

struct LinkedFunction {
  const char* name;
  void* address;
};

struct LinkedLibrary {
  const char* soname;
  std::span<const LinkedFunction> functions;
};

const LinkedFunction kTerminfo[] = {
    {"setupterm", reinterpret_cast<void*>(&::setupterm)},
    {"tigetstr", reinterpret_cast<void*>(&::tigetstr)},
    {"tigetnum", reinterpret_cast<void*>(&::tigetnum)},
    {"tigetflag", reinterpret_cast<void*>(&::tigetflag)},
    {"tiparm", reinterpret_cast<void*>(&::tiparm)},
    {"set_curterm", reinterpret_cast<void*>(&::set_curterm)},
    {"del_curterm", reinterpret_cast<void*>(&::del_curterm)},
};

const LinkedLibrary kLinked[] = {{"libtinfo.so.6", kTerminfo}};

}  // namespace

bool OnDemandLibrary::findEntries() {
  const LinkedLibrary* library = nullptr;
  for (const LinkedLibrary& linked : kLinked) {
    if (std::strcmp(linked.soname, soname_) == 0) library = &linked;
  }
  if (library == nullptr) {
    failure_ = std::string(soname_) + ": not linked into this program";
    return false;
  }
  for (std::size_t i = 0; i < symbols_.size(); ++i) {
    entries_[i] = nullptr;
    for (const LinkedFunction& function : library->functions) {
      if (std::strcmp(function.name, symbols_[i]) == 0) entries_[i] = function.address;
    }
    if (entries_[i] == nullptr) {
      failure_ = std::string(soname_) + " has no " + symbols_[i];
      return false;
    }
  }
  return true;
}

}  // namespace sys
