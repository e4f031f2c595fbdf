#include "system/watch_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "system/terminal_console.h"
#include "system/watch_protocol.h"

namespace sys {
namespace {

// Keys a watcher may have sent ahead of the door; more are typed into nothing.
constexpr std::size_t kMostKeysWaiting = 64;

bool fillAddress(sockaddr_un& address, const std::string& path) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// The run directory, made private to the door's user; false when it is not
// ours to use (another user's, or not a directory).
bool privateDirectory(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  if (::lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::geteuid()) {
    return false;
  }
  return (status.st_mode & 0777) == 0700 || ::chmod(directory.c_str(), 0700) == 0;
}

// A socket that refuses a connection was left by a door that was killed.
// The look never waits: a live door whose queue of connections is full
// answers EAGAIN, and is a live door all the same.
bool someoneListens(const sockaddr_un& address) {
  const Descriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe.isOpen()) return true;
  const bool answered =
      ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  return answered || (errno != ECONNREFUSED && errno != ENOENT);
}

}  // namespace

std::string watchRunDirectory() {
  if (const char* chosen = std::getenv("QUIRDEL_RUN"); chosen != nullptr && *chosen != '\0') {
    return chosen;
  }
  const char* lib = std::getenv("LIB");
  if (lib == nullptr || *lib == '\0') return "";
  std::string directory(lib);
  if (directory.back() != '/') directory.push_back('/');
  return directory + "run";
}

std::string watchSocketPath(const std::string& runDirectory, std::int16_t node) {
  return runDirectory + "/node" + std::to_string(node);
}

WatchServer::WatchServer(const TextScreen& screen, std::string runDirectory)
    : screen_(screen), runDirectory_(std::move(runDirectory)) {}

WatchServer::~WatchServer() { close(); }

void WatchServer::describe(const DoorNote& note) {
  describeLater(note);
  offer();
}

void WatchServer::describeLater(const DoorNote& note) {
  if (!(note == note_)) {
    note_ = note;
    noteChanged_ = true;
  }
  if (!node_) node_ = note.nodeNumber;
}

void WatchServer::offer() {
  if (tried_ || !node_) return;
  tried_ = true;
  open(*node_);
}

// A door that cannot offer its screen still runs; it simply cannot be watched.
void WatchServer::open(std::int16_t node) {
  if (runDirectory_.empty() || !privateDirectory(runDirectory_)) return;
  const std::string path = watchSocketPath(runDirectory_, node);
  sockaddr_un address{};
  if (!fillAddress(address, path)) return;
  Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener.isOpen()) return;
  const auto bindTo = [&] {
    return ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  };
  bool bound = bindTo();
  if (!bound && errno == EADDRINUSE && !someoneListens(address)) {
    ::unlink(path.c_str());
    bound = bindTo();
  }
  struct stat status {};
  if (!bound || ::listen(listener.get(), 4) != 0 || ::lstat(path.c_str(), &status) != 0) return;
  listener_ = std::move(listener);
  ++descriptorsOpened_;
  path_ = path;
  socketInode_ = status.st_ino;
}

nfds_t WatchServer::addWaits(pollfd* waits, nfds_t count) const {
  if (!listener_.isOpen()) return count;
  waits[count++] = {listener_.get(), POLLIN, 0};
  for (const Watcher& watcher : watchers_) {
    const short events = watcher.unsent.empty() ? POLLIN : POLLIN | POLLOUT;
    waits[count++] = {watcher.socket.get(), events, 0};
  }
  return count;
}

void WatchServer::serviceWaits(const pollfd* waits, nfds_t count) {
  if (!listener_.isOpen()) return;
  bool acceptDue = false;
  bool watchersStirred = false;
  for (nfds_t i = 0; i < count; ++i) {
    if (waits[i].revents == 0) continue;
    if (waits[i].fd == listener_.get()) {
      acceptDue = true;
      continue;
    }
    for (std::size_t w = 0; w < watchers_.size(); ++w) {
      Watcher& watcher = watchers_[w];
      if (watcher.socket.get() != waits[i].fd) continue;
      watchersStirred = true;
      const bool keep = ((waits[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || receive(watcher)) &&
                        ((waits[i].revents & POLLOUT) == 0 || send(watcher));
      if (!keep) drop(w);
      break;
    }
  }
  if (acceptDue) accept();
  // A new watcher, or one that could take more, gets the screen now; a wake
  // for the door's own descriptors (a caller's key) leaves the screen to the
  // door's next drawing, after that key is answered.
  if (acceptDue || watchersStirred) publish();
}

// Only the door's own user and root may watch: the directory keeps others
// out, and the peer's credentials are asked anyway, in case it was opened up.
void WatchServer::accept() {
  for (;;) {
    Descriptor socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!socket.isOpen()) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known = ::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    if (!known || (peer.uid != ::geteuid() && peer.uid != 0) ||
        watchers_.size() >= kMostWatchers) {
      continue;
    }
    Watcher watcher;
    watcher.socket = std::move(socket);
    watchers_.push_back(std::move(watcher));
    ++descriptorsOpened_;
  }
}

void WatchServer::publish() {
  if (watchers_.empty()) return;
  if (noteChanged_ || screen_.revision() != latestRevision_) {
    latest_ = watch::encodeScreen(screen_, note_);
    latestRevision_ = screen_.revision();
    noteChanged_ = false;
    ++latestNumber_;
  }
  for (std::size_t w = watchers_.size(); w-- > 0;) {
    Watcher& watcher = watchers_[w];
    if (watcher.unsent.empty() && watcher.screenSent != latestNumber_) {
      watcher.unsent = latest_;
      watcher.screenSent = latestNumber_;
    }
    if (!watcher.unsent.empty() && !send(watcher)) drop(w);
  }
}

// Never waits: what the socket will not take now stays for the next look,
// and the screens in between are skipped.
bool WatchServer::send(Watcher& watcher) {
  while (!watcher.unsent.empty()) {
    const ssize_t sent = ::send(watcher.socket.get(), watcher.unsent.data(), watcher.unsent.size(),
                                MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      watcher.unsent.erase(0, static_cast<std::size_t>(sent));
      watcher.stalledSinceMicros = -1;
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const std::int64_t now = monotonicMicros();
      if (watcher.stalledSinceMicros < 0) watcher.stalledSinceMicros = now;
      return now - watcher.stalledSinceMicros < kStallMicros;
    }
    return false;
  }
  return true;
}

// A few reads at a look, so that a watcher that sends without pause cannot
// keep the door from its caller.
bool WatchServer::receive(Watcher& watcher) {
  char buffer[256];
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t got = ::recv(watcher.socket.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    watcher.received.append(buffer, static_cast<std::size_t>(got));
    std::deque<std::string> keys;
    if (!watch::takeKeys(watcher.received, keys)) return false;
    for (std::string& key : keys) {
      if (keys_.size() < kMostKeysWaiting) keys_.push_back(std::move(key));
    }
  }
  return true;
}

void WatchServer::drop(std::size_t index) {
  watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string WatchServer::readKey() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

// The socket is removed only while it is still this door's: a later door on
// the same node may have replaced a socket it took for a killed door's.
void WatchServer::close() {
  while (!watchers_.empty()) drop(watchers_.size() - 1);
  if (!listener_.isOpen()) return;
  listener_.close();
  struct stat status {};
  if (::lstat(path_.c_str(), &status) == 0 && status.st_ino == socketInode_) ::unlink(path_.c_str());
}

}  // namespace sys
