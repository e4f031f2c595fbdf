#include "quirdel/score_file_tool.h"

#include <cstdint>

#include "brondexh/score_state.h"
#include "system/failure.h"
#include "system/files.h"
#include "text/bytes.h"
#include "text/numbers.h"

namespace quirdel {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Header fields: one entry per player, higher scores first, two unused
// zeros, no entries yet, the header number and the list number.
constexpr std::int32_t kFreshHeaderNumbers[] = {1, 1, 0, 0, 0, 0, 1};
constexpr std::string_view kHeaderText = "Quirdel scores";

constexpr std::string_view kPlainBulletin = "QUIRDEL.BUL";
constexpr std::string_view kAnsiBulletin = "QUIRDEL.ANS";

// The name the door's message file gives an empty place (its line 2), in the
// door's default record: score 0, no games, the date 01-01-1980.
constexpr std::string_view kPlaceholderName = "Nobody yet";

std::string placeholderEntry() {
  return "0," + std::string(kPlaceholderName) + ",0,0,,,1,,0,01-01-1980";
}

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
  std::string file;
  for (const std::int32_t number : kFreshHeaderNumbers) {
    file.append(text::shownNumber(number)).append(",");
  }
  file.append(kHeaderText).append(kLineEnd);
  const std::string placeholder = placeholderEntry();
  // The previous leader is in entry form too.
  for (const std::string& line :
       {std::string(kPlainBulletin), std::string(kAnsiBulletin), placeholder,
        centred(kListTitle), centred(kListText), listHeading()}) {
    file.append(line).append(kLineEnd);
  }
  for (int slot = 1; slot <= brondexh::kEntryLines; ++slot) {
    file.append(placeholder).append(kLineEnd);
  }
  file.append(centred(kListFooter)).append(kLineEnd);
  return file;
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
