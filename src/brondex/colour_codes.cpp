// Colour codes in text and the ANSI SGR sequences that stand for them. A code
// is "@X", a background digit and a foreground digit in hexadecimal, with the
// PC's colour numbering: a foreground of 8-F is bright, a background of 8-F
// makes the text blink. Sysops type these codes by hand, so nothing is ever
// rejected: a bad or missing digit simply reads as 0.
#include "brondex/colour_codes.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "brondex/session.h"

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

namespace {

// Codes are looked for in the line as given, never in either result, so a
// code that only appears once another has been removed stays as text. Each
// code found is replaced everywhere at once, in the order the codes first
// appear, each search resuming behind the sequence just put in, as REPLACST
// does: a code whose bytes an earlier code already took is not there any
// more. The plain form drops exactly the codes that the ANSI form replaced:
// a removal there must not join its neighbours into a code of their own.
//
// Every place a code can start is an "@X" of the line, so each code is
// looked for only at the places of its own bytes, and a code met again has
// nothing left to replace: a long line full of codes costs its length, not
// its length times its codes.
[[gnu::noinline]] RenderedLine renderCodesOf(std::string_view line) {
  std::vector<std::size_t> marks;
  for (std::size_t at = line.find("@X"); at != std::string_view::npos; at = line.find("@X", at + 1)) {
    marks.push_back(at);
  }

  constexpr std::size_t kCodeBytes = 4;
  std::unordered_map<std::string_view, std::vector<std::size_t>> placesOfCode;
  for (const std::size_t at : marks) {
    if (at + kCodeBytes <= line.size()) placesOfCode[line.substr(at, kCodeBytes)].push_back(at);
  }

  std::vector<bool> taken(line.size(), false);
  // At the first byte of each replaced code: 1 + the index of its sequence.
  std::vector<std::uint32_t> sequenceAt(line.size(), 0);
  std::vector<std::string> sequences;
  std::unordered_set<std::string_view> replacedCodes;
  for (const std::size_t mark : marks) {
    const std::string_view code = line.substr(mark, kCodeBytes);
    if (!replacedCodes.insert(code).second) continue;
    const int background = hexDigitValue(code, 2);
    const int foreground = hexDigitValue(code, 3);
    sequences.push_back(
        ansiColourSequence(foreground > 7, background > 7, foreground % 8, background % 8));
    const auto replaceAt = [&](std::size_t at) {
      for (std::size_t i = at; i < at + code.size(); ++i) {
        if (taken[i]) return;
      }
      std::fill_n(taken.begin() + static_cast<std::ptrdiff_t>(at), code.size(), true);
      sequenceAt[at] = static_cast<std::uint32_t>(sequences.size());
    };
    if (code.size() == kCodeBytes) {
      for (const std::size_t at : placesOfCode[code]) replaceAt(at);
    } else {
      // A code cut short by the end of the line ("@X0") is also the start of
      // any longer code.
      for (const std::size_t at : marks) {
        if (line.substr(at, code.size()) == code) replaceAt(at);
      }
    }
  }

  RenderedLine rendered;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (sequenceAt[at] != 0) rendered.ansi += sequences[sequenceAt[at] - 1];
    if (taken[at]) continue;
    rendered.ansi += line[at];
    rendered.plain += line[at];
  }
  return rendered;
}

}  // namespace

// A line without an "@X" (an echoed key, most of what a door shows) is
// its own two forms: the work above stays out of its way, and out of the
// code that a key runs through.
RenderedLine renderColourCodes(std::string_view line) {
  if (line.find("@X") == std::string_view::npos) return {std::string(line), std::string(line)};
  return renderCodesOf(line);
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
