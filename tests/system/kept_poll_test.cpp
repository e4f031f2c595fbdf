// The kept poll against poll(2) itself, on real pipes, sockets and a file:
// it must find what poll finds, entry by entry, as the list changes from one
// wait to the next, and never report a file that is no longer in the list.
#include "system/kept_poll.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "system/descriptor.h"

namespace sys {
namespace {

struct Pipe {
  Descriptor read;
  Descriptor write;
};

Pipe makePipe() {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

void put(int fd, const char* byte = "x") { ASSERT_EQ(::write(fd, byte, 1), 1); }

std::vector<short> reventsOf(const std::vector<pollfd>& waits) {
  std::vector<short> revents;
  for (const pollfd& wait : waits) revents.push_back(wait.revents);
  return revents;
}

// What poll(2) says of the same list, with nothing waited for.
std::vector<short> pollSays(std::vector<pollfd> waits) {
  EXPECT_GE(::poll(waits.data(), waits.size(), 0), 0);
  return reventsOf(waits);
}

class KeptPollTest : public ::testing::Test {
 protected:
  // The kept poll's answer, checked against poll(2)'s and its count.
  std::vector<short> keptSays(std::vector<pollfd> waits, std::uint64_t generation = 0) {
    const std::vector<short> expected = pollSays(waits);
    for (pollfd& wait : waits) wait.revents = -1;
    const int found = kept_.wait(waits.data(), waits.size(), 0, generation);
    const std::vector<short> revents = reventsOf(waits);
    EXPECT_EQ(revents, expected);
    int nonZero = 0;
    for (short r : revents) nonZero += r != 0;
    EXPECT_EQ(found, nonZero);
    return revents;
  }

  KeptPoll kept_;
};

TEST_F(KeptPollTest, FindsWhatPollFindsAsTheListChanges) {
  Pipe empty = makePipe();
  Pipe readable = makePipe();
  put(readable.write.get());
  Pipe hungUp = makePipe();
  put(hungUp.write.get());
  hungUp.write.close();
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Descriptor socket(pair[0]), peer(pair[1]);
  char name[] = "/tmp/kept-poll-XXXXXX";
  Descriptor file(::mkstemp(name));
  ASSERT_TRUE(file.isOpen());
  ::unlink(name);

  const short in = POLLIN;
  const std::vector<std::vector<pollfd>> lists = {
      {{empty.read.get(), in, 0}},
      {{empty.read.get(), in, 0}, {readable.read.get(), in, 0}},
      // The hang-up whatever was asked for; a descriptor left out, and
      // another added, in one step.
      {{readable.read.get(), in, 0}, {hungUp.read.get(), 0, 0}},
      // What is asked of a descriptor changes; negative descriptors are skipped.
      {{socket.get(), in, 0}, {-1, in, 0}},
      {{socket.get(), POLLIN | POLLOUT, 0}},
      // The same descriptor twice: each entry gets what it asked for.
      {{socket.get(), in, 0}, {socket.get(), POLLOUT, 0}, {empty.write.get(), POLLOUT, 0}},
      // A file epoll will not keep is answered by poll, as always ready.
      {{file.get(), in, 0}, {empty.read.get(), in, 0}},
      {{empty.read.get(), in, 0}, {socket.get(), POLLIN | POLLRDHUP, 0}},
  };
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE("list " + std::to_string(i));
    keptSays(lists[i]);
  }
  // The peer's end shut and a byte sent: the socket reads and has hung up.
  put(peer.get());
  ASSERT_EQ(::shutdown(peer.get(), SHUT_WR), 0);
  const std::vector<short> revents = keptSays({{socket.get(), POLLIN | POLLRDHUP, 0}});
  EXPECT_EQ(revents[0], POLLIN | POLLRDHUP);
}

TEST_F(KeptPollTest, ADescriptorLeftOutNoLongerWakesTheWait) {
  Pipe first = makePipe();
  Pipe second = makePipe();
  std::vector<pollfd> both = {{first.read.get(), POLLIN, 0}, {second.read.get(), POLLIN, 0}};
  EXPECT_EQ(kept_.wait(both.data(), both.size(), 0, 0), 0);
  put(first.write.get());
  pollfd onlySecond{second.read.get(), POLLIN, 0};
  EXPECT_EQ(kept_.wait(&onlySecond, 1, 0, 0), 0);
  EXPECT_EQ(onlySecond.revents, 0);
}

TEST_F(KeptPollTest, WaitsUntilADescriptorIsReadyOrTheTimeRunsOut) {
  Pipe line = makePipe();
  pollfd wait{line.read.get(), POLLIN, 0};
  EXPECT_EQ(kept_.wait(&wait, 1, 20, 0), 0);
  put(line.write.get());
  EXPECT_EQ(kept_.wait(&wait, 1, 2000, 0), 1);
  EXPECT_EQ(wait.revents, POLLIN);
}

// A watcher's socket closed and another accepted under its number: with a
// new generation the new one is waited for, and a file the number named
// before (still open elsewhere, and ready) reports nothing under it.
TEST_F(KeptPollTest, ANumberOpenedAgainIsRegisteredAgainInANewGeneration) {
  Pipe old = makePipe();
  const int number = old.read.get();
  pollfd wait{number, POLLIN, 0};
  EXPECT_EQ(kept_.wait(&wait, 1, 0, 1), 0);
  Descriptor oldElsewhere(::dup(number));
  put(old.write.get());
  Pipe fresh = makePipe();
  ASSERT_EQ(::dup2(fresh.read.get(), number), number);
  EXPECT_EQ(kept_.wait(&wait, 1, 0, 2), 0);
  EXPECT_EQ(wait.revents, 0);
  put(fresh.write.get());
  EXPECT_EQ(kept_.wait(&wait, 1, 0, 2), 1);
  EXPECT_EQ(wait.revents, POLLIN);
}

}  // namespace
}  // namespace sys
