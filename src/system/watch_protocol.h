// What a door and a sysop's watcher say to each other on the door's watch
// socket. The door sends the whole screen each time it changes, so that a
// watcher that fell behind needs only the newest one:
//   'S', the length of the rest (16 bits, low byte first), then
//   the version (1), the width (40 or 80), the cursor's row and column, 1
//   when the cursor shows, the node and the minutes left (16 bits each, low
//   byte first, signed), the caller's activity, the length of the caller's
//   name and its bytes, and 25 rows of `width` cells, each a code page 437
//   byte and its attribute.
// The watcher sends keys and nothing else: 'K', 1 or 2, and the key in the
// form the local keyboard gives it (one byte, or 0 and a PC scan code).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "system/machine.h"
#include "system/text_screen.h"

namespace sys::watch {

inline constexpr std::uint8_t kVersion = 1;
// The most a screen message can hold: a name of 255 bytes and 80 columns.
inline constexpr std::size_t kLongestScreenMessage =
    3 + 11 + 255 + TextScreen::kRows * TextScreen::kMaxColumns * 2;

std::string encodeScreen(const TextScreen& screen, const DoorNote& note);

enum class Taken { kNeedMore, kScreen, kBad };
// Takes one whole screen message from the front of `bytes` into `screen`
// (its cells, width and cursor) and `note`; kBad for anything that is not one.
Taken takeScreen(std::string& bytes, TextScreen& screen, DoorNote& note);

// "" for what is no key of the local keyboard's.
std::string encodeKey(std::string_view key);

// Moves every whole key message from the front of `bytes` to `keys`; false as
// soon as the bytes are anything else.
bool takeKeys(std::string& bytes, std::deque<std::string>& keys);

}  // namespace sys::watch
