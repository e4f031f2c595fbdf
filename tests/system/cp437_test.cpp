// Code page 437 glyphs as Unicode, checked against the PC character set at
// points a misplaced row would move, and their UTF-8 form.
#include "system/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace sys {
namespace {

// The rows favour places where a neighbour or a lookalike could slip in. 0xD7 and 0xD8 differ only
// in which stroke is double, 0x07, 0xF9 and 0xFA are three different dots, and 0xE6 must be the
// micro sign U+00B5, not the Greek letter mu U+03BC.
TEST(Cp437, GlyphsAtChosenBytes) {
  struct Case {
    std::uint8_t byte;
    char32_t codePoint;
    // Used only in the failure message, so that a wrong row can be found by name.
    const char* glyph;
  };
  static constexpr Case kCases[] = {
      {0x00, U' ', "blank"},
      {0x01, U'\u263A', "white smiling face"},
      {0x02, U'\u263B', "black smiling face"},
      {0x03, U'\u2665', "heart"},
      {0x07, U'\u2022', "bullet"},
      {0x08, U'\u25D8', "inverse bullet"},
      {0x0A, U'\u25D9', "inverse white circle"},
      {0x0D, U'\u266A', "eighth note"},
      {0x0F, U'\u263C', "sun"},
      {0x10, U'\u25BA', "right pointer"},
      {0x13, U'\u203C', "double exclamation mark"},
      {0x14, U'\u00B6', "pilcrow"},
      {0x15, U'\u00A7', "section sign"},
      {0x1A, U'\u2192', "right arrow"},
      {0x1B, U'\u2190', "left arrow"},
      {0x1C, U'\u221F', "right angle"},
      {0x1F, U'\u25BC', "down triangle"},
      {0x20, U' ', "space"},
      {0x41, U'A', "A"},
      {0x7E, U'~', "tilde"},
      {0x7F, U'\u2302', "house"},
      {0x80, U'\u00C7', "C cedilla"},
      {0x81, U'\u00FC', "u diaeresis"},
      {0x82, U'\u00E9', "e acute"},
      {0x8F, U'\u00C5', "A ring"},
      {0x90, U'\u00C9', "E acute"},
      {0x98, U'\u00FF', "y diaeresis"},
      {0x9B, U'\u00A2', "cent sign"},
      {0x9E, U'\u20A7', "peseta sign"},
      {0x9F, U'\u0192', "f hook"},
      {0xA4, U'\u00F1', "n tilde"},
      {0xA8, U'\u00BF', "inverted question mark"},
      {0xA9, U'\u2310', "reversed not sign"},
      {0xAF, U'\u00BB', "right guillemet"},
      {0xB0, U'\u2591', "light shade"},
      {0xB2, U'\u2593', "dark shade"},
      {0xB3, U'\u2502', "light vertical"},
      {0xB5, U'\u2561', "vertical single and left double"},
      {0xB6, U'\u2562', "vertical double and left single"},
      {0xBA, U'\u2551', "double vertical"},
      {0xBB, U'\u2557', "double down and left"},
      {0xBC, U'\u255D', "double up and left"},
      {0xBF, U'\u2510', "light down and left"},
      {0xC0, U'\u2514', "light up and right"},
      {0xC4, U'\u2500', "light horizontal"},
      {0xC5, U'\u253C', "light cross"},
      {0xC8, U'\u255A', "double up and right"},
      {0xC9, U'\u2554', "double down and right"},
      {0xCD, U'\u2550', "double horizontal"},
      {0xCE, U'\u256C', "double cross"},
      {0xD5, U'\u2552', "down single and right double"},
      {0xD7, U'\u256B', "vertical double and horizontal single"},
      {0xD8, U'\u256A', "vertical single and horizontal double"},
      {0xD9, U'\u2518', "light up and left"},
      {0xDA, U'\u250C', "light down and right"},
      {0xDB, U'\u2588', "full block"},
      {0xDC, U'\u2584', "lower half block"},
      {0xDF, U'\u2580', "upper half block"},
      {0xE0, U'\u03B1', "alpha"},
      {0xE1, U'\u00DF', "sharp s"},
      {0xE3, U'\u03C0', "pi"},
      {0xE6, U'\u00B5', "micro sign"},
      {0xEA, U'\u03A9', "Omega"},
      {0xEC, U'\u221E', "infinity"},
      {0xF0, U'\u2261', "identical to"},
      {0xF8, U'\u00B0', "degree sign"},
      {0xF9, U'\u2219', "bullet operator"},
      {0xFA, U'\u00B7', "middle dot"},
      {0xFB, U'\u221A', "square root"},
      {0xFD, U'\u00B2', "superscript two"},
      {0xFE, U'\u25A0', "black square"},
      {0xFF, U'\u00A0', "no-break space"},
  };
  for (const Case& c : kCases) {
    // A std::uint8_t streams as a character, so the byte is widened to int to print as a number.
    EXPECT_EQ(cp437ToUnicode(c.byte), c.codePoint) << c.glyph << " at " << int{c.byte};
  }
}

// The range stops at 0x7E because 0x7F shows the house, U+2302, and not itself.
TEST(Cp437, PrintableAsciiShowsAsItself) {
  for (int byte = 0x20; byte <= 0x7E; ++byte) {
    EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(byte)), static_cast<char32_t>(byte)) << byte;
  }
}

// A terminal must never be sent a control character for a glyph.
TEST(Cp437, NoByteShowsAsAControlCharacter) {
  // The counter is an int: a std::uint8_t would wrap from 0xFF to 0 and the loop would never end.
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const char32_t codePoint = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    // Byte 0x00 passes because it shows as a space, which is the lowest code point allowed here.
    EXPECT_GE(codePoint, U' ') << byte;
    // Rules out DEL and the controls U+0080 to U+009F. Byte 0x80 handed on unchanged would fail
    // here, while its glyph U+00C7 passes; the no-break space of 0xFF, U+00A0, lies just past the
    // range.
    EXPECT_FALSE(codePoint >= 0x7F && codePoint <= 0x9F) << byte;
  }
}

// Every byte is its own glyph; only 00h and 20h both show blank.
TEST(Cp437, GlyphsAreDistinct) {
  // Maps each code point to the lowest byte that shows it, as the bytes are tried in rising order.
  std::map<char32_t, int> firstByte;
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const char32_t codePoint = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    // When the code point is already there, emplace changes nothing and `at` points to the earlier
    // entry, which names the other byte of the pair.
    const auto [at, added] = firstByte.emplace(codePoint, byte);
    // At byte 0x20 the entry for the blank holds 0x00, so that pair passes. A third blank byte
    // would still fail, since only 0x20 is excused.
    if (!added && !(at->second == 0x00 && byte == 0x20)) {
      // std::hex comes after both bytes, so they print in decimal and only the code point in
      // hexadecimal.
      ADD_FAILURE() << "bytes " << at->second << " and " << byte << " share U+" << std::hex
                    << static_cast<std::uint32_t>(codePoint);
    }
  }
}

TEST(Cp437, AppendsTheUtf8FormOfAByte) {
  struct Case {
    std::uint8_t byte;
    std::string utf8;
  };
  // Covers one, two and three byte forms. Byte 0x80 is U+00C7: its top bits, 3, go into 0xC3 and
  // its low six bits, 7, into 0x87.
  const Case kCases[] = {
      {'A', "A"},
      {0x00, " "},
      {0x80, "\xC3\x87"},      // Ç
      {0xFF, "\xC2\xA0"},      // no-break space
      {0x01, "\xE2\x98\xBA"},  // ☺
      {0x7F, "\xE2\x8C\x82"},  // ⌂
      {0xC9, "\xE2\x95\x94"},  // ╔
      {0xDB, "\xE2\x96\x88"},  // █
  };
  for (const Case& c : kCases) {
    // Starts with a byte in place, so a function that replaced the string instead of adding to it
    // would fail.
    std::string out = "x";
    appendCp437AsUtf8(out, c.byte);
    EXPECT_EQ(out, "x" + c.utf8) << int{c.byte};
  }
}

// Each length is tried at its first and last code point, such as U+07FF in two bytes and U+0800 in
// three. A value that can't be encoded gives the three bytes of U+FFFD, the replacement character.
TEST(Utf8, EncodesEachLengthUpToItsBoundary) {
  struct Case {
    char32_t codePoint;
    std::string utf8;
  };
  // The zero byte is built with a count, because a string made from the literal "\0" would be
  // empty.
  const Case kCases[] = {
      {0x0000, std::string(1, '\0')},
      {0x007F, "\x7F"},
      {0x0080, "\xC2\x80"},
      {0x07FF, "\xDF\xBF"},
      {0x0800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},    // a surrogate is no character
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},  // past the last code point
  };
  for (const Case& c : kCases) {
    std::string out;
    appendUtf8(out, c.codePoint);
    EXPECT_EQ(out, c.utf8) << std::hex << static_cast<std::uint32_t>(c.codePoint);
  }
}

}  // namespace
}  // namespace sys
