// Colour codes in text and the ANSI SGR sequences that stand for them. A code
// is "@X", a background digit and a foreground digit in hexadecimal, with the
// PC's colour numbering: a foreground of 8-F is bright, a background of 8-F
// makes the text blink. Sysops type these codes by hand, so nothing is ever
// rejected: a bad or missing digit simply reads as 0.
#include "brondex/colour_codes.h"

#include <cstddef>
#include <vector>

#include "brondex/session.h"
#include "text/bytes.h"

namespace brondex {
namespace {

// ANSI numbers its colours red-first, the PC blue-first: the ANSI digit for
// PC colour index i (black, blue, green, cyan, red, magenta, brown, white).
constexpr char kColourMap[] = "04261537";

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Either case counts; anything else, or no character at all, is 0.
int hexDigitValue(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const char c = text[at];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

std::string ansiColourSequence(bool bright, bool blink, int foregroundIndex, int backgroundIndex) {
  std::string sequence = "\x1b[0";
  if (bright) sequence += ";1";
  if (blink) sequence += ";5";
  sequence += ";3";
  sequence += kColourMap[foregroundIndex & 7];
  sequence += ";4";
  sequence += kColourMap[backgroundIndex & 7];
  sequence += 'm';
  return sequence;
}

// Codes are looked for in the line as given, never in either result, so a
// code that only appears once another has been removed stays as text. Each
// code found is replaced everywhere at once, each search resuming behind the
// sequence just put in, as REPLACST does. The work is done on one sequence of
// pieces, each byte of the line or of a colour sequence marked as which, so
// that the plain form drops exactly the codes that the ANSI form replaced: a
// removal there must not join its neighbours into a code of their own.
RenderedLine renderColourCodes(std::string_view line) {
  int hit = text::positionOf(line, "@X");
  if (hit == 0) return {std::string(line), std::string(line)};
  struct Piece {
    char byte;
    bool inserted;
  };
  std::vector<Piece> pieces;
  pieces.reserve(line.size());
  for (const char byte : line) pieces.push_back({byte, false});
  const auto codeAt = [&pieces](std::size_t at, std::string_view code) {
    if (at + code.size() > pieces.size()) return false;
    for (std::size_t i = 0; i < code.size(); ++i) {
      if (pieces[at + i].inserted || pieces[at + i].byte != code[i]) return false;
    }
    return true;
  };

  while (hit != 0) {
    const auto at = static_cast<std::size_t>(hit - 1);
    const std::string_view code = line.substr(at, 4);
    const int background = hexDigitValue(code, 2);
    const int foreground = hexDigitValue(code, 3);
    const std::string sequence =
        ansiColourSequence(foreground > 7, background > 7, foreground % 8, background % 8);
    std::vector<Piece> replaced;
    replaced.reserve(pieces.size());
    std::size_t from = 0;
    while (from < pieces.size()) {
      if (codeAt(from, code)) {
        for (const char byte : sequence) replaced.push_back({byte, true});
        from += code.size();
      } else {
        replaced.push_back(pieces[from++]);
      }
    }
    pieces.swap(replaced);
    hit = text::positionOf(line, "@X", hit + 1);
  }

  RenderedLine rendered;
  for (const Piece& piece : pieces) {
    rendered.ansi += piece.byte;
    if (!piece.inserted) rendered.plain += piece.byte;
  }
  return rendered;
}

std::string currentColourCode() {
  int background = session.currentBg & 7;
  if (session.currentFg >= 16) background += 8;
  const int foreground = session.currentFg % 16;
  std::string code = "@X";
  code += kHexDigits[background];
  code += kHexDigits[foreground & 15];
  return code;
}

void parseColourCode(std::string_view body, std::int16_t& foreground, std::int16_t& background) {
  const int first = hexDigitValue(body, 0);
  const int second = hexDigitValue(body, 1);
  background = static_cast<std::int16_t>(first % 8);
  foreground = static_cast<std::int16_t>(first >= 8 ? second + 16 : second);
}

}  // namespace brondex
