// REPLACST: replace-all used for the @OPTEXT@ operand of message lines, the
// template codes and the %NODE%-style path placeholders.
#include "text/replacst.h"

#include <cstddef>

#include "text/bytes.h"

namespace text {

ReplaceOutcome REPLACST(std::string& text, std::string_view find, std::string_view replacement) {
  ReplaceOutcome outcome;
  if (find.empty()) {
    outcome.failed = -1;
    return outcome;
  }
  if (find == replacement) return outcome;

  const int replacementLength = static_cast<int>(replacement.size());
  bool replacedAny = false;
  int p = positionOf(text, find);
  while (p != 0) {
    text.replace(static_cast<std::size_t>(p - 1), find.size(), replacement);
    replacedAny = true;
    // Resume behind the inserted text: a replacement that contains the find
    // text (A -> AA) would otherwise be replaced again without end.
    p = positionOf(text, find, p + replacementLength);
  }
  if (replacedAny) outcome.changed = -1;
  return outcome;
}

}  // namespace text
