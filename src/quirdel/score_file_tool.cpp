#include "quirdel/score_file_tool.h"

#include <cstdint>

#include "brondexh/score_file.h"
#include "brondexh/score_state.h"
#include "system/failure.h"
#include "system/files.h"
#include "text/bytes.h"

namespace quirdel {
namespace {

// One entry per player, higher scores first, no entries yet, header number
// 0 and list number 1.
constexpr std::int16_t kOnePerPlayer = 1;
constexpr std::int16_t kHigherScoresFirst = 1;
constexpr std::int32_t kFreshListNumber = 1;
constexpr std::string_view kHeaderText = "Quirdel scores";

constexpr std::string_view kPlainBulletin = "QUIRDEL.BUL";
constexpr std::string_view kAnsiBulletin = "QUIRDEL.ANS";

// The name the door's message file gives an empty place (its line 2).
constexpr std::string_view kPlaceholderName = "Nobody yet";

// The list texts, centred on an 80-column screen; an odd blank goes in front.
constexpr int kScreenColumns = 80;
constexpr std::string_view kListTitle = "Quirdel Top Twelve";
constexpr std::string_view kListText = "The best cryptogram solvers of this BBS";
constexpr std::string_view kListFooter = "Solve a saying today and see your name here!";

std::string centred(std::string_view line) {
  return text::blanks((kScreenColumns - static_cast<int>(line.size()) + 1) / 2) + std::string(line);
}

// The heading over the rank, name and score columns of the list.
std::string listHeading() { return centred("#  Name" + text::blanks(31) + "Score"); }

}  // namespace

std::string freshScoreFile() {
  brondexh::ScoreList list;
  list.onePerPlayer = kOnePerPlayer;
  list.listNumber = kFreshListNumber;
  list.headerText = kHeaderText;
  list.plainBulletinPath = kPlainBulletin;
  list.ansiBulletinPath = kAnsiBulletin;
  const std::string placeholder = brondexh::emptyScoreEntry(kPlaceholderName);
  // The previous leader is in entry form too.
  list.previousLeaderLine = placeholder;
  list.listTitle = centred(kListTitle);
  list.listText = centred(kListText);
  list.listHeading = listHeading();
  for (int slot = 1; slot <= brondexh::kEntryLines; ++slot) list.scoreLines[slot] = placeholder;
  list.listFooter = centred(kListFooter);
  return brondexh::scoreFileText(list, kHigherScoresFirst);
}

ToolReport newScoreFile(const std::string& out) {
  // A file made between this look and the write would be replaced; two
  // sysops creating one score file at the same moment is not worth a lock.
  const std::string host = sys::hostPath(out);
  if (sys::somethingAt(host)) {
    const std::string name = host == out ? out : out + " (" + host + ")";
    return toolFailure(name + " already exists and is left as it is; remove it first to start " +
                       "a new score list");
  }
  try {
    sys::writeFileAtomically(out, freshScoreFile());
  } catch (const sys::Failure& failure) {
    return toolFailure("cannot write " + out + ": " + failureReason(failure));
  }
  return toolOutput("quirdel: wrote the fresh score file " + out + "\n");
}

}  // namespace quirdel
