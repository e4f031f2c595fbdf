#include "system/on_demand_library.h"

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
  loaded_ = findEntries();
  return loaded_;
}

bool OnDemandLibrary::loadOrSay(std::string_view without) {
  if (load()) return true;
  const std::string why = std::string(without) + ": " + failure_ + "\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, why.data(), why.size());
  return false;
}

}  // namespace sys
