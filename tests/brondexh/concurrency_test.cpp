// Several nodes on one score file, as real processes: results recorded at
// the same moment are all kept, a writer killed at any moment never leaves a
// broken file, and a lock that another node keeps is waited for, boundedly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "brondex/session.h"
#include "brondexh/score_keeper.h"
#include "brondexh/score_lock.h"
#include "brondexh/score_state.h"
#include "score_fixture.h"
#include "support/failure_of.h"
#include "system/failure.h"
#include "text/lines.h"
#include "text/numbers.h"

namespace brondexh {
namespace {

using brondex::session;
using Clock = std::chrono::steady_clock;
using scripted::Side;

constexpr std::size_t kScoreFileLines = 20;
constexpr std::size_t kPlainBulletinLines = 23;
constexpr std::size_t kAnsiBulletinLines = 24;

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
    for (int end : steppedEnds) ::close(end);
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
  // Lets every node started so far go and expects each to end with 0.
  void runEveryNode() {
    const std::vector<pid_t> started = nodes;
    closeGate();
    for (pid_t node : started) EXPECT_EQ(waitFor(node), 0);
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
    return whole(file, lines, readFile(file));
  }
  ::testing::AssertionResult whole(const std::filesystem::path& file, std::size_t lines,
                                   const std::string& bytes) {
    std::size_t ends = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++ends;
    if (ends == lines && bytes.ends_with("\r\n") && text::splitLines(bytes).size() == lines) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << file.filename() << " has " << bytes.size()
                                         << " bytes, " << ends << " line ends";
  }

  // A score file of 20 whole lines whose header counts 0 to 12 entries,
  // each of those in use with all ten fields.
  bool wholeScoreFile(const std::string& bytes) {
    if (!whole(scorePath, kScoreFileLines, bytes)) return false;
    const std::vector<std::string> lines = text::splitLines(bytes);
    const std::vector<std::string> header = splitAtCommas(lines.at(0));
    if (header.size() != 8) return false;
    const int count = std::atoi(header.at(4).c_str());
    if (count < 0 || count > 12) return false;
    for (int entry = 0; entry < count; ++entry) {
      if (splitAtCommas(lines.at(7 + entry)).size() != 10) return false;
    }
    return true;
  }

  static std::vector<std::string> splitAtCommas(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
      if (c == ',') fields.emplace_back();
      else fields.back() += c;
    }
    return fields;
  }

  // The score on the writer's row of a bulletin; 0 when it has none.
  static long writerScoreIn(const std::string& bulletin) {
    const std::size_t at = bulletin.find("RESTLESS WRITER");
    if (at == std::string::npos) return 0;
    const std::size_t end = bulletin.find('\r', at);
    const std::size_t digits = bulletin.find_last_not_of("0123456789", end - 1) + 1;
    return std::stol(bulletin.substr(digits, end - digits));
  }

  // A node that runs its steps one at a time, each when the test says so, for
  // an exact interleaving of nodes. A step returns false when the node saw
  // what it should not, or failed; the node then answers so and goes on, so
  // that the test's next step finds it still there.
  struct SteppedNode {
    pid_t pid = -1;
    int go = -1;
    int done = -1;
  };
  SteppedNode startSteppedNode(std::vector<std::function<bool()>> steps) {
    int go[2];
    int done[2];
    if (::pipe(go) != 0 || ::pipe(done) != 0) std::abort();
    const pid_t pid = startNode([go, done, steps] {
      ::close(go[1]);
      ::close(done[0]);
      for (const auto& step : steps) {
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1) std::_Exit(1);
        char fine = 0;
        try {
          fine = step() ? 1 : 0;
        } catch (...) {
        }
        if (::write(done[1], &fine, 1) != 1) std::_Exit(1);
      }
    });
    ::close(go[0]);
    ::close(done[1]);
    steppedEnds.push_back(go[1]);
    steppedEnds.push_back(done[0]);
    return {pid, go[1], done[0]};
  }
  // Runs the node's next step; true when it ran and saw what it should.
  static bool step(const SteppedNode& node) {
    const char byte = 1;
    char fine = 0;
    return ::write(node.go, &byte, 1) == 1 && ::read(node.done, &fine, 1) == 1 && fine == 1;
  }

  int gate[2] = {-1, -1};
  std::vector<pid_t> nodes;
  std::vector<int> steppedEnds;
};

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
        finishPuzzle(10);
      }
    });
  }
  runEveryNode();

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

// One caller on two nodes at once (a BBS that lets a user in twice): both
// doors load the same total, then record in turn, another caller's node in
// between. Each door adds what it earned to the entry as the other left it,
// and the caller is told the stored total, the other node's points included.
TEST_F(ConcurrencyTest, OneCallerOnTwoNodesKeepsThePointsAndGamesOfBoth) {
  ScoreFileLines lines;
  lines.header = onePerPlayerHeader(2);
  lines.entries = {"5000,ANNA BERG,,,,,0,,40,01-02-2026",
                   "1000,JOHN SMITH,x1,x2,x3,,7,kt,10,01-03-2026"};
  writeScoreFile(lines);

  const auto load = [](const char* name) {
    return [name] {
      session.callerName = name;
      loadCallerStanding();
      return session.gameScore == (std::string_view(name) == "JOHN SMITH" ? 1000 : 0);
    };
  };
  // One finished puzzle worth `points`; the caller is then told `total`.
  const auto record = [this](double points, double total) {
    return [this, points, total] {
      const std::size_t before = machine.sent().size();
      finishPuzzle(points);
      const std::string sent = machine.sent().substr(before);
      const std::size_t told = sent.find("Your total is now ");
      const std::size_t shown = sent.find(text::dataNumber(total), told);
      return session.gameScore == total && told != std::string::npos &&
             shown < sent.find(" points.", told);
    };
  };
  const SteppedNode first = startSteppedNode(
      {load("JOHN SMITH"), record(250, 1250), record(30, 1530), record(20, 1600)});
  const SteppedNode second = startSteppedNode(
      {load("JOHN SMITH"), record(250, 1500), record(40, 1570), record(10, 1580)});
  const SteppedNode other = startSteppedNode({load("BERT"), record(100, 100)});
  closeGate();

  EXPECT_TRUE(step(first)) << "first node loads";
  EXPECT_TRUE(step(second)) << "second node loads";
  EXPECT_TRUE(step(first)) << "first node records 250";
  EXPECT_TRUE(step(other)) << "another caller";
  EXPECT_TRUE(step(other)) << "another caller records 100";
  EXPECT_TRUE(step(second)) << "second node records 250";
  EXPECT_TRUE(step(first)) << "first node records 30";
  EXPECT_TRUE(step(second)) << "second node records 40";
  EXPECT_TRUE(step(second)) << "second node records 10";
  EXPECT_TRUE(step(first)) << "first node records 20";
  for (const SteppedNode& node : {first, second, other}) EXPECT_EQ(waitFor(node.pid), 0);

  const std::vector<std::string> entries = entriesNow();
  EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 4),
            (std::vector<std::string>{"5000,ANNA BERG,,,,,0,,40,01-02-2026",
                                      "1600,JOHN SMITH,x1,x2,x3,,7,kt,16," + std::string(kToday),
                                      "100,BERT,,,,,0,,1," + std::string(kToday), kEmptyEntry}));
  EXPECT_TRUE(scoreFileNow().starts_with(onePerPlayerHeader(3) + "\r\n"));
}

// The same at full speed: two nodes of one caller finish 25 puzzles each at
// once, beside two other callers; one lost update leaves the caller short.
TEST_F(ConcurrencyTest, OneCallerOnTwoNodesRecordingAtOnceKeepsEveryResult) {
  constexpr int kGames = 25;
  ScoreFileLines lines;
  lines.header = onePerPlayerHeader(1);
  lines.entries = {"1000,JOHN SMITH,,,,,0,,10,01-03-2026"};
  writeScoreFile(lines);
  for (const char* name : {"JOHN SMITH", "JOHN SMITH", "ANNA BERG", "BERT"}) {
    startNode([this, name] {
      session.callerName = name;
      loadCallerStanding();
      for (int game = 0; game < kGames; ++game) {
        finishPuzzle(10);
      }
    });
  }
  runEveryNode();

  const std::vector<std::string> entries = entriesNow();
  EXPECT_EQ(entries.at(0), std::to_string(1000 + 2 * 10 * kGames) + ",JOHN SMITH,,,,,0,," +
                               std::to_string(10 + 2 * kGames) + "," + kToday);
  for (const char* name : {"ANNA BERG", "BERT"}) {
    EXPECT_THAT(entries, ::testing::Contains(std::to_string(10 * kGames) + "," + name + ",,,,,0,," +
                                             std::to_string(kGames) + "," + kToday));
  }
  EXPECT_TRUE(scoreFileNow().starts_with(onePerPlayerHeader(3) + "\r\n"));
}

// Sixteen nodes finish 25 puzzles each on one list of twelve while a reader
// looks at the files all along. Every node scores its own amount a puzzle,
// so every running total of every node differs from all others, and the
// twelve best at the end are known beforehand.
class ManyNodes : public ConcurrencyTest, public ::testing::WithParamInterface<int> {};

TEST_P(ManyNodes, KeepTheTwelveBestWhileAReaderNeverSeesABrokenFile) {
  constexpr int kNodes = 16;
  constexpr int kGames = 25;
  const int onePerPlayer = GetParam();
  ScoreFileLines lines;
  lines.header = " " + std::to_string(onePerPlayer) + ", 1, 0, 0, 0, 0, 7,Quirdel scores";
  lines.plainBulletin = plainPath.string();
  lines.ansiBulletin = ansiPath.string();
  writeScoreFile(lines);
  auto pointsAPuzzle = [](int node) { return 1000 + node; };

  int stop[2];
  int reads[2];
  ASSERT_EQ(::pipe(stop), 0);
  ASSERT_EQ(::pipe(reads), 0);
  const pid_t reader = startNode([&] {
    ::close(stop[1]);
    ::close(reads[0]);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    long looks = 0;
    char byte = 0;
    while (::read(stop[0], &byte, 1) < 0) {
      if (!wholeScoreFile(scoreFileNow())) std::_Exit(2);
      if (std::filesystem::exists(plainPath) && !whole(plainPath, kPlainBulletinLines)) std::_Exit(3);
      if (std::filesystem::exists(ansiPath) && !whole(ansiPath, kAnsiBulletinLines)) std::_Exit(4);
      ++looks;
    }
    if (::write(reads[1], &looks, sizeof looks) != sizeof looks) std::_Exit(5);
  });
  ::close(reads[1]);
  ::close(stop[0]);
  std::vector<pid_t> writers;
  for (int node = 1; node <= kNodes; ++node) {
    writers.push_back(startNode([&, node] {
      session.callerName = "NODE " + std::to_string(node) + " CALLER";
      loadCallerStanding();
      for (int game = 0; game < kGames; ++game) {
        finishPuzzle(pointsAPuzzle(node));
      }
    }));
  }
  closeGate();
  for (pid_t writer : writers) EXPECT_EQ(waitFor(writer), 0);
  ::close(stop[1]);
  long looks = 0;
  EXPECT_EQ(::read(reads[0], &looks, sizeof looks), static_cast<ssize_t>(sizeof looks));
  ::close(reads[0]);
  EXPECT_EQ(waitFor(reader), 0) << "the reader saw a broken file";
  EXPECT_GT(looks, 0);

  // Either way the twelve best totals are the final ones of nodes 5 to 16.
  std::vector<std::string> best;
  for (int node = kNodes; node > kNodes - 12; --node) {
    best.push_back(std::to_string(kGames * pointsAPuzzle(node)) + ",NODE " + std::to_string(node) +
                   " CALLER,,,,,0,," + std::to_string(kGames) + "," + kToday);
  }
  EXPECT_EQ(entriesNow(), best);
  EXPECT_TRUE(scoreFileNow().starts_with(" " + std::to_string(onePerPlayer) + ", 1, 0, 0, 12,"));
  EXPECT_TRUE(whole(plainPath, kPlainBulletinLines));
  EXPECT_TRUE(whole(ansiPath, kAnsiBulletinLines));
}

INSTANTIATE_TEST_SUITE_P(EntriesPer, ManyNodes, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param == 1 ? "Player" : "Game"; });

// A writer is killed at random moments, again and again, until 200 results
// have been written; each new writer carries on from the file. A reader
// looks at the files all the time the writer works and after every kill: it
// always finds every line, and never a file made of two writes (the writer
// scores 7 points a game, so its score is always 7 times its games; its
// bulletin rows never run ahead of the score file, nor go back).
TEST_F(ConcurrencyTest, AWriterKilledAtAnyMomentNeverLeavesABrokenFile) {
  constexpr int kWrites = 200;
  constexpr int kMostKills = 4000;
  std::random_device seed;
  const unsigned seedValue = seed();
  SCOPED_TRACE("seed " + std::to_string(seedValue));
  std::mt19937 random(seedValue);
  // On a slow machine a writer may need longer to get anything written: the
  // window for the kill grows while no result gets through.
  std::uniform_int_distribution<int> killAfterMicros(0, 6000);
  int killsWithoutProgress = 0;

  int games = 0;
  int kills = 0;
  long bulletinScore = 0;
  for (; games < kWrites && kills < kMostKills; ++kills) {
    const pid_t writer = startNode([] {
      session.callerName = "RESTLESS WRITER";
      for (;;) {
        loadCallerStanding();
        ++scoreKeeper.standing.gamesPlayed;
        session.gameScore = 7.0 * scoreKeeper.standing.gamesPlayed;
        storeResult(scoreKeeper.standing);
      }
    });
    closeGate();
    const auto killAt = Clock::now() + std::chrono::microseconds(killAfterMicros(random) *
                                                                 (1 + killsWithoutProgress / 10));
    do {
      ASSERT_TRUE(wholeScoreFile(scoreFileNow()));
    } while (Clock::now() < killAt);
    ::kill(writer, SIGKILL);
    EXPECT_EQ(waitFor(writer), -1);

    const std::string scores = scoreFileNow();
    ASSERT_TRUE(wholeScoreFile(scores)) << scores;
    const std::size_t at = scores.find(",RESTLESS WRITER,");
    if (at != std::string::npos) {
      const std::size_t lineStart = scores.rfind('\n', at) + 1;
      const std::vector<std::string> fields =
          splitAtCommas(scores.substr(lineStart, scores.find('\r', at) - lineStart));
      const int gamesBefore = games;
      games = std::stoi(fields.at(8));
      ASSERT_EQ(fields.at(0), std::to_string(7 * games));
      killsWithoutProgress = games > gamesBefore ? 0 : killsWithoutProgress + 1;
    } else {
      ++killsWithoutProgress;
    }
    for (const auto& [bulletin, lineCount] :
         {std::pair{plainPath, kPlainBulletinLines}, std::pair{ansiPath, kAnsiBulletinLines}}) {
      if (!std::filesystem::exists(bulletin)) continue;
      ASSERT_TRUE(whole(bulletin, lineCount));
      const long score = writerScoreIn(readFile(bulletin));
      ASSERT_EQ(score % 7, 0);
      ASSERT_LE(score, 7L * games);
      if (bulletin == plainPath) {
        ASSERT_GE(score, bulletinScore);
        bulletinScore = score;
      }
    }
    // The dead writer's lock went with it.
    EXPECT_NO_THROW(lockScoreFile(session.scoreFilePath, std::chrono::milliseconds(200)));
    if (::pipe(gate) != 0) std::abort();
  }
  EXPECT_GE(games, kWrites) << "only " << games << " results written in " << kills << " kills";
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
  storeResult(scoreKeeper.standing);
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
  EXPECT_EQ(scripted::failureOf([this] {
              storeResult(scoreKeeper.standing, std::chrono::milliseconds(300));
            }),
            (scripted::Raised{sys::kErrorPermissionDenied, 60530}))
      << "the result was stored past the lock";
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(scoreFileNow(), before);
  ::close(release[1]);
  EXPECT_EQ(waitFor(nodes.front()), 0);
}

}  // namespace
}  // namespace brondexh
