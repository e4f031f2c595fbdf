// poll(2) for waits on nearly the same descriptors every time: the door's
// wake-up pipe, the sysop's keyboard, the caller's line, the watchers.
// poll(2) hooks each descriptor into the kernel and unhooks it again on every
// call, and looks at each once more when it wakes; with the sysop's terminal
// among four descriptors that was about 10 us of CPU for each key a caller
// typed. Here the descriptors stay registered with an epoll(7) instance from
// one wait to the next, and a wait that asks for what the last one asked for
// is one epoll_wait(2).
//
// A descriptor number is taken to name the same open file for as long as it
// stays in the list. Whoever may close one and open another under its number
// between two waits (a watcher's socket) says so by a new `generation`, and
// the registrations are made again. A descriptor that epoll(7) refuses (a
// regular file, which is always ready) makes that wait a plain poll(2).
#pragma once

#include <poll.h>
#include <sys/epoll.h>

#include <cstdint>
#include <vector>

#include "system/descriptor.h"

namespace sys {

class KeptPoll {
 public:
  // As poll(2): every entry's revents is set (POLLHUP and POLLERR whatever
  // was asked for, negative descriptors ignored), and it returns how many
  // entries have some, 0 when the time ran out, or -1 with errno set.
  int wait(pollfd* waits, nfds_t count, int timeoutMillis, std::uint64_t generation);

 private:
  struct Kept {
    int fd;
    std::uint32_t events;
  };

  // False when a descriptor could not be registered.
  bool keep(const pollfd* waits, nfds_t count, std::uint64_t generation);
  bool change(int operation, int fd, std::uint32_t events);

  Descriptor epoll_;
  std::uint64_t generation_ = 0;
  std::vector<Kept> kept_;
  std::vector<Kept> wanted_;
  std::vector<epoll_event> ready_;
};

}  // namespace sys
