/*
 * Turns the raw command tail into upper-case words, then writes the settings they name into the
 * shared session and callState. The splitter works in two stages, at blanks first and then inside
 * each piece at the slashes that lead only to keywords. The second step compares with upper-case
 * literals, so it relies on words in the form the splitter gives. Words it does not recognise are
 * passed over in silence.
 */
#include "brondex/command_line.h"

#include "brondex/call_state.h"
#include "brondex/caller_line.h"
#include "brondex/names.h"
#include "brondex/session.h"
#include "brondex/stored_numbers.h"
#include "text/bytes.h"

namespace brondex {
namespace {

constexpr std::string_view kWholeKeywords[] = {"LOCAL",  "COLOR",  "NOCOLOR",   "SOUND",
                                               "NOSOUND", "FOSSIL", "MIXEDCASE", "STDIO"};
// A new keyword belongs in these tables as well as in applyKeywords: one handled only there would
// work after a blank but would not be split off behind a "/".
constexpr std::string_view kValueKeywords[] = {"PORT:", "IRQ:", "NAME:", "NODE:", "SECS:",
                                               "SOCKET:"};

bool isKeyword(std::string_view word) {
  for (std::string_view keyword : kWholeKeywords) {
    if (word == keyword) return true;
  }
  // A prefix is enough, so "PORT:" with no value still counts as a keyword.
  for (std::string_view prefix : kValueKeywords) {
    if (word.starts_with(prefix)) return true;
  }
  return false;
}

// True when every "/"-separated piece of `rest` is empty or a keyword.
bool onlyKeywords(std::string_view rest) {
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    if (!piece.empty() && !isKeyword(piece)) return false;
    // Needed for the last piece: npos + 1 wraps to 0, so nothing would be removed and the loop
    // would not end.
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return true;
}

void addWord(std::vector<std::string>& words, std::string_view word) {
  // Empty words take up no place in the limit, so doubled blanks or slashes cost nothing.
  if (!word.empty() && static_cast<int>(words.size()) < kMaxCommandWords) words.emplace_back(word);
}

void splitPiece(std::vector<std::string>& words, std::string_view piece) {
  std::size_t cut = piece.find('/');
  // The leftmost slash that qualifies wins: A/B/LOCAL/SOUND fails at the first slash because B is
  // no keyword, and is cut at the second into A/B, LOCAL and SOUND.
  while (cut != std::string_view::npos && !onlyKeywords(piece.substr(cut + 1))) {
    cut = piece.find('/', cut + 1);
  }
  if (cut == std::string_view::npos) {
    addWord(words, piece);
    return;
  }
  addWord(words, piece.substr(0, cut));
  std::string_view rest = piece.substr(cut + 1);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    addWord(words, rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view tail) {
  const std::string upper = text::upperCase(tail);
  std::vector<std::string> words;
  // The views point into `upper`; addWord copies each word, so the result outlives it.
  std::string_view rest = upper;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    splitPiece(words, rest.substr(0, blank));
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return words;
}

bool applyKeywords(const std::vector<std::string>& words) {
  bool mixedCase = false;
  for (const std::string& word : words) {
    const std::string_view w = word;
    if (w == "LOCAL") {
      // A later PORT:n sets the port again but leaves the drop file unread.
      session.readDropFile = 0;
      session.comPort = 0;
    } else if (w == "COLOR") {
      session.colourChoice = 1;
    } else if (w == "NOCOLOR") {
      session.colourChoice = 0;
    } else if (w == "SOUND") {
      session.soundChoice = 1;
    } else if (w == "NOSOUND") {
      session.soundChoice = 0;
    } else if (w == "FOSSIL") {
      session.fossilMode = 1;
    } else if (w == "MIXEDCASE") {
      mixedCase = true;
    } else if (w == "STDIO") {
      callState.callerLine.stdioKeyword = true;
    } else if (w.starts_with("SOCKET:")) {
      callState.callerLine.choice = {sys::LineKind::kSocket, int16Value(w.substr(7))};
    } else if (w.starts_with("PORT:")) {
      session.comPort = int16Value(w.substr(5));
    } else if (w.starts_with("IRQ:")) {
      session.irqNumber = int16Value(w.substr(4));
    } else if (w.starts_with("NAME:")) {
      session.callerName = blankControlBytes(w.substr(5));
    } else if (w.starts_with("NODE:")) {
      session.nodeNumber = int16Value(w.substr(5));
    } else if (w.starts_with("SECS:")) {
      session.secondsAllowed = int32Value(w.substr(5));
    }
  }
  return mixedCase;
}

}  // namespace brondex
