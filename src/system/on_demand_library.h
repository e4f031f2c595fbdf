// A shared library the door maps only once it needs it. Most calls need
// neither the sysop's terminal (terminfo) nor telnet: a door run by a BBS on
// a serial port, a pty or standard I/O would otherwise map both, and the
// libraries they pull in, on every launch before it could send its first
// byte. The door names the functions it takes from the library; they are
// looked up together when the library is first asked for, so that a library
// that lacks one is refused as a whole rather than failing mid-call.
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

  // Maps the library and finds every symbol; false (and why in failure())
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
  const char* soname_;
  std::span<const char* const> symbols_;
  void* entries_[32] = {};
  bool tried_ = false;
  bool loaded_ = false;
  std::string failure_;
};

}  // namespace sys
