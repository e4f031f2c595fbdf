#include "score_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "brondex/session.h"
#include "brondexh/score_keeper.h"
#include "support/file_bytes.h"
#include "support/replaced_lines.h"
#include "text/lines.h"

namespace brondexh {

using brondex::session;

std::string scoreFileBytes(const ScoreFileLines& lines, std::string_view lineEnd) {
  std::vector<std::string> all = {lines.header,         lines.plainBulletin, lines.ansiBulletin,
                                  lines.previousLeader, lines.title,         lines.text,
                                  lines.heading};
  for (std::size_t slot = 0; slot < 12; ++slot) {
    all.push_back(slot < lines.entries.size() ? lines.entries[slot] : kEmptyEntry);
  }
  all.push_back(lines.footer);
  std::string bytes;
  for (const std::string& line : all) bytes.append(line).append(lineEnd);
  return bytes;
}

std::string onePerPlayerHeader(int count) {
  return " 1, 1, 0, 0, " + std::to_string(count) + ", 0, 7,Quirdel scores";
}

ScoreKeeperTest::ScoreKeeperTest() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quirdel-scores-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  directory = pattern;
  scorePath = directory / "QUIRDEL.SCR";
  plainPath = directory / "QUIRDEL.BUL";
  ansiPath = directory / "QUIRDEL.ANS";
  startScoreSession();
}

void ScoreKeeperTest::startScoreSession(const scripted::SessionSetup& setup) {
  startSession(setup);
  useMessageFile();
  session.scoreOrder = 1;
  session.scoreFilePath = scorePath.string();
  session.defaultScoreRecord = kEmptyEntry;
  // As after the first poll for a key: the pause of the list waits.
  session.idleSecondsLeft = 300;
}

ScoreKeeperTest::~ScoreKeeperTest() { std::filesystem::remove_all(directory); }

void ScoreKeeperTest::finishPuzzle(double points) {
  session.gameScore += points;
  machine.type(scripted::Side::kCaller, "N\r");
  recordGame();
}

void ScoreKeeperTest::useMessageFile(const std::map<int, std::string>& changedLines) {
  std::map<std::size_t, std::string> replaced;
  for (const auto& [number, line] : changedLines) replaced[static_cast<std::size_t>(number)] = line;
  const std::filesystem::path messages = directory / "BRONDEX.TXT";
  scripted::writeFileBytes(
      messages, scripted::withLinesReplaced(
                    readFile(std::string(QUIRDEL_TEST_DATA) + "/brondexh/BRONDEX.TXT"), replaced));
  session.libConfigPath = messages.string();
  session.libConfigLines.fill("");
}

void ScoreKeeperTest::writeScoreFile(const ScoreFileLines& lines, std::string_view lineEnd) {
  std::ofstream(scorePath, std::ios::binary) << scoreFileBytes(lines, lineEnd);
}

std::string ScoreKeeperTest::readFile(const std::filesystem::path& path) const {
  return scripted::fileBytes(path);
}

std::vector<std::string> ScoreKeeperTest::entriesNow() const {
  const std::vector<std::string> lines = text::splitLines(scoreFileNow());
  if (lines.size() < 19) return {"<the score file has " + std::to_string(lines.size()) + " lines>"};
  return std::vector<std::string>(lines.begin() + 7, lines.begin() + 19);
}

std::vector<std::string> ScoreKeeperTest::filesInDirectory() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace brondexh
