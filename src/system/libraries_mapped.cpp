// A library that is not linked into the program, mapped by the dynamic
// loader the first time the door asks for it.
#include <dlfcn.h>

#include "system/on_demand_library.h"

namespace sys {

bool OnDemandLibrary::findEntries() {
  // RTLD_NOW: a symbol the library lacks shows here, not at its first call.
  void* handle = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    failure_ = why != nullptr ? why : soname_;
    return false;
  }
  for (std::size_t i = 0; i < symbols_.size(); ++i) {
    entries_[i] = ::dlsym(handle, symbols_[i]);
    if (entries_[i] == nullptr) {
      failure_ = std::string(soname_) + " has no " + symbols_[i];
      ::dlclose(handle);
      return false;
    }
  }
  // Kept for the life of the process: terminfo and libtelnet hold state in
  // it that the door uses until it exits.
  return true;
}

}  // namespace sys
