// What the door writes to the sysop's terminal, played back through the PC
// console model as an ANSI terminal would show it: a first drawing and the
// updates after it give the model's screen, cells the terminal has no room
// for are left out, colours are set only where they change, and nothing is
// written when nothing changed.
#include "system/terminal_update.h"

#include <gtest/gtest.h>

#include <string>

#include "system/ansi_console.h"

namespace sys {
namespace {

constexpr TerminalAbilities kPlainEightColours{.utf8 = false, .colours = true, .manyColours = false};
constexpr TerminalAbilities kUnicodeManyColours{.utf8 = true, .colours = true, .manyColours = true};
const FrameLooks kPlainLooks = frameLooksFor(kPlainEightColours);
const FrameLooks kUnicodeLooks = frameLooksFor(kUnicodeManyColours);

// An ANSI terminal's entry, as xterm's reads, of the given size.
TerminalStrings ansiTerminal(int rows = 25, int columns = 80) {
  TerminalStrings terminal;
  terminal.clearScreen = "\x1b[2J";
  terminal.clearToLineEnd = "\x1b[K";
  terminal.normal = "\x1b[0m";
  terminal.bold = "\x1b[1m";
  terminal.blink = "\x1b[5m";
  terminal.reverse = "\x1b[7m";
  terminal.hideCursor = "\x1b[?25l";
  terminal.showCursor = "\x1b[?25h";
  terminal.leaveFullScreen = "\x1b[?1049l";
  for (int n = 0; n < 16; ++n) {
    terminal.foregrounds[static_cast<std::size_t>(n)] =
        "\x1b[" + std::to_string(n < 8 ? 30 + n : 90 + n - 8) + "m";
  }
  for (int n = 0; n < 8; ++n) {
    terminal.backgrounds[static_cast<std::size_t>(n)] = "\x1b[" + std::to_string(40 + n) + "m";
  }
  terminal.cursorTo = [](int row, int col) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  };
  terminal.rows = rows;
  terminal.columns = columns;
  // The PC console model wraps and scrolls at the last cell as the BIOS did.
  terminal.lastCellScrolls = true;
  return terminal;
}

// The cells and the cursor as the model and the played-back terminal have them.
void expectSameScreen(const TextScreen& shown, const TextScreen& model) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kMaxColumns; ++col) {
      ASSERT_EQ(shown.cell(row, col).ch, model.cell(row, col).ch) << row << "," << col;
      ASSERT_EQ(shown.cell(row, col).attr, model.cell(row, col).attr) << row << "," << col;
    }
  }
  EXPECT_EQ(shown.cursor(), model.cursor());
}

TEST(TerminalUpdate, TheFirstDrawingAndEachUpdateAfterItShowTheModel) {
  const TerminalStrings terminal = ansiTerminal();
  TextScreen model;
  model.writeCells(1, 1, std::string(80, ' '), 0x1F);
  model.writeCells(1, 35, "QUIRDEL", 0x1E);
  model.writeCells(9, 1, "GF PEE UD VROIX, GF NFEBUZP SUZUXP.", 0x0A);
  model.writeCells(17, 1, "(59 min. left) Replace which letter:", 0x8C);
  model.writeCells(25, 1, std::string(79, ' '), 0x70);
  model.writeCells(25, 1, "JOHN DOE", 0x74);
  model.setCursor(17, 38);
  TextScreen played;
  AnsiConsole terminalShows(played);
  const TextScreen first = model;
  terminalShows.write(screenUpdate(nullptr, first, kPlainLooks, terminal));
  expectSameScreen(played, model);

  model.writeCells(17, 38, "A", 0x0B);      // a letter typed
  model.writeCells(25, 60, "  ", 0x47);     // colours alone
  model.writeCells(9, 1, "G", 0x8A);        // blink alone
  model.writeCells(1, 35, "Q", 0x16);       // bold alone
  model.setCursor(17, 39);
  const std::string update = screenUpdate(&first, model, kPlainLooks, terminal);
  terminalShows.write(update);
  expectSameScreen(played, model);
  EXPECT_LT(update.size(), 120U);
  EXPECT_EQ(terminalShows.unknownSequences(), 1);  // the first drawing's cursor shown
  EXPECT_EQ(screenUpdate(&model, model, kPlainLooks, terminal), "");
}

TEST(TerminalUpdate, OneRunOfCellsIsOneMoveAndItsColoursOnce) {
  const TerminalStrings terminal = ansiTerminal();
  const TextScreen shown;
  TextScreen next;
  next.writeCells(5, 10, "\xb3\xb3", 0x0C);  // two bright red box lines
  next.writeCells(5, 12, "x", 0x1C);
  next.setCursor(5, 13);
  EXPECT_EQ(screenUpdate(&shown, next, kUnicodeLooks, terminal),
            "\x1b[5;10H\x1b[0m\x1b[91m\x1b[40m\u2502\u2502\x1b[0m\x1b[91m\x1b[44mx\x1b[5;13H");
}

// What the caller typed is on the sysop's screen too: its bytes become
// glyphs, and none of them reaches the terminal as a control (an ESC
// starting a sequence of the caller's own, a BEL, a CR). With every sequence
// of the terminal's empty, what is left of an update is the glyphs alone.
TEST(TerminalUpdate, NoByteOfTheScreenReachesTheTerminalAsAControl) {
  TerminalStrings glyphsOnly;
  glyphsOnly.cursorTo = [](int, int) { return std::string(); };
  TextScreen model;
  for (int byte = 0; byte < 256; ++byte) {
    model.putCell(1 + byte / 80, 1 + byte % 80, static_cast<std::uint8_t>(byte), 0x07);
  }
  for (const FrameLooks* looks : {&kPlainLooks, &kUnicodeLooks}) {
    for (const char byte : screenUpdate(nullptr, model, *looks, glyphsOnly)) {
      const auto code = static_cast<unsigned char>(byte);
      ASSERT_TRUE(code >= 0x20 && code != 0x7F) << int{code};
    }
  }
}

TEST(TerminalUpdate, CellsBeyondASmallerTerminalAreLeftOut) {
  TerminalStrings terminal = ansiTerminal(20, 40);
  terminal.lastCellScrolls = false;  // the model has room beyond
  TextScreen model;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    model.writeCells(row, 1, std::string(80, '#'), 0x07);
  }
  model.setCursor(24, 70);
  TextScreen played;
  AnsiConsole terminalShows(played);
  terminalShows.write(screenUpdate(nullptr, model, kPlainLooks, terminal));
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kMaxColumns; ++col) {
      ASSERT_EQ(played.cell(row, col).ch, row <= 20 && col <= 40 ? '#' : ' ') << row << "," << col;
    }
  }
  EXPECT_EQ(played.cursor(), (CursorPosition{20, 40}));
}

TEST(TerminalUpdate, TheCursorIsShownOrHiddenOnlyWhenThatChanges) {
  const TerminalStrings terminal = ansiTerminal();
  const TextScreen shown;
  TextScreen hidden;
  hidden.setCursorVisible(false);
  EXPECT_EQ(screenUpdate(&shown, hidden, kPlainLooks, terminal), "\x1b[?25l");
  TextScreen moved = hidden;
  moved.setCursor(3, 4);
  EXPECT_EQ(screenUpdate(&hidden, moved, kPlainLooks, terminal), "\x1b[3;4H");
}

// vt100's entry pads its sequences for a terminal of 1978.
TEST(TerminalUpdate, PaddingIsLeftOutOfTheTerminalsSequences) {
  struct Case {
    std::string_view entry;
    std::string_view sent;
  };
  static constexpr Case kCases[] = {
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
      {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
      {"$<2*/>\x1b[H\x1b[J$<50.5>", "\x1b[H\x1b[J"},
      {"\x1b[1m", "\x1b[1m"},
      {"costs $5 <ok> $<x> $<3", "costs $5 <ok> $<x> $<3"},
      {"", ""},
  };
  for (const Case& k : kCases) EXPECT_EQ(withoutPadding(k.entry), k.sent) << k.entry;
}

TEST(TerminalUpdate, TheLineBelowTheScreenAndTheWayOut) {
  TextScreen model;
  model.setCursor(7, 8);
  EXPECT_EQ(lineBelowScreen("Watching node 1", model, ansiTerminal(26, 20)),
            "\x1b[26;1H\x1b[0m\x1b[K\x1b[7mWatching node 1\x1b[0m\x1b[7;8H");
  EXPECT_EQ(lineBelowScreen("a help line longer than the terminal", model, ansiTerminal(30, 10)),
            "\x1b[26;1H\x1b[0m\x1b[K\x1b[7ma help lin\x1b[0m\x1b[7;8H");
  EXPECT_EQ(lineBelowScreen("Watching node 1", model, ansiTerminal(25, 80)), "");
  EXPECT_EQ(leavingUpdate(ansiTerminal(40, 100)), "\x1b[0m\x1b[?25h\x1b[40;1H\x1b[K\x1b[?1049l");
}

}  // namespace
}  // namespace sys
