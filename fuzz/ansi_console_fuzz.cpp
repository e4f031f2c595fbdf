// The ANSI console on arbitrary bytes. The first input byte picks the
// console's options and how the rest is read: as bytes as they stand, or as
// a list of pieces that each give text or one sequence of the console's own
// model (cursor moves and positions, erases, colours, save and restore,
// screen modes), with numbers of any size. Fed whole and again one byte per
// write, the two screens, cursors, attributes, bells and counts of sequences
// not understood must be the same; the cursor stays on the screen, the width
// is 40 or 80, no more sequences go uncounted than there were ESC bytes, and
// pieces of the model are always understood.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "system/ansi_console.h"
#include "system/text_screen.h"

namespace {

constexpr std::size_t kMostInput = 20000;
constexpr int kRenditions[] = {0,  1,  5,  7,  22, 25, 30, 31, 32, 33, 34, 35,
                               36, 37, 40, 41, 42, 43, 44, 45, 46, 47};

struct Console {
  explicit Console(sys::AnsiConsole::Options options) : ansi(screen, options) {}
  sys::TextScreen screen;
  sys::AnsiConsole ansi;
};

// Pieces: a tag byte, then its bytes. Tag % 8: 0 a text byte (any but ESC),
// 1 a cursor move (letter, number), 2 a position (H or f, row, column),
// 3 and 4 an erase of the display or the line (0-2), 5 colours (count, then
// codes), 6 save or restore, 7 a screen mode (h or l, 0-3). A number byte
// of 0 leaves the number out; others are scaled up to pass the largest.
std::string fromPieces(std::string_view in) {
  std::string out;
  std::size_t i = 0;
  auto next = [&]() -> std::uint8_t {
    return i < in.size() ? static_cast<std::uint8_t>(in[i++]) : 0;
  };
  auto number = [&](std::uint8_t byte) {
    return byte == 0 ? std::string() : std::to_string((byte - 1) * (byte > 200 ? 97 : 1));
  };
  while (i < in.size()) {
    const std::uint8_t tag = next();
    switch (tag % 8) {
      case 0: {
        const std::uint8_t byte = next();
        out += static_cast<char>(byte == 27 ? ' ' : byte);
        break;
      }
      case 1: {
        const char letter = "ABCD"[next() % 4];
        out += "\x1b[" + number(next()) + letter;
        break;
      }
      case 2: {
        const char letter = next() % 2 == 0 ? 'H' : 'f';
        const std::string row = number(next());
        out += "\x1b[" + row + ";" + number(next()) + letter;
        break;
      }
      case 3:
      case 4: {
        const std::uint8_t which = next() % 4;
        out += "\x1b[" + (which == 3 ? std::string() : std::to_string(which)) +
               (tag % 8 == 3 ? "J" : "K");
        break;
      }
      case 5: {
        std::string codes;
        for (int n = next() % 5; n > 0; --n) {
          if (!codes.empty()) codes += ';';
          codes += std::to_string(kRenditions[next() % std::size(kRenditions)]);
        }
        out += "\x1b[" + codes + "m";
        break;
      }
      case 6:
        out += next() % 2 == 0 ? "\x1b[s" : "\x1b[u";
        break;
      default: {
        const std::uint8_t mode = next();
        out += "\x1b[=" + std::to_string(mode % 4) + (mode & 4 ? "l" : "h");
        break;
      }
    }
  }
  return out;
}

void checkSame(const Console& a, const Console& b) {
  FUZZ_CHECK(a.screen.dump() == b.screen.dump());
  FUZZ_CHECK(a.screen.width() == b.screen.width());
  for (int row = 1; row <= sys::TextScreen::kRows; ++row) {
    for (int col = 1; col <= a.screen.width(); ++col) {
      FUZZ_CHECK(a.screen.cell(row, col) == b.screen.cell(row, col));
    }
  }
  FUZZ_CHECK(a.screen.cursor() == b.screen.cursor());
  FUZZ_CHECK(a.screen.attribute() == b.screen.attribute());
  FUZZ_CHECK(a.ansi.bells() == b.ansi.bells());
  FUZZ_CHECK(a.ansi.unknownSequences() == b.ansi.unknownSequences());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMostInput) return 0;
  const std::uint8_t flags = data[0];
  const sys::AnsiConsole::Options options{.formFeedClears = (flags & 1) != 0,
                                          .clearHomes = (flags & 2) != 0};
  const bool modelPieces = (flags & 4) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string bytes = modelPieces ? fromPieces(rest) : std::string(rest);

  Console whole(options);
  whole.ansi.write(bytes);
  Console split(options);
  for (const char byte : bytes) split.ansi.write(std::string_view(&byte, 1));
  checkSame(whole, split);

  const sys::CursorPosition cursor = whole.screen.cursor();
  const int width = whole.screen.width();
  FUZZ_CHECK(width == 40 || width == 80);
  FUZZ_CHECK(cursor.row >= 1 && cursor.row <= sys::TextScreen::kRows);
  FUZZ_CHECK(cursor.col >= 1 && cursor.col <= width);
  const auto escapes = std::count(bytes.begin(), bytes.end(), '\x1b');
  FUZZ_CHECK(whole.ansi.unknownSequences() <= escapes);
  if (modelPieces) FUZZ_CHECK(whole.ansi.unknownSequences() == 0);
  return 0;
}
