// The text-file pager. The file is read into memory once and the start of
// each line is noted in a table of at most 16384 entries; every page is then
// cut from the line at its top, so paging costs 23 lines whatever the file's
// size.
// Lines end in CR LF as DOS writes them, in LF alone as a help file edited on
// Linux has them, or in a lone CR; a last line without an end still counts,
// and a Ctrl-Z, the end-of-file mark of DOS editors, ends the file. Lines past
// the table's 16384 are not shown. Each row fills exactly 80 columns and
// nothing ends it: the terminal's wrap moves on to the next row.
#include "brondex/pager.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "brondex/call_state.h"
#include "brondex/colour_codes.h"
#include "brondex/error_trap.h"
#include "brondex/input.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "brondex/status_line.h"
#include "brondex/template_codes.h"
#include "brondex/text_shaping.h"
#include "system/failure.h"
#include "system/files.h"
#include "text/bytes.h"
#include "text/replacst.h"

namespace brondex {
namespace {

constexpr std::int32_t kLocationPager = 60400;
constexpr std::int32_t kLocationIndexing = 60410;
constexpr std::int32_t kLocationDrawing = 60420;
constexpr std::int32_t kLocationKeys = 60430;

constexpr int kTableEntries = 16384;
// 16384 lines of 1 KiB: more than the table can show of any help file. A
// longer file is shown as far as its first 16 MiB reach.
constexpr std::size_t kFileBytes = std::size_t{16} << 20;
constexpr std::int16_t kPageLines = 23;
constexpr std::size_t kRowColumns = 80;
constexpr std::size_t kColourCodeBytes = 4;

constexpr std::int32_t kNoticeAfterSeconds = 3;
constexpr std::int32_t kSecondsPerDay = 86400;
constexpr int kNoticeMarginLines = 11;
constexpr std::int16_t kNoticeFg = 15;
constexpr std::int16_t kNoticeBg = 0;
constexpr std::string_view kNotice = "Reading file...  One moment please...";

constexpr char kEndOfFileMark = 26;
constexpr char kEsc = 27;

// The status line: the leaving part (15 columns wide once its codes are
// rendered), the moves, then "Line n of m" right-aligned in 28 columns.
constexpr std::string_view kQuitAndEnd = "@X0CQ@X0F=@X0AQuit  @X0E1@X0F=@X0AEnd  ";
constexpr int kQuitAndEndColumns = 15;
constexpr std::string_view kMoves =
    "@X0E2@X0F=@X0ADown  @X0E3@X0F=@X0APgDn  @X0E7@X0F=@X0AHome  @X0E8@X0F=@X0AUp  "
    "@X0E9@X0F=@X0APgUp@X0E";
constexpr int kLineFieldColumns = 28;

// Where the line starting at `start` ends: its CR or LF, or the end of the
// bytes. A plain scan: find_first_of calls memchr once per byte it looks at,
// which is most of the time indexing a long file takes.
std::size_t lineEndFrom(std::string_view bytes, std::size_t start) {
  std::size_t end = start;
  while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
  return end;
}

struct PagedFile {
  std::string bytes;
  // Where each line begins, the first line first. It grows with the file: a
  // table for the longest (64 KiB) made up front was most of what a short
  // help file cost.
  std::vector<std::int32_t> lineStart;
  std::int16_t lineCount = 0;

  // Line n without its end; "" past the last line.
  std::string_view line(std::int16_t n) const {
    if (n < 1 || n > lineCount) return {};
    const auto start = static_cast<std::size_t>(lineStart[static_cast<std::size_t>(n - 1)]);
    return std::string_view(bytes).substr(start, lineEndFrom(bytes, start) - start);
  }
};

// Where the line after the one starting at `start` begins (0-based).
std::size_t nextLineStart(std::string_view bytes, std::size_t start) {
  const std::size_t end = lineEndFrom(bytes, start);
  if (end == bytes.size()) return end;
  if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') return end + 2;
  return end + 1;
}

std::int32_t secondsSince(std::int32_t start) {
  std::int32_t passed = wholeSecondsNow() - start;
  if (passed < 0) passed += kSecondsPerDay;
  return passed;
}

void showReadingNotice() {
  clearScreen();
  for (int i = 0; i < kNoticeMarginLines; ++i) printText("");
  session.centreNextLine = 1;
  setColor(kNoticeFg, kNoticeBg);
  printText(kNotice);
}

// Notes where each line begins. A caller waiting more than 3 seconds is told
// why, and once the index is done asked for a key before the first page.
void indexLines(PagedFile& file) {
  const sys::AtLocation here(kLocationIndexing);
  const std::int32_t startedAt = wholeSecondsNow();
  bool noticeShown = false;
  std::size_t position = 0;
  while (position < file.bytes.size() && file.lineCount < kTableEntries) {
    if (!noticeShown && secondsSince(startedAt) > kNoticeAfterSeconds) {
      showReadingNotice();
      noticeShown = true;
    }
    ++file.lineCount;
    file.lineStart.push_back(static_cast<std::int32_t>(position));
    position = nextLineStart(file.bytes, position);
    if (callState.hooks.indexingObserver) callState.hooks.indexingObserver(file.lineCount);
  }
  if (noticeShown) {
    for (int i = 0; i < kNoticeMarginLines; ++i) printText("");
    pausePrompt();
  }
}

PagedFile readFile(std::string_view fileName) {
  PagedFile file;
  file.bytes = sys::readWholeFile(fileName, kFileBytes);
  const std::size_t mark = file.bytes.find(kEndOfFileMark);
  if (mark != std::string::npos) file.bytes.resize(mark);
  indexLines(file);
  return file;
}

// Shifts a @CENTER@ line by blanks, its colour codes not counted, when it
// can move by 2 or more within the screen's width. The pager does this itself
// and never asks printText to centre: a line too wide to move would leave the
// request unconsumed (no 80-column row can be shifted), and it would fall on
// the first short line printed after the pager.
void centreOnVisibleWidth(std::string& line) {
  const int visible = static_cast<int>(line.size()) -
                      static_cast<int>(kColourCodeBytes) * countOccurrences(line, "@X");
  const int width = session.screenWidth;
  if (visible > width) return;
  const int pad = (width - visible + 1) / 2;
  if (pad >= 2 && pad + visible <= width) line.insert(0, static_cast<std::size_t>(pad), ' ');
}

std::string statusLine(std::int16_t lastShown, std::int16_t lineCount) {
  std::string status = session.pagerMustReachEnd != 0 ? text::blanks(kQuitAndEndColumns)
                                                      : std::string(kQuitAndEnd);
  status += kMoves;
  const std::string where =
      "Line " + std::to_string(lastShown) + " of " + std::to_string(lineCount);
  status += text::blanks(kLineFieldColumns - static_cast<int>(where.size()));
  status += where;
  status += currentColourCode();
  return status;
}

// The last line of the page at topLine. A page that reaches the file's last
// line has shown the whole file: the keys that leave work from then on.
std::int16_t notePageSeen(const PagedFile& file, std::int16_t topLine) {
  const std::int16_t lastShown =
      std::min<std::int16_t>(static_cast<std::int16_t>(topLine + kPageLines - 1), file.lineCount);
  if (lastShown == file.lineCount) session.pagerMustReachEnd = 0;
  return lastShown;
}

void drawPage(const PagedFile& file, std::int16_t topLine) {
  const sys::AtLocation here(kLocationDrawing);
  clearScreen();
  for (std::int16_t row = 0; row < kPageLines; ++row) {
    printText(pageRow(file.line(static_cast<std::int16_t>(topLine + row))) + ";");
  }
  printText(statusLine(notePageSeen(file, topLine), file.lineCount) + ";");
}

enum class Next { kStay, kRedraw, kLeave };

struct CursorKey {
  std::string_view key;
  char pagerKey;
};

// Columns: a cursor key of either side's keyboard, as getKey gives it; the
// pager's key that it stands for, as on the PC's numeric keypad.
constexpr CursorKey kCursorKeys[] = {
    {kUpKey, '8'},       {kDownKey, '2'}, {kPageUpKey, '9'},
    {kPageDownKey, '3'}, {kHomeKey, '7'}, {kEndKey, '1'},
};

std::string_view asPagerKey(std::string_view key) {
  for (const CursorKey& cursor : kCursorKeys) {
    if (key == cursor.key) return std::string_view(&cursor.pagerKey, 1);
  }
  return key;
}

// What one key does: moves the page, leaves, or (not in the table, or no
// move possible) nothing.
Next applyKey(std::string_view typed, std::int16_t& topLine, std::int16_t lineCount) {
  const std::string_view key = asPagerKey(typed);
  if (key.size() != 1) return Next::kStay;
  const auto moveTo = [&topLine](int line) {
    if (line == topLine) return false;
    topLine = static_cast<std::int16_t>(line);
    return true;
  };
  const int lastTop = lineCount - (kPageLines - 1);
  const auto toEnd = [&] {
    if (session.pagerMustReachEnd != 0 || lastTop < 1) return false;
    return moveTo(lastTop);
  };
  bool moved = false;
  switch (key[0]) {
    case '2':
      moved = topLine + kPageLines <= lineCount && moveTo(topLine + 1);
      break;
    case '8':
      moved = topLine > 1 && moveTo(topLine - 1);
      break;
    case '3':
      moved = topLine + kPageLines <= lineCount ? moveTo(topLine + kPageLines) : toEnd();
      break;
    case '9':
      moved = topLine - kPageLines >= 1 ? moveTo(topLine - kPageLines) : moveTo(1);
      break;
    case '7':
      moved = moveTo(1);
      break;
    case '1':
      moved = toEnd();
      break;
    case 'Q':
    case 'X':
    case 'E':
    case kEsc:
      if (session.pagerMustReachEnd == 0) return Next::kLeave;
      break;
    default:
      break;
  }
  return moved ? Next::kRedraw : Next::kStay;
}

// Takes keys until one moves the page or leaves; keys that would do neither
// are passed over without a redraw.
Next awaitMove(const PagedFile& file, std::int16_t& topLine) {
  const sys::AtLocation here(kLocationKeys);
  for (;;) {
    const Next next = applyKey(getKey(CursorKeys::kTaken), topLine, file.lineCount);
    if (next != Next::kStay) return next;
  }
}

// After a move, takes the keys that are already waiting before the page is
// drawn, so that a burst of moves costs one page instead of one a key. Each
// page passed over counts as seen, as if it had been drawn; a key that
// leaves ends the burst, and the page it leaves from is still drawn first.
Next takeWaitingMoves(const PagedFile& file, std::int16_t& topLine) {
  const sys::AtLocation here(kLocationKeys);
  for (int taken = 0;;) {
    notePageSeen(file, topLine);
    Next next = Next::kStay;
    while (next == Next::kStay) {
      if (++taken > kMostKeysTakenAtOnce) return Next::kRedraw;
      const std::string key = waitingKey(CursorKeys::kTaken);
      if (key.empty()) return Next::kRedraw;
      next = applyKey(key, topLine, file.lineCount);
    }
    if (next == Next::kLeave) return Next::kLeave;
  }
}

// Cuts a row after 80 visible columns, its colour codes not counted, and pads
// it with blanks to 80. The cut never falls inside a code, which would render
// as a colour of its own, and codes right behind the last column stay, so the
// colour the line ends in still takes effect. A row wider than 80 would wrap
// and push the rest of the page down. A code that the line ends before its
// digits takes its digits from the padding (a blank reads as 0, as a missing
// digit does), so the padding is longer by as many blanks.
std::string fittedToRow(std::string_view row) {
  std::string fitted;
  std::size_t columns = 0;
  std::size_t missingDigits = 0;
  std::size_t at = 0;
  while (at < row.size()) {
    if (row.substr(at, 2) == "@X") {
      const std::string_view code = row.substr(at, kColourCodeBytes);
      fitted += code;
      at += code.size();
      missingDigits = kColourCodeBytes - code.size();
      continue;
    }
    if (columns == kRowColumns) break;
    fitted += row[at++];
    ++columns;
  }
  fitted.append(kRowColumns - columns + missingDigits, ' ');
  return fitted;
}

}  // namespace

std::string pageRow(std::string_view fileLine) {
  std::string row(fileLine);
  if (row.find('@') != std::string::npos) {
    text::REPLACST(row, "@CLS@", "");
    substituteFileCodes(row);
    expandShortColourCodes(row);
    if (text::REPLACST(row, "@CENTER@", "").changed != 0) centreOnVisibleWidth(row);
  }
  return fittedToRow(row);
}

void setIndexingObserver(IndexingObserver observer) {
  callState.hooks.indexingObserver = std::move(observer);
}

void showFile(std::string_view fileName) {
  const sys::AtLocation here(kLocationPager);
  const CallerActivityShown reading(sys::CallerActivity::kPager);
  const std::int16_t savedFg = session.currentFg;
  const std::int16_t savedBg = session.currentBg;
  requireFile(fileName);
  const PagedFile file = readFile(fileName);
  std::int16_t topLine = 1;
  drawPage(file, topLine);
  while (awaitMove(file, topLine) == Next::kRedraw) {
    const Next afterBurst = takeWaitingMoves(file, topLine);
    drawPage(file, topLine);
    if (afterBurst == Next::kLeave) break;
  }
  setColor(savedFg, savedBg);
  session.pagerMustReachEnd = 0;
}

void showFileToEnd(std::string_view fileName) {
  session.pagerMustReachEnd = 1;
  showFile(fileName);
}

}  // namespace brondex
