/*
 * Builds both bulletins in memory and puts each in place with one atomic write. writeBulletins
 * prepares the shared texts once, so both show the same date and minute, then passes them with the
 * list to a builder for each path that is set. The builders add the same parts in the same order
 * to a BulletinText; the coloured one puts a message-file line in front of each. storeResult runs
 * this under the score file's lock, after the score file itself is written.
 */
#include "brondexh/bulletins.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "brondex/config_line.h"
#include "brondex/names.h"
#include "brondexh/list_layout.h"
#include "brondexh/score_state.h"
#include "system/failure.h"
#include "system/files.h"

namespace brondexh {
namespace {

constexpr std::int32_t kLocationPlainBulletin = 60550;
constexpr std::int32_t kLocationAnsiBulletin = 60555;

class BulletinText {
 public:
  // Joins the pieces without a separator and ends the line: {"a", "b"} adds "ab" and CR LF, no
  // pieces a blank line. The bytes are copied at once, so a piece need only live until the call
  // returns.
  BulletinText& line(std::initializer_list<std::string_view> pieces = {}) {
    for (std::string_view piece : pieces) bytes_.append(piece);
    bytes_.append("\r\n");
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::string plainBulletin(const ScoreList& list, const ListTexts& texts) {
  BulletinText file;
  file.line()
      .line({list.listTitle})
      .line({texts.dateLine})
      .line()
      .line({texts.numberLine})
      .line({texts.previousLeaderText})
      .line()
      .line({list.listText})
      .line({list.listHeading});
  for (int slot = 1; slot <= kEntryLines; ++slot) {
    const ListRow row = listRow(list, slot);
    // listRow has blanked the control bytes, but the name is still data, so it goes in only
    // through inertName.
    file.line({row.rank, brondex::inertName(row.name), row.scoreColumn});
  }
  file.line().line({list.listFooter});
  return file.bytes();
}

std::string ansiBulletin(const ScoreList& list, const ListTexts& texts) {
  const auto colour = [](int line) { return brondex::configLine(line); };
  BulletinText file;
  // The strings that colour returns are temporaries; they last until this whole chained statement
  // ends, so the views in the pieces stay valid.
  file.line({colour(kAnsiBulletinFirstLine)})
      .line()
      .line({colour(kTitleColourLine), list.listTitle})
      .line({colour(kDateColourLine), texts.dateLine})
      .line()
      .line({colour(kNumberColourLine), texts.numberLine})
      .line({colour(kNumberColourLine), texts.previousLeaderText})
      .line()
      .line({colour(kTextColourLine), list.listText})
      .line({colour(kHeadingColourLine), list.listHeading});
  const std::string rankColour = colour(kRankColourLine);
  const std::string nameColour = colour(kNameColourLine);
  const std::string scoreColour = colour(kScoreColourLine);
  for (int slot = 1; slot <= kEntryLines; ++slot) {
    const ListRow row = listRow(list, slot);
    file.line({rankColour, row.rank, nameColour, brondex::inertName(row.name), scoreColour,
               row.scoreColumn});
  }
  file.line().line({colour(kFooterColourLine), list.listFooter});
  return file.bytes();
}

}  // namespace

void writeBulletins(const ScoreList& list) {
  const ListTexts texts = prepareListTexts(list);
  // An empty path skips just that bulletin; the two are independent.
  if (!list.plainBulletinPath.empty()) {
    const sys::AtLocation here(kLocationPlainBulletin);
    sys::writeFileAtomically(list.plainBulletinPath, plainBulletin(list, texts));
  }
  if (!list.ansiBulletinPath.empty()) {
    const sys::AtLocation here(kLocationAnsiBulletin);
    sys::writeFileAtomically(list.ansiBulletinPath, ansiBulletin(list, texts));
  }
}

}  // namespace brondexh
