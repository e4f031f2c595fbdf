// Several nodes on one score file, as real processes: results recorded at
// the same moment are all kept, a writer killed at any moment never leaves a
// broken file, and a lock that another node keeps is waited for, boundedly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "brondex/session.h"
#include "brondexh/score_keeper.h"
#include "brondexh/score_lock.h"
#include "brondexh/score_state.h"
#include "score_fixture.h"
#include "system/failure.h"
#include "text/lines.h"

namespace brondexh {
namespace {

using brondex::session;
using Clock = std::chrono::steady_clock;
using scripted::Side;

class ConcurrencyTest : public ScoreKeeperTest {
 protected:
  ConcurrencyTest() {
    if (::pipe(gate) != 0) std::abort();
    ScoreFileLines lines;
    lines.header = onePerPlayerHeader(0);
    lines.plainBulletin = plainPath.string();
    lines.ansiBulletin = ansiPath.string();
    writeScoreFile(lines);
  }
  ~ConcurrencyTest() override {
    closeGate();
    for (pid_t node : nodes) {
      ::kill(node, SIGKILL);
      ::waitpid(node, nullptr, 0);
    }
  }

  // A node as a process of its own: it waits at the gate, runs `work` and
  // exits with 0, or with 1 when anything failed or the door ended.
  pid_t startNode(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child < 0) std::abort();
    if (child == 0) {
      ::close(gate[1]);
      char byte = 0;
      while (::read(gate[0], &byte, 1) < 0) {
      }
      try {
        work();
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    nodes.push_back(child);
    return child;
  }
  // Lets every node waiting at the gate go at once.
  void closeGate() {
    for (int& end : gate) {
      if (end >= 0) ::close(end);
      end = -1;
    }
  }
  // The exit status of a node; -1 when it did not exit by itself.
  int waitFor(pid_t node) {
    int status = 0;
    ::waitpid(node, &status, 0);
    std::erase(nodes, node);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A file that is whole: `lines` lines, each ended by CR LF.
  ::testing::AssertionResult whole(const std::filesystem::path& file, std::size_t lines) {
    const std::string bytes = readFile(file);
    std::size_t ends = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++ends;
    if (ends == lines && bytes.ends_with("\r\n") && text::splitLines(bytes).size() == lines) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << file.filename() << " has " << bytes.size()
                                         << " bytes, " << ends << " line ends";
  }

  int gate[2] = {-1, -1};
  std::vector<pid_t> nodes;
};

constexpr std::size_t kScoreFileLines = 20;
constexpr std::size_t kPlainBulletinLines = 23;
constexpr std::size_t kAnsiBulletinLines = 24;

// The callers of odd nodes call again and again: the standing is read back
// from the file every time, so one lost update anywhere leaves that caller
// short of the full total at the end. The callers of even nodes stay for one
// long call while the others move their entries about.
TEST_F(ConcurrencyTest, EveryResultOfNodesRecordingAtOnceIsKept) {
  constexpr int kNodes = 6;
  constexpr int kGames = 25;
  for (int node = 1; node <= kNodes; ++node) {
    startNode([this, node] {
      session.callerName = "NODE " + std::to_string(node) + " CALLER";
      const bool callsAgain = node % 2 == 1;
      loadCallerStanding();
      for (int game = 0; game < kGames; ++game) {
        if (callsAgain) loadCallerStanding();
        session.gameScore += 10;
        machine.type(Side::kCaller, "N\r");
        recordGame();
      }
    });
  }
  const std::vector<pid_t> started = nodes;
  closeGate();
  for (pid_t node : started) EXPECT_EQ(waitFor(node), 0);

  const std::vector<std::string> entries = entriesNow();
  for (int node = 1; node <= kNodes; ++node) {
    const std::string entry = std::to_string(10 * kGames) + ",NODE " + std::to_string(node) +
                              " CALLER,,,,,0,," + std::to_string(kGames) + "," + kToday;
    EXPECT_THAT(entries, ::testing::Contains(entry));
  }
  EXPECT_TRUE(scoreFileNow().starts_with(onePerPlayerHeader(kNodes) + "\r\n"));
  EXPECT_TRUE(whole(plainPath, kPlainBulletinLines));
  EXPECT_TRUE(whole(ansiPath, kAnsiBulletinLines));
}

// A reader looks at the files all the time the writer works, and again after
// the writer was killed; it always finds every line.
TEST_F(ConcurrencyTest, AWriterKilledAtAnyMomentNeverLeavesABrokenFile) {
  constexpr int kKills = 25;
  std::random_device seed;
  const unsigned seedValue = seed();
  SCOPED_TRACE("seed " + std::to_string(seedValue));
  std::mt19937 random(seedValue);
  std::uniform_int_distribution<int> killAfterMicros(500, 20000);

  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t writer = startNode([] {
      session.callerName = "RESTLESS WRITER";
      for (;;) {
        loadCallerStanding();
        session.gameScore += 1;
        ++callerStanding.gamesPlayed;
        storeResult();
      }
    });
    closeGate();
    // The first writer is let be until it has written, so the kills that
    // follow meet a writer at work on files it has written before.
    const auto killAt = Clock::now() + (kill == 0 ? std::chrono::microseconds(5'000'000)
                                                  : std::chrono::microseconds(killAfterMicros(random)));
    while (Clock::now() < killAt) {
      ASSERT_TRUE(whole(scorePath, kScoreFileLines));
      if (kill == 0 && scoreFileNow().find("RESTLESS WRITER") != std::string::npos) break;
    }
    ::kill(writer, SIGKILL);
    EXPECT_EQ(waitFor(writer), -1);
    ASSERT_TRUE(whole(scorePath, kScoreFileLines));
    if (std::filesystem::exists(plainPath)) {
      ASSERT_TRUE(whole(plainPath, kPlainBulletinLines));
    }
    if (std::filesystem::exists(ansiPath)) {
      ASSERT_TRUE(whole(ansiPath, kAnsiBulletinLines));
    }
    // The dead writer's lock went with it.
    EXPECT_NO_THROW(lockScoreFile(session.scoreFilePath, std::chrono::milliseconds(200)));
    if (::pipe(gate) != 0) std::abort();
  }

  session.callerName = "RESTLESS WRITER";
  loadCallerStanding();
  EXPECT_GT(callerStanding.gamesPlayed, 0) << "the writers never got to write";
}

TEST_F(ConcurrencyTest, ALockAnotherNodeHoldsForAMomentIsWaitedFor) {
  int locked[2];
  ASSERT_EQ(::pipe(locked), 0);
  startNode([&] {
    const sys::WholeFileLock lock = lockScoreFile(session.scoreFilePath);
    ::close(locked[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  });
  closeGate();
  ::close(locked[1]);
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 0) << "the node has the lock";
  ::close(locked[0]);

  const auto start = Clock::now();
  session.gameScore = 230;
  storeResult();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(entriesNow().at(0), "230,JOHN SMITH,,,,,0,,0,01-15-2026");
  EXPECT_EQ(waitFor(nodes.front()), 0);
}

// The wait is bounded: when the lock stays taken, error 70 goes to the trap
// and the score file stays as it was.
TEST_F(ConcurrencyTest, ALockKeptTooLongGoesToTheTrap) {
  int locked[2];
  int release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  startNode([&] {
    const sys::WholeFileLock lock = lockScoreFile(session.scoreFilePath);
    ::close(locked[1]);
    ::close(release[1]);
    char byte = 0;
    while (::read(release[0], &byte, 1) < 0) {
    }
  });
  closeGate();
  ::close(locked[1]);
  ::close(release[0]);
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 0) << "the node has the lock";
  ::close(locked[0]);

  const std::string before = scoreFileNow();
  const auto start = Clock::now();
  session.gameScore = 230;
  try {
    storeResult(std::chrono::milliseconds(300));
    ADD_FAILURE() << "the result was stored past the lock";
  } catch (const sys::Failure& failure) {
    EXPECT_EQ(failure.errorNumber(), sys::kErrorPermissionDenied);
    EXPECT_EQ(failure.location(), 60530);
  }
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(scoreFileNow(), before);
  ::close(release[1]);
  EXPECT_EQ(waitFor(nodes.front()), 0);
}

}  // namespace
}  // namespace brondexh
