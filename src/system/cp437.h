// Code page 437 as a PC text screen shows it: every one of the 256 bytes is
// a glyph, the control range included (01h the smiling face, 0Dh the note),
// so a screen cell maps to one Unicode code point, and from there to UTF-8
// for the sysop's terminal.
#pragma once

#include <cstdint>
#include <string>

namespace sys {

// The code point of the glyph a PC screen shows for this CP437 byte. Byte 0
// shows blank and maps to a space.
char32_t cp437ToUnicode(std::uint8_t byte);

// Appends the UTF-8 form of a code point; one that Unicode does not allow
// (a surrogate, or above U+10FFFF) is written as U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

// Appends the UTF-8 form of the glyph of a CP437 byte.
void appendCp437AsUtf8(std::string& out, std::uint8_t byte);

}  // namespace sys
