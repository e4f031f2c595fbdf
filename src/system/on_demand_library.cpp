#include "system/on_demand_library.h"

#include <dlfcn.h>
#include <unistd.h>

namespace sys {

OnDemandLibrary::OnDemandLibrary(const char* soname, std::span<const char* const> symbols)
    : soname_(soname), symbols_(symbols) {}

bool OnDemandLibrary::load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (symbols_.size() > std::size(entries_)) {
    failure_ = std::string(soname_) + ": more symbols than the table holds";
    return false;
  }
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
  loaded_ = true;
  return true;
}

bool OnDemandLibrary::loadOrSay(std::string_view without) {
  if (load()) return true;
  const std::string why = std::string(without) + ": " + failure_ + "\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, why.data(), why.size());
  return false;
}

}  // namespace sys
