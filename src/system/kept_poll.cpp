/*
 * Waits on a poll array through an epoll set kept between calls, so that before the wait only
 * descriptors that came, went or changed their events cost a system call. Each wait first brings
 * the set in line with the array, then turns epoll's answer back into revents and poll's return
 * value. When the set cannot be brought in line, plain poll does that wait instead.
 */
#include "system/kept_poll.h"

#include <algorithm>
#include <cerrno>

namespace sys {

static_assert(EPOLLIN == POLLIN && EPOLLPRI == POLLPRI && EPOLLOUT == POLLOUT &&
                  EPOLLERR == POLLERR && EPOLLHUP == POLLHUP && EPOLLRDHUP == POLLRDHUP,
              "epoll's event bits are poll's");

namespace {

// Reported by poll unasked; without them in the mask a hangup would end the wait with revents 0.
constexpr std::uint32_t kAlwaysReported = POLLHUP | POLLERR;

}  // namespace

int KeptPoll::wait(pollfd* waits, nfds_t count, int timeoutMillis, std::uint64_t generation) {
  if (!keep(waits, count, generation)) return ::poll(waits, count, timeoutMillis);
  for (nfds_t i = 0; i < count; ++i) waits[i].revents = 0;
  if (ready_.size() < kept_.size()) ready_.resize(kept_.size());
  const int readyCount =
      ::epoll_wait(epoll_.get(), ready_.data(), static_cast<int>(kept_.size()), timeoutMillis);
  if (readyCount <= 0) return readyCount;
  int found = 0;
  // Entries sharing a descriptor each get only what they asked for: with 5 listed for POLLIN and
  // again for POLLOUT, a merely readable 5 counts once.
  for (nfds_t i = 0; i < count; ++i) {
    for (int r = 0; r < readyCount; ++r) {
      if (ready_[r].data.fd != waits[i].fd) continue;
      const std::uint32_t asked = static_cast<std::uint16_t>(waits[i].events) | kAlwaysReported;
      waits[i].revents = static_cast<short>(ready_[r].events & asked);
      if (waits[i].revents != 0) ++found;
      break;
    }
  }
  return found;
}

bool KeptPoll::keep(const pollfd* waits, nfds_t count, std::uint64_t generation) {
  wanted_.clear();
  for (nfds_t i = 0; i < count; ++i) {
    if (waits[i].fd < 0) continue;
    // Through uint16_t, so that a set top bit in the short is not sign-extended.
    const std::uint32_t events = static_cast<std::uint16_t>(waits[i].events);
    const auto same = std::find_if(wanted_.begin(), wanted_.end(),
                                   [&](const Kept& kept) { return kept.fd == waits[i].fd; });
    if (same != wanted_.end()) {
      same->events |= events;
    } else {
      wanted_.push_back({waits[i].fd, events});
    }
  }
  // epoll_wait refuses room for zero events; poll still waits out the timeout.
  if (wanted_.empty()) return false;
  // Closing a descriptor can drop it from epoll while kept_ still lists its number; a new
  // generation starts both afresh.
  if (!epoll_.isOpen() || generation != generation_) {
    epoll_ = Descriptor(::epoll_create1(EPOLL_CLOEXEC));
    kept_.clear();
    generation_ = generation;
    if (!epoll_.isOpen()) return false;
  }
  for (std::size_t k = 0; k < kept_.size();) {
    const int fd = kept_[k].fd;
    if (std::none_of(wanted_.begin(), wanted_.end(), [fd](const Kept& w) { return w.fd == fd; })) {
      // Already gone when it was closed; otherwise it must not wake us.
      (void)change(EPOLL_CTL_DEL, fd, 0);
      kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      ++k;
    }
  }
  for (const Kept& wanted : wanted_) {
    const auto kept = std::find_if(kept_.begin(), kept_.end(),
                                   [&](const Kept& k) { return k.fd == wanted.fd; });
    if (kept == kept_.end()) {
      if (!change(EPOLL_CTL_ADD, wanted.fd, wanted.events)) return false;
      kept_.push_back(wanted);
    } else if (kept->events != wanted.events) {
      if (!change(EPOLL_CTL_MOD, wanted.fd, wanted.events)) {
        // Forgotten here, it is added anew by the next call.
        kept_.erase(kept);
        return false;
      }
      kept->events = wanted.events;
    }
  }
  return true;
}

bool KeptPoll::change(int operation, int fd, std::uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  return ::epoll_ctl(epoll_.get(), operation, fd, &event) == 0;
}

}  // namespace sys
