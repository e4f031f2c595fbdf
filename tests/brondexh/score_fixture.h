// A door session with a score file of its own in a scratch directory, the
// score keeper's message file (colour lines 3-12 in every form a sysop may
// write them, templates 32, 33 and 35), and helpers to write score files and
// read back what the door wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/session_fixture.h"

namespace brondexh {

// The record the start-up builds for an empty slot from message line 2.
inline constexpr char kEmptyEntry[] = "0,Nobody yet,0,0,,,1,,0,01-01-1980";
// The scripted machine's date.
inline constexpr char kToday[] = "01-15-2026";

// The 20 lines of a score file; entries past the given ones are empty slots.
struct ScoreFileLines {
  std::string header = " 1, 1, 0, 0, 3, 0, 7,Quirdel scores";
  std::string plainBulletin;
  std::string ansiBulletin;
  std::string previousLeader = "4100,ANNA BERG,,,,,0,,31,12-30-2025";
  std::string title = "Quirdel Top Twelve";
  std::string text = "The best cryptogram solvers";
  std::string heading = "   #  Name                Score";
  std::vector<std::string> entries;
  std::string footer = "Solve a saying today!";
};

std::string scoreFileBytes(const ScoreFileLines& lines, std::string_view lineEnd = "\r\n");

// The header of a list in which each caller keeps one entry, counting `count`.
std::string onePerPlayerHeader(int count);

class ScoreKeeperTest : public scripted::SessionFixture {
 protected:
  ScoreKeeperTest();
  ~ScoreKeeperTest() override;

  // A fresh session and an empty score keeper, with the score file, the
  // message file and the pause set up.
  void startScoreSession(const scripted::SessionSetup& setup = {});

  // The message file with some lines changed, as another sysop wrote them.
  void useMessageFile(const std::map<int, std::string>& changedLines = {});

  void writeScoreFile(const ScoreFileLines& lines, std::string_view lineEnd = "\r\n");
  // One finished puzzle worth `points`: the caller declines another, and the
  // game is recorded.
  void finishPuzzle(double points);
  std::string readFile(const std::filesystem::path& path) const;
  std::string scoreFileNow() const { return readFile(scorePath); }
  // Lines 8 to 19 of the score file as it stands.
  std::vector<std::string> entriesNow() const;
  // The names in the scratch directory, sorted.
  std::vector<std::string> filesInDirectory() const;

  std::filesystem::path directory;
  std::filesystem::path scorePath;
  std::filesystem::path plainPath;
  std::filesystem::path ansiPath;
};

}  // namespace brondexh
