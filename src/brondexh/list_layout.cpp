#include "brondexh/list_layout.h"

#include <string>
#include <utility>

#include "brondex/config_line.h"
#include "brondex/names.h"
#include "brondex/text_shaping.h"
#include "brondexh/score_file.h"
#include "brondexh/score_state.h"
#include "system/machine.h"
#include "text/bytes.h"
#include "text/extract.h"
#include "text/replacst.h"

namespace brondexh {
namespace {

constexpr int kRowIndent = 18;
constexpr int kNameAndScoreWidth = 40;
constexpr std::size_t kHoursAndMinutes = 5;

}  // namespace

ListTexts prepareListTexts(const ScoreList& list) {
  sys::Clock& clock = sys::machine().clock;

  std::string dateLine = brondex::configLine(kDateTemplateLine);
  text::REPLACST(dateLine, "@DATE@", clock.date());
  text::REPLACST(dateLine, "@TIME@", clock.timeOfDay().substr(0, kHoursAndMinutes));

  std::string numberLine = brondex::configLine(kNumberTemplateLine);
  text::REPLACST(numberLine, "@OPTEXT@", std::to_string(list.listNumber));

  // The leader's name goes among the template's codes, so only inert.
  const std::string& leader = list.previousLeaderLine;
  std::string leaderText = brondex::configLine(kPreviousLeaderTemplateLine);
  text::REPLACST(leaderText, "@PREVIOUSLEADERNAME@",
                 brondex::inertName(text::fieldText(leader, ",", 2)));
  text::REPLACST(leaderText, "@PREVIOUSLEADERSCORE@", text::fieldText(leader, ",", 1));

  brondex::centerText(dateLine);
  brondex::centerText(numberLine);
  brondex::centerText(leaderText);
  return ListTexts{std::move(dateLine), std::move(numberLine), std::move(leaderText)};
}

// The score file is anyone's to edit, and an older door wrote names as the
// drop file gave them: a name's control bytes are blanked here too.
ListRow listRow(const ScoreList& list, int slot) {
  const ScoreEntry entry = parseScoreEntry(list, slot);
  std::string rank = std::to_string(slot);
  if (rank.size() < 2) rank.insert(rank.begin(), ' ');
  const int used = static_cast<int>(entry.name.size() + entry.score.size());
  const int padding = used < kNameAndScoreWidth ? kNameAndScoreWidth - used : 0;
  return ListRow{text::blanks(kRowIndent) + rank + ". ", brondex::blankControlBytes(entry.name),
                 text::blanks(padding) + entry.score};
}

}  // namespace brondexh
