/*
 * Draws the score list for the caller, each part in a colour chosen by a line of the message file
 * or, failing that, by a default given here. It shows the copy in memory and reads the file only
 * if that copy was never filled, so results stored since by other nodes may be absent. Screen
 * width and colours are changed on the way and put back after the pause.
 */
#include "brondexh/score_list.h"

#include <string>

#include "brondex/call_state.h"
#include "brondex/colour_codes.h"
#include "brondex/config_line.h"
#include "brondex/input.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "brondex/status_line.h"
#include "brondex/template_codes.h"
#include "brondexh/list_layout.h"
#include "brondexh/score_file.h"
#include "brondexh/score_state.h"
#include "system/failure.h"

namespace brondexh {
namespace {

using brondex::printText;
using brondex::session;

constexpr std::int32_t kLocationScoreList = 60560;

struct DefaultColour {
  std::int16_t fg;
  std::int16_t bg;
};

void colourFor(int colourLine, DefaultColour colour) {
  applyListColour(brondex::configLine(colourLine), colour.fg, colour.bg);
}

}  // namespace

// Chooses among three cases: an ANSI sequence is kept as it stands, an "@X" code is parsed, and
// any other line, an empty one too, leaves the defaults.
void applyListColour(std::string line, std::int16_t defaultFg, std::int16_t defaultBg) {
  brondex::expandShortColourCodes(line);
  std::int16_t fg = defaultFg;
  std::int16_t bg = defaultBg;
  if (line.starts_with("@X")) {
    // The last two characters count, so "@X0C@X0E" goes by "0E". The prefix test ensures that
    // there are at least two.
    brondex::parseColourCode(std::string_view(line).substr(line.size() - 2), fg, bg);
  }
  if (line.starts_with("\x1b[")) {
    // The whole line is left pending for the output, and the return skips setColor, so the
    // defaults go unused.
    brondex::callState.output.pendingColorSeq = line;
    return;
  }
  brondex::setColor(fg, bg);
}

void showScoreList() {
  const sys::AtLocation here(kLocationScoreList);
  const brondex::CallerActivityShown looking(sys::CallerActivity::kScoreList);
  const bool backTo40 = session.screenWidth == 40;
  // A row takes 22 columns up to the name and 40 for name and score, 62 in all, too wide for 40.
  // This must precede prepareListTexts, which centres its texts on the screen width.
  if (backTo40) brondex::setScreenWidth(80);
  // The list in memory is the one read at start-up or at the last recorded
  // game; an empty previous-leader line means it was never read.
  ScoreList& list = scoreKeeper.list;
  if (list.previousLeaderLine.empty()) list = loadScoreFile(session.scoreFilePath);
  const ListTexts texts = prepareListTexts(list);

  const std::int16_t savedFg = session.currentFg;
  const std::int16_t savedBg = session.currentBg;
  brondex::clearScreen();
  brondex::moveCursor(1, 1);
  printText("");

  colourFor(kTitleColourLine, {13, 0});
  printText(list.listTitle);
  colourFor(kDateColourLine, {15, 0});
  printText(texts.dateLine);
  printText("");

  colourFor(kNumberColourLine, {14, 0});
  printText(texts.numberLine);
  printText(texts.previousLeaderText);
  printText("");

  colourFor(kTextColourLine, {12, 0});
  printText(list.listText);
  colourFor(kHeadingColourLine, {11, 0});
  printText(list.listHeading);

  for (int slot = 1; slot <= kEntryLines; ++slot) {
    const ListRow row = listRow(list, slot);
    colourFor(kRankColourLine, {15, 0});
    // The closing ";" keeps the cursor on the row for the next piece; the empty printText below
    // ends the row.
    printText(row.rank + ";");
    colourFor(kNameColourLine, {10, 0});
    // Printed alone and as data: the name shows exactly as it is stored.
    brondex::printDataText(row.name);
    colourFor(kScoreColourLine, {15, 0});
    printText(row.scoreColumn + ";");
    printText("");
  }

  printText("");
  colourFor(kFooterColourLine, {13, 0});
  printText(list.listFooter);

  // Waits before the width changes back, so the list is read at 80 columns.
  brondex::pausePrompt();
  if (backTo40) brondex::setScreenWidth(40);
  brondex::setColor(savedFg, savedBg);
}

}  // namespace brondexh
