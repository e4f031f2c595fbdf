// The door's side of the sysop's watch: a Unix-domain socket named after the
// node in the installation's run directory, which only the door's own user
// and root may use. Each watcher is sent the whole screen as it connects and
// again at each change, and its keys join the local keyboard's. Nothing runs
// while nobody watches: the listening socket only sits among the descriptors
// the waiting door polls.
#pragma once

#include <poll.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "system/descriptor.h"
#include "system/machine.h"
#include "system/text_screen.h"

namespace sys {

// The run directory of the installation: QUIRDEL_RUN when it is set, else
// "run" in the LIB directory; "" with neither.
std::string watchRunDirectory();
// The socket of a node's door in that directory.
std::string watchSocketPath(const std::string& runDirectory, std::int16_t node);

class WatchServer {
 public:
  // Most watchers of one door at once; more are turned away.
  static constexpr std::size_t kMostWatchers = 8;
  // A watcher that has taken none of a screen for this long is dropped.
  static constexpr std::int64_t kStallMicros = 10'000'000;

  // An empty run directory offers nothing.
  WatchServer(const TextScreen& screen, std::string runDirectory);
  ~WatchServer();
  WatchServer(const WatchServer&) = delete;
  WatchServer& operator=(const WatchServer&) = delete;

  // The first note opens the socket: the door's start-up has read its node.
  void describe(const DoorNote& note);
  // The note alone; the socket waits for offer(). The door's caller waits
  // for the first screen, and the socket (a directory, a bind, a listen)
  // can come after it.
  void describeLater(const DoorNote& note);
  // Opens the socket once, when a note has come.
  void offer();
  bool offered() const { return listener_.isOpen(); }
  std::size_t watchers() const { return watchers_.size(); }

  // Adds the descriptors to wait on after `count` of them; returns the new count.
  nfds_t addWaits(pollfd* waits, nfds_t count) const;
  static constexpr nfds_t kMostWaits = 1 + kMostWatchers;
  // Goes up whenever a descriptor that addWaits() gives is opened: one that
  // was closed may have its number again.
  std::uint64_t descriptorsOpened() const { return descriptorsOpened_; }
  // Acts on what poll(2) found ready among those descriptors.
  void serviceWaits(const pollfd* waits, nfds_t count);
  // Sends the screen to every watcher that has not got it as it is now.
  void publish();
  // A watcher has an older screen than the door shows.
  bool behind() const {
    return !watchers_.empty() && (noteChanged_ || screen_.revision() != latestRevision_);
  }

  bool keyReady() const { return !keys_.empty(); }
  // "" when no watcher's key waits.
  std::string readKey();

  // Drops the watchers and removes the socket; safe to call twice.
  void close();

 private:
  struct Watcher {
    Descriptor socket;
    std::string unsent;
    std::uint64_t screenSent = 0;  // the number of the screen it was last given
    std::int64_t stalledSinceMicros = -1;
    std::string received;
  };

  void open(std::int16_t node);
  void accept();
  // False when the watcher has gone or must be dropped.
  bool send(Watcher& watcher);
  bool receive(Watcher& watcher);
  void drop(std::size_t index);

  const TextScreen& screen_;
  std::string runDirectory_;
  std::string path_;
  std::uint64_t socketInode_ = 0;
  Descriptor listener_;
  bool tried_ = false;
  // The node of the first note, whose socket offer() opens.
  std::optional<std::int16_t> node_;
  DoorNote note_;
  std::vector<Watcher> watchers_;
  std::uint64_t descriptorsOpened_ = 0;
  std::string latest_;
  std::uint64_t latestNumber_ = 0;
  std::uint64_t latestRevision_ = ~std::uint64_t{0};
  bool noteChanged_ = true;
  std::deque<std::string> keys_;
};

}  // namespace sys
