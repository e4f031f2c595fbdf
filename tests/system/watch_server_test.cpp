// The door's side of the watch against real watchers on real Unix-domain
// sockets: where the socket lives and who may use it, a killed door's socket
// taken over, screens to fast and slow watchers, and keys as the only thing
// taken from them.
#include "system/watch_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "system/watch_protocol.h"

namespace sys {
namespace {

// Drives a WatchServer by hand and plays its watchers with plain sockets. The server has no thread
// of its own here: describe offers the socket, pump runs one poll round that accepts watchers and
// takes their keys, and publish sends the door's screen when it or the note has changed. A test
// therefore connects, pumps and only then reads or counts watchers. The last test stands apart and
// checks how the run directory is chosen from the environment.
const DoorNote kNote{.nodeNumber = 3, .callerName = "JOHN DOE", .minutesLeft = 42};

class WatchServerTest : public ::testing::Test {
 protected:
  WatchServerTest() {
    // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/quirdel-watch-test-XXXXXX";
    base_ = ::mkdtemp(pattern);
    // Only named here, not created: the server makes it on the first describe, unless a test has
    // made it beforehand.
    runDirectory_ = base_ + "/run";
  }
  ~WatchServerTest() override { std::filesystem::remove_all(base_); }

  std::string nodePath() const { return watchSocketPath(runDirectory_, kNote.nodeNumber); }

  static int connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds, so the zeroed address keeps its
    // terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The kernel queues the connection on the listening socket, so this returns before the server
    // accepts it, and one thread can play both sides.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // One look of the waiting door: poll(2) on what the server asks for.
  static void pump(WatchServer& server, int millis = 50) {
    pollfd waits[WatchServer::kMostWaits]{};
    const nfds_t count = server.addWaits(waits, 0);
    ::poll(waits, count, millis);
    // Gets the same array and count that addWaits filled, now with poll's results in it.
    server.serviceWaits(waits, count);
  }

  // Every screen waiting on the watcher's socket; the last of them in `screen`.
  static int readScreens(int fd, TextScreen& screen, DoorNote& note) {
    // Keeps the start of a message split across two recv calls until the rest arrives.
    std::string bytes;
    int screens = 0;
    char buffer[65536];
    for (;;) {
      pollfd ready{fd, POLLIN, 0};
      // A tenth of a second of silence ends the reading, so a result of 0 means that nothing came
      // in that time.
      if (::poll(&ready, 1, 100) <= 0) break;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
      while (watch::takeScreen(bytes, screen, note) == watch::Taken::kScreen) ++screens;
    }
    return screens;
  }

  std::string base_;
  std::string runDirectory_;
  // Tests change this screen after constructing the server, which sees the changes at the next
  // publish. As a fixture member it outlives the servers declared in the test bodies.
  TextScreen doorScreen_;
};

TEST_F(WatchServerTest, FirstNoteOffersTheSocketInAPrivateDirectoryAndCloseRemovesIt) {
  WatchServer server(doorScreen_, runDirectory_);
  EXPECT_FALSE(server.offered());
  server.describe(kNote);
  ASSERT_TRUE(server.offered());
  struct stat status {};
  ASSERT_EQ(::stat(runDirectory_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // lstat does not follow a symbolic link, so the path itself has to be the socket.
  ASSERT_EQ(::lstat(nodePath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  server.close();
  EXPECT_FALSE(std::filesystem::exists(nodePath()));
}

TEST_F(WatchServerTest, AnOpenedUpDirectoryIsMadePrivateAgain) {
  // The umask cuts the mode given to mkdir, for example 0777 to 0755 under 022, so the chmod below
  // sets it in full.
  ASSERT_EQ(::mkdir(runDirectory_.c_str(), 0777), 0);
  ::chmod(runDirectory_.c_str(), 0777);
  WatchServer server(doorScreen_, runDirectory_);
  server.describe(kNote);
  ASSERT_TRUE(server.offered());
  struct stat status {};
  ASSERT_EQ(::stat(runDirectory_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(WatchServerTest, AKilledDoorsSocketIsReplacedAndALiveDoorsIsLeftAlone) {
  {
    // A socket nobody listens on any more, as a killed door leaves it.
    ASSERT_EQ(::mkdir(runDirectory_.c_str(), 0700), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, nodePath().c_str(), sizeof address.sun_path - 1);
    const int killed = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the file, and closing the descriptor does not remove it.
    ASSERT_EQ(::bind(killed, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(killed);
  }
  WatchServer door(doorScreen_, runDirectory_);
  door.describe(kNote);
  ASSERT_TRUE(door.offered());

  TextScreen otherScreen;
  WatchServer second(otherScreen, runDirectory_);
  second.describe(kNote);
  EXPECT_FALSE(second.offered());
  // A server that never got the path must not remove it on close, or the first door could no
  // longer be reached.
  second.close();
  ASSERT_TRUE(std::filesystem::exists(nodePath())) << "the live door's socket was removed";

  const int watcher = connectTo(nodePath());
  ASSERT_GE(watcher, 0);
  pump(door);
  TextScreen seen;
  DoorNote note;
  EXPECT_EQ(readScreens(watcher, seen, note), 1);
  EXPECT_EQ(note, kNote);
  ::close(watcher);
}

TEST_F(WatchServerTest, AWatcherSeesTheScreenAtOnceAndThenEachChange) {
  WatchServer server(doorScreen_, runDirectory_);
  doorScreen_.writeCells(1, 1, "BEFORE", 0x0E);
  server.describe(kNote);
  const int watcher = connectTo(nodePath());
  // No publish has been called yet: accepting the watcher is enough to send it the current screen.
  pump(server);
  TextScreen seen;
  DoorNote note;
  ASSERT_EQ(readScreens(watcher, seen, note), 1);
  EXPECT_EQ(seen.rowText(1).substr(0, 6), "BEFORE");

  server.publish();
  EXPECT_EQ(readScreens(watcher, seen, note), 0) << "an unchanged screen was sent again";
  doorScreen_.writeCells(25, 1, "STATUS", 0x70);
  server.publish();
  ASSERT_EQ(readScreens(watcher, seen, note), 1);
  EXPECT_EQ(seen.rowText(25).substr(0, 6), "STATUS");
  EXPECT_EQ(seen.cell(25, 1).attr, 0x70);
  // The cells stay as they are from here on, so the new activity alone must cause a message.
  DoorNote later = kNote;
  later.activity = CallerActivity::kPager;
  server.describe(later);
  server.publish();
  ASSERT_EQ(readScreens(watcher, seen, note), 1);
  EXPECT_EQ(note.activity, CallerActivity::kPager);
  ::close(watcher);
}

// The door never waits for a watcher: one that stopped reading misses the
// screens in between and is given the newest when it reads again.
TEST_F(WatchServerTest, AWatcherThatFellBehindGetsTheNewestScreen) {
  WatchServer server(doorScreen_, runDirectory_);
  server.describe(kNote);
  const int watcher = connectTo(nodePath());
  int small = 4096;
  ::setsockopt(watcher, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  pump(server);
  for (int change = 0; change < 500; ++change) {
    doorScreen_.writeCells(2, 1, "CHANGE " + std::to_string(change), 0x07);
    server.publish();
  }
  // Falling behind costs a watcher screens, not its connection.
  EXPECT_EQ(server.watchers(), 1u);
  TextScreen seen;
  DoorNote note;
  int screens = 0;
  // Reading makes room and pump lets the server use it, so the two alternate. The limit of 50
  // looks ends the test if the newest screen never arrives.
  for (int look = 0; look < 50 && seen.rowText(2).substr(0, 10) != "CHANGE 499"; ++look) {
    screens += readScreens(watcher, seen, note);
    pump(server, 10);
  }
  // Fewer than 500 shows that screens in between were skipped rather than queued.
  EXPECT_LT(screens, 500);
  EXPECT_EQ(seen.rowText(2).substr(0, 10), "CHANGE 499");
  ::close(watcher);
}

TEST_F(WatchServerTest, KeysAreTakenAndAnythingElseDropsTheWatcher) {
  WatchServer server(doorScreen_, runDirectory_);
  server.describe(kNote);
  const int watcher = connectTo(nodePath());
  pump(server);
  // Both keys go out in one send, so the server has to separate them and hand them out in order.
  const std::string keys = watch::encodeKey(std::string("\0B", 2)) + watch::encodeKey("x");
  ASSERT_EQ(::send(watcher, keys.data(), keys.size(), 0), static_cast<ssize_t>(keys.size()));
  pump(server);
  EXPECT_EQ(server.readKey(), std::string("\0B", 2));
  EXPECT_EQ(server.readKey(), "x");
  EXPECT_EQ(server.readKey(), "");

  // A well-formed message, but one that only the door sends; from a watcher it ends the connection
  // and leaves no key behind.
  const std::string screenBack = watch::encodeScreen(doorScreen_, kNote);
  ::send(watcher, screenBack.data(), screenBack.size(), 0);
  pump(server);
  EXPECT_EQ(server.watchers(), 0u);
  EXPECT_FALSE(server.keyReady());
  ::close(watcher);
}

TEST_F(WatchServerTest, SeveralWatchersAtOnceAndOneThatLeavesIsForgotten) {
  WatchServer server(doorScreen_, runDirectory_);
  server.describe(kNote);
  const int first = connectTo(nodePath());
  const int second = connectTo(nodePath());
  pump(server);
  EXPECT_EQ(server.watchers(), 2u);
  ::close(first);
  // The server learns of the closed connection only when it next services its waits.
  pump(server);
  EXPECT_EQ(server.watchers(), 1u);
  doorScreen_.writeCells(4, 1, "STILL", 0x07);
  server.publish();
  TextScreen seen;
  DoorNote note;
  // The screen sent on connecting and the published one may both be waiting; seen ends up holding
  // the later.
  EXPECT_GE(readScreens(second, seen, note), 1);
  EXPECT_EQ(seen.rowText(4).substr(0, 5), "STILL");
  ::close(second);
}

// The directory keeps other users out; should it be opened up, the peer's
// credentials still turn them away.
TEST_F(WatchServerTest, AnotherUsersWatcherIsTurnedAwayEvenThroughAnOpenDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
  WatchServer server(doorScreen_, runDirectory_);
  server.describe(kNote);
  // Opened only after describe, which makes the directory private. Without all three changes the
  // other user would fail at the file permissions and never reach the credential check.
  ASSERT_EQ(::chmod(runDirectory_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(nodePath().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(base_.c_str(), 0755), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. _exit keeps
    // the child from running the fixture's destructor, which would delete the directory under the
    // parent.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = connectTo(nodePath());
    if (fd < 0) ::_exit(4);
    char byte = 0;
    pollfd ready{fd, POLLIN, 0};
    ::poll(&ready, 1, 5000);
    ::_exit(::recv(fd, &byte, 1, 0) == 0 ? 0 : 5);  // closed without a screen
  }
  // The parent polls for the child's exit without blocking, because the child's connection is
  // handled only while pump runs.
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) pump(server, 10);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3 no other user, 4 no connection, 5 a screen was sent";
  EXPECT_EQ(server.watchers(), 0u);
}

TEST(WatchRunDirectory, ChosenOrInTheLibDirectory) {
  struct Case {
    const char* run;
    const char* lib;
    const char* expected;
  };
  // A chosen run directory wins over the lib directory, and a trailing slash on the latter does
  // not become a double one.
  static constexpr Case kCases[] = {
      {"/srv/run/quirdel", "/srv/bbs/doors/quirdel", "/srv/run/quirdel"},
      {nullptr, "/srv/bbs/doors/quirdel", "/srv/bbs/doors/quirdel/run"},
      {nullptr, "/srv/bbs/doors/quirdel/", "/srv/bbs/doors/quirdel/run"},
      {"", "/srv/bbs/doors/quirdel", "/srv/bbs/doors/quirdel/run"},
      {nullptr, nullptr, ""},
  };
  for (const Case& each : kCases) {
    // Each case sets or clears both variables, so nothing carries over from the case before.
    each.run ? ::setenv("QUIRDEL_RUN", each.run, 1) : ::unsetenv("QUIRDEL_RUN");
    each.lib ? ::setenv("LIB", each.lib, 1) : ::unsetenv("LIB");
    EXPECT_EQ(watchRunDirectory(), each.expected);
  }
  ::unsetenv("QUIRDEL_RUN");
  ::unsetenv("LIB");
}

}  // namespace
}  // namespace sys
