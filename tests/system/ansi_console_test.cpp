// The ANSI console against the text screen: teletype wrap and scroll at the
// screen's edges, the control bytes, and each escape sequence fed whole and
// again one byte per write, since the door's output may split anywhere.
#include "system/ansi_console.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "system/local_console.h"

namespace sys {
namespace {

// The whole string goes first, then the split one, so parser state lost between two writes fails
// the second pass alone.
constexpr bool kFeedings[] = {false, true};

const char* feedingName(bool oneByteAtATime) {
  return oneByteAtATime ? "one byte per write" : "whole";
}

// Each one-byte view points at the loop variable and is good only during that write. The explicit
// length of 1 lets a zero byte through as well.
void feed(AnsiConsole& console, std::string_view bytes, bool oneByteAtATime) {
  if (!oneByteAtATime) {
    console.write(bytes);
    return;
  }
  for (const char byte : bytes) console.write(std::string_view(&byte, 1));
}

// Row 1 gets 'A' and row 25 gets 'Y', so a row's letter tells where it came from: 'B' on row 1
// means one scroll. The fill is as wide as the screen is at the call, so a test sets the width
// first. The attribute 0x1E differs from the ones tests set later, which shows whether a blanked
// cell took the current attribute.
void fillRowsWithLetters(TextScreen& screen) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    screen.writeCells(row, 1, std::string(screen.width(), static_cast<char>('A' + row - 1)), 0x1E);
  }
}

// The screen is declared before the console because members are built in that order and the
// console is given the screen.
struct Console {
  explicit Console(AnsiConsole::Options options = {}) : ansi(screen, options) {}
  TextScreen screen;
  AnsiConsole ansi;
};

TEST(AnsiConsole, PrintsAtTheCursorInTheScreenAttribute) {
  Console c;
  c.screen.setCursor(7, 30);
  c.screen.setAttribute(0x1E);
  c.ansi.write("Hi!");
  EXPECT_EQ(c.screen.cell(7, 30), (Cell{'H', 0x1E}));
  EXPECT_EQ(c.screen.cell(7, 31), (Cell{'i', 0x1E}));
  EXPECT_EQ(c.screen.cell(7, 32), (Cell{'!', 0x1E}));
  // The cell after the text still has the default attribute: setting the attribute colours what is
  // written next, not what is already on the screen.
  EXPECT_EQ(c.screen.cell(7, 33), (Cell{' ', 0x07}));
  EXPECT_EQ(c.screen.cursor(), (CursorPosition{7, 33}));
}

TEST(AnsiConsole, BytesWithoutAMeaningShowTheirGlyph) {
  static constexpr std::uint8_t kGlyphs[] = {0, 1, 3, 12, 26, 127, 0xB3, 0xDB, 0xFF};
  for (const std::uint8_t byte : kGlyphs) {
    Console c;
    // The string is built from a count and a byte because a C string would end at the byte 0. Byte
    // 12 is in the list since form feed has a meaning only with formFeedClears set.
    c.ansi.write(std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(c.screen.cell(1, 1), (Cell{byte, 0x07})) << int{byte};
    EXPECT_EQ(c.screen.cursor(), (CursorPosition{1, 2})) << int{byte};
  }
}

TEST(AnsiConsole, ControlBytesMoveTheCursor) {
  struct Case {
    const char* name;
    CursorPosition start;
    std::string_view bytes;
    CursorPosition expected;
  };
  // Tab stops are at columns 1, 9, 17 and so on to 73. From column 73 the next would be 81, past
  // the edge, so the cursor goes to column 1 of the next row. Backspace stops at column 1 of its
  // own row.
  static constexpr Case kCases[] = {
      {"CR", {5, 40}, "\r", {5, 1}},
      {"LF keeps the column", {5, 40}, "\n", {6, 40}},
      {"CR LF", {5, 40}, "\r\n", {6, 1}},
      {"BS", {5, 40}, "\b", {5, 39}},
      {"BS stops at column 1", {5, 2}, "\b\b\b", {5, 1}},
      {"BS does not go up a row", {6, 1}, "\b", {6, 1}},
      {"TAB from column 1", {5, 1}, "\t", {5, 9}},
      {"TAB from column 8", {5, 8}, "\t", {5, 9}},
      {"TAB from a stop", {5, 9}, "\t", {5, 17}},
      {"TAB to the last stop", {5, 72}, "\t", {5, 73}},
      {"TAB from the last stop wraps", {5, 73}, "\t", {6, 1}},
      {"TAB from column 80 wraps", {5, 80}, "\t", {6, 1}},
  };
  for (const Case& k : kCases) {
    Console c;
    c.screen.setCursor(k.start.row, k.start.col);
    c.ansi.write(k.bytes);
    EXPECT_EQ(c.screen.cursor(), k.expected) << k.name;
    // A dump equal to a fresh screen's shows that the byte moved the cursor without writing a
    // character.
    EXPECT_EQ(c.screen.dump(), TextScreen().dump()) << k.name;
  }
}

TEST(AnsiConsole, BackspaceAndTabEraseNothing) {
  Console c;
  // After "abc" the cursor is at column 4; two backspaces bring it to 2, where X replaces b. The
  // tab then goes from column 3 to 9, passing over c without blanking it, and Y lands there.
  c.ansi.write("abc\b\bX\tY");
  EXPECT_EQ(c.screen.rowText(1).substr(0, 10), "aXc     Y ");
}

TEST(AnsiConsole, BellCountsAndLeavesTheScreen) {
  Console c;
  c.ansi.write("ab");
  const std::string before = c.screen.dump();
  c.ansi.write("\a\a");
  c.ansi.write("\a");
  // The count runs on across writes: two bells from one and one from the next.
  EXPECT_EQ(c.ansi.bells(), 3);
  EXPECT_EQ(c.screen.dump(), before);
  EXPECT_EQ(c.screen.cursor(), (CursorPosition{1, 3}));
}

TEST(AnsiConsole, FormFeedClearsOnlyWhenAskedTo) {
  Console dos;
  dos.screen.setCursor(4, 4);
  dos.ansi.write("\f");
  EXPECT_EQ(dos.screen.cell(4, 4).ch, 12);
  EXPECT_EQ(dos.screen.cursor(), (CursorPosition{4, 5}));

  Console terminal(AnsiConsole::Options{.formFeedClears = true});
  fillRowsWithLetters(terminal.screen);
  terminal.screen.setCursor(4, 4);
  terminal.screen.setAttribute(0x17);
  terminal.ansi.write("\f");
  EXPECT_EQ(terminal.screen.dump(), TextScreen().dump());
  // The dump holds characters only, so the colour of the cleared cells needs a check of its own.
  // They take the attribute in effect, 0x17, not the default.
  EXPECT_EQ(terminal.screen.cell(25, 80), (Cell{' ', 0x17}));
  EXPECT_EQ(terminal.screen.cursor(), (CursorPosition{1, 1}));
}

TEST(AnsiConsole, WrapsAtOnceAfterTheLastColumn) {
  struct Case {
    int width;
    int count;
    CursorPosition expected;
  };
  // The wrap comes with the byte that fills the last column, not with the one after it: 80 bytes
  // on 80 columns leave the cursor at row 2, column 1, and the 81st byte is printed there.
  static constexpr Case kCases[] = {
      {80, 79, {1, 80}},
      {80, 80, {2, 1}},
      {80, 81, {2, 2}},
      {40, 39, {1, 40}},
      {40, 40, {2, 1}},
      {40, 41, {2, 2}},
  };
  for (const Case& k : kCases) {
    Console c;
    c.screen.setWidth(k.width);
    c.ansi.write(std::string(k.count, 'x'));
    EXPECT_EQ(c.screen.cursor(), k.expected) << k.width << " columns, " << k.count << " bytes";
    // The smaller of the two numbers is the column of the last byte that landed on row 1: 79 for
    // 79 bytes, 80 for both 80 and 81.
    EXPECT_EQ(c.screen.cell(1, std::min(k.count, k.width)).ch, 'x');
    EXPECT_EQ(c.screen.cell(2, 1).ch, k.count > k.width ? 'x' : ' ');
  }
}

TEST(AnsiConsole, LineFeedOnRowTwentyFiveScrollsTheWholeScreen) {
  for (const int width : {80, 40}) {
    Console c;
    c.screen.setWidth(width);
    fillRowsWithLetters(c.screen);
    // The new bottom row must be blanked in this attribute, set after the fill, and not in the
    // letters' 0x1E.
    c.screen.setAttribute(0x17);
    c.screen.setCursor(25, 6);
    c.ansi.write("\n");
    EXPECT_EQ(c.screen.cursor(), (CursorPosition{25, 6})) << width;
    // One scroll drops the row of A's, so B's reach row 1 and Y's reach row 24. The line feed
    // itself keeps column 6.
    EXPECT_EQ(c.screen.rowText(1), std::string(width, 'B')) << width;
    EXPECT_EQ(c.screen.rowText(24), std::string(width, 'Y')) << width;
    EXPECT_EQ(c.screen.rowText(25), std::string(width, ' ')) << width;
    EXPECT_EQ(c.screen.cell(25, 1).attr, 0x17) << width;
    EXPECT_EQ(c.screen.cell(25, width).attr, 0x17) << width;
  }
}

// Going from row 24 to row 25 is the last line feed that only moves; the scroll starts with one
// given on row 25 itself.
TEST(AnsiConsole, LineFeedAboveRowTwentyFiveDoesNotScroll) {
  Console c;
  fillRowsWithLetters(c.screen);
  c.screen.setCursor(24, 1);
  c.ansi.write("\n");
  EXPECT_EQ(c.screen.cursor(), (CursorPosition{25, 1}));
  EXPECT_EQ(c.screen.rowText(1), std::string(80, 'A'));
}

TEST(AnsiConsole, TheLastCellOfTheScreenScrollsAsSoonAsItIsWritten) {
  Console c;
  fillRowsWithLetters(c.screen);
  c.screen.setCursor(25, 79);
  c.ansi.write("1");
  EXPECT_EQ(c.screen.cursor(), (CursorPosition{25, 80}));
  EXPECT_EQ(c.screen.rowText(1), std::string(80, 'A'));

  // This byte fills row 25, column 80, and the wrap at once scrolls the screen. The row just
  // completed is therefore found on row 24, with 78 Y's before "12", and the cursor is on a blank
  // row 25.
  c.ansi.write("2");
  EXPECT_EQ(c.screen.cursor(), (CursorPosition{25, 1}));
  EXPECT_EQ(c.screen.rowText(1), std::string(80, 'B'));
  EXPECT_EQ(c.screen.rowText(24), std::string(78, 'Y') + "12");
  EXPECT_EQ(c.screen.rowText(25), std::string(80, ' '));
}

TEST(AnsiConsole, ColourSequencesSetTheAttribute) {
  struct Case {
    std::string_view bytes;
    std::uint8_t start;
    std::uint8_t expected;
  };
  // In the attribute byte the low three bits are the foreground, 0x08 is bright, 0x70 the
  // background and 0x80 blink. ANSI and PC number the colours differently: code 33 is PC colour 6,
  // so 0x0F becomes 0x0E. Code 7 swaps the two colours and leaves bright and blink in place: 0x1E
  // has foreground 6 on background 1 and becomes 0x69.
  static constexpr Case kCases[] = {
      {"\x1b[m", 0x1E, 0x07},
      {"\x1b[0m", 0x9F, 0x07},
      {"\x1b[1m", 0x07, 0x0F},
      {"\x1b[5m", 0x07, 0x87},
      {"\x1b[31m", 0x07, 0x04},
      {"\x1b[34m", 0x07, 0x01},
      {"\x1b[33m", 0x0F, 0x0E},  // the bright bit survives a colour change
      {"\x1b[46m", 0x87, 0xB7},  // and so does blink
      {"\x1b[0;1;33;40m", 0x70, 0x0E},
      {"\x1b[0;1;5;31;40m", 0x07, 0x8C},
      {"\x1b[0;37;40m", 0x1E, 0x07},
      {"\x1b[0;30;47m", 0x07, 0x70},
      {"\x1b[32;44m", 0x07, 0x12},
      {"\x1b[7m", 0x1E, 0x69},   // yellow on blue becomes bright blue on brown
      {"\x1b[7m", 0x8C, 0xC8},
      {"\x1b[22m", 0x8F, 0x87},
      {"\x1b[25m", 0x8F, 0x0F},
      {"\x1b[;1m", 0x1E, 0x0F},  // an empty parameter is a reset
      {"\x1b[1;0m", 0x07, 0x07},  // applied left to right
      {"\x1b[0;1m", 0x1E, 0x0F},
      {"\x1b[4m", 0x1E, 0x1E},
      {"\x1b[1;4;33m", 0x07, 0x0E},  // a code without a meaning is passed over
      {"\x1b[38;39;48m", 0x1E, 0x1E},
  };
  for (const Case& k : kCases) {
    for (const bool split : kFeedings) {
      Console c;
      c.screen.setAttribute(k.start);
      feed(c.ansi, k.bytes, split);
      EXPECT_EQ(c.screen.attribute(), k.expected)
          << k.bytes.substr(1) << " from " << int{k.start} << ", " << feedingName(split);
      // No character may reach the screen, which would happen if a split sequence lost its place
      // and printed its digits.
      EXPECT_EQ(c.screen.dump(), TextScreen().dump()) << k.bytes.substr(1);
      EXPECT_EQ(c.screen.cursor(), (CursorPosition{1, 1})) << k.bytes.substr(1);
    }
  }
}

// The door builds its colours with the digits "04261537", PC index -> ANSI.
TEST(AnsiConsole, EveryColourDigitGivesThePcColourTheDoorMeant) {
  // The position is the PC colour and the digit its ANSI number, which swaps the red and blue
  // bits: PC 1 gives '4' and PC 4 gives '1'.
  static constexpr std::string_view kColourDigits = "04261537";
  for (int pc = 0; pc < 8; ++pc) {
    // With 7 - pc the two colours differ in each pair, so a mix-up of foreground and background
    // cannot pass, and the eight rounds still cover each background once.
    const int background = 7 - pc;
    for (const bool bright : {false, true}) {
      std::string sequence = "\x1b[0";
      if (bright) sequence += ";1";
      // The first piece has to be a std::string: adding a char to a plain literal would move the
      // pointer instead of appending. For pc 1 and bright the result is ESC "[0;1;34;43m",
      // expected as foreground 9 on background 6.
      sequence += std::string(";3") + kColourDigits[pc] + ";4" + kColourDigits[background] + "m";
      Console c;
      c.ansi.write(sequence + "#");
      EXPECT_EQ(c.screen.cell(1, 1).attr, attributeOf(pc + (bright ? 8 : 0), background))
          << sequence.substr(1);
    }
  }
}

// Left-out and zero numbers count as 1, and moves stop at the edges rather than wrap. From row 10,
// "9A" just reaches row 1 and "10A" ends there too; from column 10, "70C" just reaches column 80
// and "71C" stays at it. A restore returns to the saved place even after text was printed
// elsewhere.
TEST(AnsiConsole, CursorSequencesMoveWithinTheScreen) {
  struct Case {
    std::string_view bytes;
    CursorPosition expected;
  };
  // Every case starts at row 10, column 10.
  static constexpr Case kCases[] = {
      {"\x1b[H", {1, 1}},
      {"\x1b[5;20H", {5, 20}},
      {"\x1b[5H", {5, 1}},
      {"\x1b[;20H", {1, 20}},
      {"\x1b[0;0H", {1, 1}},
      {"\x1b[25;80H", {25, 80}},
      {"\x1b[26;81H", {25, 80}},
      {"\x1b[99;999H", {25, 80}},
      {"\x1b[3;7f", {3, 7}},
      {"\x1b[f", {1, 1}},
      {"\x1b[A", {9, 10}},
      {"\x1b[0A", {9, 10}},
      {"\x1b[3A", {7, 10}},
      {"\x1b[9A", {1, 10}},
      {"\x1b[10A", {1, 10}},
      {"\x1b[B", {11, 10}},
      {"\x1b[15B", {25, 10}},
      {"\x1b[16B", {25, 10}},
      {"\x1b[C", {10, 11}},
      {"\x1b[70C", {10, 80}},
      {"\x1b[71C", {10, 80}},
      {"\x1b[D", {10, 9}},
      {"\x1b[9D", {10, 1}},
      {"\x1b[50D", {10, 1}},
      {"\x1b[s\x1b[1;1H\x1b[u", {10, 10}},
      {"\x1b[s\x1b[20;70Hxyz\x1b[u", {10, 10}},
  };
  for (const Case& k : kCases) {
    for (const bool split : kFeedings) {
      Console c;
      c.screen.setCursor(10, 10);
      feed(c.ansi, k.bytes, split);
      EXPECT_EQ(c.screen.cursor(), k.expected) << k.bytes.substr(1) << ", " << feedingName(split);
      EXPECT_EQ(c.ansi.unknownSequences(), 0) << k.bytes.substr(1);
    }
  }
}

TEST(AnsiConsole, CursorPositionIsBoundByTheFortyColumnScreen) {
  for (const bool split : kFeedings) {
    Console c;
    c.screen.setWidth(40);
    feed(c.ansi, "\x1b[12;60H", split);
    EXPECT_EQ(c.screen.cursor(), (CursorPosition{12, 40})) << feedingName(split);
    // From column 40, five left gives 35 and nine right would give 44, which is held at 40. A
    // limit fixed at 80 columns would let it through.
    feed(c.ansi, "\x1b[5D\x1b[9C", split);
    EXPECT_EQ(c.screen.cursor(), (CursorPosition{12, 40})) << feedingName(split);
  }
}

TEST(AnsiConsole, EraseSequencesBlankInTheCurrentAttribute) {
  struct Case {
    std::string_view bytes;
    std::string_view row1, row2, row3, row4, row25;  // the first eight bytes of each
    char row3Last;
    CursorPosition cursor;
  };
  // The screen holds a letter per row; the cursor is at row 3, column 5.
  static constexpr Case kCases[] = {
      {"\x1b[J", "AAAAAAAA", "BBBBBBBB", "CCCC    ", "        ", "        ", ' ', {3, 5}},
      {"\x1b[0J", "AAAAAAAA", "BBBBBBBB", "CCCC    ", "        ", "        ", ' ', {3, 5}},
      {"\x1b[1J", "        ", "        ", "     CCC", "DDDDDDDD", "YYYYYYYY", 'C', {3, 5}},
      {"\x1b[2J", "        ", "        ", "        ", "        ", "        ", ' ', {1, 1}},
      {"\x1b[K", "AAAAAAAA", "BBBBBBBB", "CCCC    ", "DDDDDDDD", "YYYYYYYY", ' ', {3, 5}},
      {"\x1b[0K", "AAAAAAAA", "BBBBBBBB", "CCCC    ", "DDDDDDDD", "YYYYYYYY", ' ', {3, 5}},
      {"\x1b[1K", "AAAAAAAA", "BBBBBBBB", "     CCC", "DDDDDDDD", "YYYYYYYY", 'C', {3, 5}},
      {"\x1b[2K", "AAAAAAAA", "BBBBBBBB", "        ", "DDDDDDDD", "YYYYYYYY", ' ', {3, 5}},
  };
  for (const Case& k : kCases) {
    for (const bool split : kFeedings) {
      Console c;
      fillRowsWithLetters(c.screen);
      c.screen.setAttribute(0x4F);
      c.screen.setCursor(3, 5);
      feed(c.ansi, k.bytes, split);
      const std::string name = std::string(k.bytes.substr(1)) + ", " + feedingName(split);
      EXPECT_EQ(c.screen.rowText(1).substr(0, 8), k.row1) << name;
      EXPECT_EQ(c.screen.rowText(2).substr(0, 8), k.row2) << name;
      EXPECT_EQ(c.screen.rowText(3).substr(0, 8), k.row3) << name;
      EXPECT_EQ(c.screen.rowText(4).substr(0, 8), k.row4) << name;
      EXPECT_EQ(c.screen.rowText(25).substr(0, 8), k.row25) << name;
      // The first eight columns cannot show whether an erase ran to the right edge, so the row's
      // last character is checked too.
      EXPECT_EQ(c.screen.rowText(3).back(), k.row3Last) << name;
      EXPECT_EQ(c.screen.cursor(), k.cursor) << name;
      // The cursor's old cell is blanked in each case, so it can prove the fill attribute: 0x4F as
      // set above, not the letters' 0x1E.
      EXPECT_EQ(c.screen.cell(3, 5), (Cell{' ', 0x4F})) << name;
      EXPECT_EQ(c.ansi.unknownSequences(), 0) << name;
    }
  }
}

// The model of a VT100-type terminal, for tests of what such a caller sees:
// the clear leaves the cursor where it was, and a home puts it at 1,1.
TEST(AnsiConsole, AClearHomesTheCursorOnlyWhenTheTerminalDoes) {
  for (const bool split : kFeedings) {
    Console vt100(AnsiConsole::Options{.clearHomes = false});
    fillRowsWithLetters(vt100.screen);
    // The corner start makes a wrongly homed cursor plain to see, and shows that clearing does not
    // scroll.
    vt100.screen.setCursor(24, 80);
    feed(vt100.ansi, "\x1b[2J", split);
    EXPECT_EQ(vt100.screen.rowText(1), std::string(80, ' ')) << feedingName(split);
    EXPECT_EQ(vt100.screen.cursor(), (CursorPosition{24, 80})) << feedingName(split);
    feed(vt100.ansi, "\x1b[H", split);
    EXPECT_EQ(vt100.screen.cursor(), (CursorPosition{1, 1})) << feedingName(split);
  }
}

TEST(AnsiConsole, ScreenModeSequencesSwitchTheWidth) {
  struct Case {
    std::string_view bytes;
    int startWidth;
    int expectedWidth;
    bool cleared;
  };
  // Numbers 0 and 1 select 40 columns, 2 and 3 select 80, and a final 'l' acts just as 'h' does.
  // The clear comes even when the width stays the same, as in "=3h" from 80. Other numbers, a
  // missing '=' or another final letter change nothing.
  static constexpr Case kCases[] = {
      {"\x1b[=0h", 80, 40, true}, {"\x1b[=1h", 80, 40, true}, {"\x1b[=2h", 40, 80, true},
      {"\x1b[=3h", 40, 80, true}, {"\x1b[=3h", 80, 80, true}, {"\x1b[=1l", 80, 40, true},
      {"\x1b[=3l", 40, 80, true}, {"\x1b[=7h", 80, 80, false}, {"\x1b[=4h", 40, 40, false},
      {"\x1b[1h", 80, 80, false}, {"\x1b[?1h", 80, 80, false}, {"\x1b[=1m", 80, 80, false},
  };
  for (const Case& k : kCases) {
    for (const bool split : kFeedings) {
      Console c;
      c.screen.setWidth(k.startWidth);
      // The fill has to follow setWidth, because it writes as many columns as the screen has at
      // that moment.
      fillRowsWithLetters(c.screen);
      c.screen.setCursor(9, 9);
      feed(c.ansi, k.bytes, split);
      const std::string name = std::string(k.bytes.substr(1)) + " from " +
                               std::to_string(k.startWidth) + ", " + feedingName(split);
      EXPECT_EQ(c.screen.width(), k.expectedWidth) << name;
      EXPECT_EQ(c.screen.rowText(1).front(), k.cleared ? ' ' : 'A') << name;
      EXPECT_EQ(c.screen.cursor(), k.cleared ? (CursorPosition{1, 1}) : (CursorPosition{9, 9}))
          << name;
    }
  }
}

TEST(AnsiConsole, OtherSequencesAreConsumedAndIgnored) {
  // Besides unknown letters, the list has known ones with a number they do not support ("99J",
  // "5K") and an '=' out of place ("1=2m"). Each must be swallowed up to its final byte without
  // touching the screen, cursor, attribute or width.
  static constexpr std::string_view kCases[] = {
      "\x1b[6n", "\x1b[?7h", "\x1b[?25l", "\x1b[2q", "\x1b[1;2;3X", "\x1b[99J", "\x1b[5K",
      "\x1b[1=2m", "\x1b[@", "\x1b[~",
  };
  for (const std::string_view bytes : kCases) {
    for (const bool split : kFeedings) {
      Console c;
      fillRowsWithLetters(c.screen);
      c.screen.setCursor(9, 9);
      c.screen.setAttribute(0x1E);
      const std::string before = c.screen.dump();
      feed(c.ansi, bytes, split);
      const std::string name = std::string(bytes.substr(1)) + ", " + feedingName(split);
      EXPECT_EQ(c.screen.dump(), before) << name;
      EXPECT_EQ(c.screen.cursor(), (CursorPosition{9, 9})) << name;
      EXPECT_EQ(c.screen.attribute(), 0x1E) << name;
      EXPECT_EQ(c.screen.width(), 80) << name;
      EXPECT_EQ(c.ansi.unknownSequences(), 1) << name;
    }
  }
}

TEST(AnsiConsole, CountsTheSequencesItDoesNotUnderstand) {
  struct Case {
    std::string_view bytes;
    int unknown;
  };
  // The count goes up once per sequence, not per code: "38;39;48" adds 1, and so does "1;4;33",
  // though its other codes take effect. An escape with no '[' after it and a sequence broken off
  // halfway add 1 as well. The literal "\x1b" "A" is in two pieces because A is a hex digit and
  // would be read into the escape.
  static constexpr Case kCases[] = {
      {"\x1b[0;1;33;44m\x1b[2J\x1b[5;10H\x1b[K\x1b[1J\x1b[s\x1b[3A\x1b[u\x1b[=3h\x1b[=1l", 0},
      {"plain text\r\n\a\t\b", 0},
      {"\x1b[4m", 1},
      {"\x1b[1;4;33m", 1},
      {"\x1b[38;39;48m", 1},
      {"\x1b[6n", 1},
      {"\x1b[?25l", 1},
      {"\x1b[=7h", 1},
      {"\x1b[=1m", 1},
      {"\x1b[1=2m", 1},
      {"\x1b[99J", 1},
      {"\x1b[5K", 1},
      {"\x1b" "A", 1},
      {"\x1b\x1b[1m", 1},
      {"ab\x1b[3\rX", 1},
      {"\x1b[1 m", 1},
      {"\x1b[6n\x1b[1m\x1b[?7h\x1b[H", 2},
  };
  for (const Case& k : kCases) {
    for (const bool split : kFeedings) {
      Console c;
      feed(c.ansi, k.bytes, split);
      EXPECT_EQ(c.ansi.unknownSequences(), k.unknown) << k.bytes << ", " << feedingName(split);
    }
  }
}

TEST(AnsiConsole, ParameterBytesPastTheBufferAreDropped) {
  struct Case {
    std::string bytes;
    std::uint8_t expected;
  };
  // From light grey: left-out numbers reset, and only the first 64
  // parameter bytes count, so that "15" is read as 1.
  const Case kCases[] = {
      {"\x1b[" + std::string(63, ';') + "15m", 0x0F},
      {"\x1b[" + std::string(64, ';') + "1m", 0x07},
      {"\x1b[" + std::string(500, ';') + "m", 0x07},
  };
  for (const Case& k : kCases) {
    for (const bool split : kFeedings) {
      Console c;
      c.screen.setAttribute(0x1E);
      // The '#' shows that the dropped bytes were still taken as part of the sequence: were one
      // printed, it would stand in cell 1,1 instead.
      feed(c.ansi, k.bytes + "#", split);
      EXPECT_EQ(c.screen.cell(1, 1), (Cell{'#', k.expected})) << k.bytes.size() << " bytes";
    }
  }
}

// What a fresh console shows after a broken sequence: the first four
// bytes of row 1, the cursor and the attribute in effect.
struct AfterBrokenSequence {
  std::string_view bytes;
  std::string_view row1;
  CursorPosition cursor;
  // The default lets cases that set no colour leave this field out.
  std::uint8_t attribute = 0x07;
};

void expectAfterBrokenSequence(const AfterBrokenSequence& k) {
  for (const bool split : kFeedings) {
    Console c;
    feed(c.ansi, k.bytes, split);
    EXPECT_EQ(c.screen.rowText(1).substr(0, 4), k.row1) << feedingName(split);
    EXPECT_EQ(c.screen.cursor(), k.cursor) << feedingName(split);
    EXPECT_EQ(c.screen.attribute(), k.attribute) << feedingName(split);
  }
}

TEST(AnsiConsole, EscapeWithoutABracketIsDropped) {
  // Only the escape is lost; the byte after it is handled as usual. A is printed, CR returns to
  // column 1, and a second escape starts a sequence of its own, so its "[1m" still sets bright.
  static constexpr AfterBrokenSequence kCases[] = {
      {"\x1b" "A", "A   ", {1, 2}, 0x07},
      {"\x1b\x1b[1mB", "B   ", {1, 2}, 0x0F},
      {"xy\x1b\r", "xy  ", {1, 1}, 0x07},
      {"\x1b\x1b", "    ", {1, 1}, 0x07},  // the second still waits for its '['
  };
  for (const AfterBrokenSequence& k : kCases) expectAfterBrokenSequence(k);
}

TEST(AnsiConsole, AByteThatCannotBelongToASequenceEndsIt) {
  // The byte that breaks the sequence keeps its own effect. CR goes to column 1, so X replaces a;
  // the space is printed and the 'm' after it is plain text; a new escape drops the unfinished "2"
  // and its "1;3H" puts the star at column 3.
  static constexpr AfterBrokenSequence kCases[] = {
      {"ab\x1b[3\rX", "Xb  ", {1, 2}},
      {"\x1b[1 m", " m  ", {1, 3}},
      {"\x1b[2\x1b[1;3H*", "  * ", {1, 4}},
  };
  for (const AfterBrokenSequence& k : kCases) expectAfterBrokenSequence(k);
}

TEST(AnsiConsole, AnOverlongSequenceIsStillConsumedWhole) {
  Console c;
  // The row number is far beyond any integer type, yet must end up held at row 25 with the
  // left-out column as 1.
  c.ansi.write("\x1b[" + std::string(500, '1') + "Hx");
  std::string expected = TextScreen().dump();
  // A dumped row is 80 characters and a newline, so 24 * 81 is row 25, column 1. The rest staying
  // blank shows that none of the 500 digits was printed.
  expected[24 * 81] = 'x';
  EXPECT_EQ(c.screen.dump(), expected);
  EXPECT_EQ(c.screen.cursor(), (CursorPosition{25, 2}));
}

// A 40-column session: a title, a tab, an overwritten word, the cursor saved
// across a scroll caused by filling row 25.
TEST(AnsiConsole, GoldenFortyColumnScreen) {
  // "guest" ends with the cursor at column 15; two left and "ss" make it "guess" and return to 15,
  // which is saved. Forty '=' fill row 25 and scroll the screen once, so the title moves from row
  // 2 to row 1 and "guess" from row 5 to row 4. The saved position does not move with the text, so
  // the star lands on row 5, column 15, below "guess".
  const std::string bytes = "\x1b[=1h\x1b[2J"
                            "\x1b[2;1H\x1b[1;33mQUIRDEL\x1b[0m\r\n"
                            "\tv2.5\r\n"
                            "\x1b[5;10Hguest\x1b[2Dss"
                            "\x1b[s\x1b[25;1H" +
                            std::string(40, '=') + "end\x1b[u*";
  const std::vector<std::string> kExpected = {
      "QUIRDEL",
      "        v2.5",
      "",
      "         guess",
      "              *",
  };
  for (const bool split : kFeedings) {
    Console c;
    feed(c.ansi, bytes, split);
    std::string expected;
    for (int row = 1; row <= 25; ++row) {
      std::string line = row <= static_cast<int>(kExpected.size()) ? kExpected[row - 1] : "";
      // The line of '=' was written on row 25 and moved up by its own wrap, leaving row 25 for
      // "end".
      if (row == 24) line = std::string(40, '=');
      if (row == 25) line = "end";
      line.resize(40, ' ');
      expected += line + "\n";
    }
    EXPECT_EQ(c.screen.dump(), expected) << feedingName(split);
    // The title's colours must move up with its letters. Column 8, just past them, keeps the
    // default attribute.
    EXPECT_EQ(c.screen.cell(1, 1).attr, 0x0E);
    EXPECT_EQ(c.screen.cell(1, 7).attr, 0x0E);
    EXPECT_EQ(c.screen.cell(1, 8).attr, 0x07);
    EXPECT_EQ(c.screen.cursor(), (CursorPosition{5, 16}));
  }
}

TEST(LocalConsole, ConsoleWriteShowsByte255AsABlank) {
  LocalConsole console;
  console.screen().writeCells(1, 1, "QQQQ", 0x07);
  // Byte 255 is written as a real space in the current colour, bright red 0x0C, and replaces the
  // Q's in columns 1 and 3; the AnsiConsole alone shows that byte's glyph. The bell takes no cell,
  // so the fourth Q stays.
  console.consoleWrite("\x1b[1;31m\xFF" "a\xFF\a");
  EXPECT_EQ(console.screen().rowText(1).substr(0, 4), " a Q");
  EXPECT_EQ(console.screen().cell(1, 1), (Cell{' ', 0x0C}));
  EXPECT_EQ(console.screen().cursor(), (CursorPosition{1, 4}));
  EXPECT_EQ(console.bells(), 1);
}

TEST(LocalConsole, ASequenceMaySpanTwoWrites) {
  LocalConsole console;
  // The break falls after the ';', so the row 12 already read must be kept by the console until
  // the second write brings the column.
  console.consoleWrite("\x1b[12;");
  console.consoleWrite("30Hx");
  EXPECT_EQ(console.screen().cell(12, 30).ch, 'x');
  EXPECT_EQ(console.screen().cursor(), (CursorPosition{12, 31}));
}

}  // namespace
}  // namespace sys
