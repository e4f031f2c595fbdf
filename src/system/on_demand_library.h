// A library the door reaches only once it needs it. Most calls need neither
// the sysop's terminal (terminfo) nor telnet: a door run by a BBS on a
// serial port, a pty or standard I/O would otherwise map both, and the
// libraries they pull in, on every launch before it could send its first
// byte. Where the program is linked whole the library is part of it
// (libraries_linked.cpp) and nothing is mapped; otherwise it is a shared
// library mapped when first asked for (libraries_mapped.cpp). The door names
// the functions it takes from the library; they are looked up together, so
// that a library that lacks one is refused as a whole rather than failing
// mid-call.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace sys {

class OnDemandLibrary {
 public:
  // `soname` as the dynamic loader finds it ("libtelnet.so.2"); `symbols`
  // the names the door takes from it, in the order that entry() indexes.
  OnDemandLibrary(const char* soname, std::span<const char* const> symbols);
  OnDemandLibrary(const OnDemandLibrary&) = delete;
  OnDemandLibrary& operator=(const OnDemandLibrary&) = delete;

  // Finds the library and every symbol in it; false (and why in failure())
  // when it cannot. Only the first call does the work.
  bool load();
  // load(), and when the library cannot be had, a line on standard error:
  // "`without`: why".
  bool loadOrSay(std::string_view without);
  bool loaded() const { return loaded_; }
  // The address of symbol `index`; only after load() has said true.
  void* entry(std::size_t index) const { return entries_[index]; }
  const std::string& failure() const { return failure_; }

 private:
  // The library's part of load(): fills entries_ or says why in failure_.
  bool findEntries();

  const char* soname_;
  std::span<const char* const> symbols_;
  void* entries_[32] = {};
  bool tried_ = false;
  bool loaded_ = false;
  std::string failure_;
};

}  // namespace sys
