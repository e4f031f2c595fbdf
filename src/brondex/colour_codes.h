// Colour codes in text ("@X", a background and a foreground hexadecimal
// digit) and the ANSI colour sequences they stand for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brondex {

// ESC "[0", ";1" when bright, ";5" when blinking, ";3" and the foreground's
// ANSI digit, ";4" and the background's, "m". The colour indexes are 0-7.
std::string ansiColourSequence(bool bright, bool blink, int foregroundIndex, int backgroundIndex);

// The two forms of a line that carries colour codes: each code replaced by
// its ANSI sequence, and each code removed.
struct RenderedLine {
  std::string ansi;
  std::string plain;
};
RenderedLine renderColourCodes(std::string_view line);

// "@X" and two upper-case digits for (currentFg, currentBg).
std::string currentColourCode();

// A two-digit code body as a colour pair: foreground 0-31, background 0-7.
void parseColourCode(std::string_view body, std::int16_t& foreground, std::int16_t& background);

}  // namespace brondex
