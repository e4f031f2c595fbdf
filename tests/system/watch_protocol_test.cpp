// The watch socket's messages on their own: screens and keys through their
// encoding and back, whole and one byte at a time, and what is refused.
#include "system/watch_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace sys::watch {
namespace {

// Encodes known screens and keys, then decodes them from a byte string that takeScreen and
// takeKeys consume as they go, so what a call leaves in that string matters as much as its result.
// takeScreen fills a screen and a note and answers kScreen, kNeedMore or kBad; takeKeys appends to
// a deque and returns false on bytes that cannot be keys. The refusal tests start from a valid
// message or a short hand-made one and expect the decoder to reject it.
TextScreen sampleScreen(int width) {
  TextScreen screen;
  screen.setWidth(width);
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= width; ++col) {
      // Neighbours differ by 1 along a row and by 7 down a column in the first value, so shifted
      // or swapped cells show up. At row 25, column 80 it is 175 + 80 = 255, the most a byte
      // holds; the second is 265 there and wraps to 9.
      screen.putCell(row, col, static_cast<std::uint8_t>(row * 7 + col), static_cast<std::uint8_t>(row + col * 3));
    }
  }
  screen.setCursor(25, width);
  screen.setCursorVisible(false);
  return screen;
}

// Bytes above 0x7F and a negative minute count check that the encoding keeps raw bytes and the
// sign.
const DoorNote kNote{.nodeNumber = 12,
                     .callerName = "J\x8Erg \xFF",
                     .minutesLeft = -3,
                     .activity = CallerActivity::kScoreList};

void expectSameScreen(const TextScreen& got, const TextScreen& sent) {
  // Width is asserted first because the loops below index both screens by the sent width. A failed
  // ASSERT leaves only this helper, not the calling test.
  ASSERT_EQ(got.width(), sent.width());
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= sent.width(); ++col) {
      ASSERT_EQ(got.cell(row, col), sent.cell(row, col)) << row << "," << col;
    }
  }
  EXPECT_EQ(got.cursor(), sent.cursor());
  EXPECT_EQ(got.cursorVisible(), sent.cursorVisible());
}

TEST(WatchScreen, ComesBackWholeAndByteByByteAtBothWidths) {
  for (const int width : {80, 40}) {
    const TextScreen sent = sampleScreen(width);
    const std::string message = encodeScreen(sent, kNote);
    {
      std::string bytes = message;
      TextScreen got;
      DoorNote note;
      ASSERT_EQ(takeScreen(bytes, got, note), Taken::kScreen);
      EXPECT_TRUE(bytes.empty());
      expectSameScreen(got, sent);
      EXPECT_EQ(note, kNote);
    }
    std::string bytes;
    TextScreen got;
    DoorNote note;
    // Stops one byte short of the end, so each proper prefix must give kNeedMore and stay in the
    // buffer for the next byte to extend.
    for (std::size_t i = 0; i + 1 < message.size(); ++i) {
      bytes.push_back(message[i]);
      ASSERT_EQ(takeScreen(bytes, got, note), Taken::kNeedMore) << i;
    }
    bytes.push_back(message.back());
    ASSERT_EQ(takeScreen(bytes, got, note), Taken::kScreen);
    expectSameScreen(got, sent);
  }
}

TEST(WatchScreen, TheNewerOfTwoQueuedScreensStands) {
  TextScreen first = sampleScreen(80);
  TextScreen second = sampleScreen(80);
  second.writeCells(3, 5, "NEWER", 0x1E);
  std::string bytes = encodeScreen(first, kNote) + encodeScreen(second, kNote);
  TextScreen got;
  DoorNote note;
  ASSERT_EQ(takeScreen(bytes, got, note), Taken::kScreen);
  ASSERT_EQ(takeScreen(bytes, got, note), Taken::kScreen);
  // One call takes one message, and an empty buffer means waiting, not an error.
  EXPECT_EQ(takeScreen(bytes, got, note), Taken::kNeedMore);
  EXPECT_EQ(got.rowText(3).substr(4, 5), "NEWER");
}

TEST(WatchScreen, AnythingElseIsRefused) {
  const std::string good = encodeScreen(sampleScreen(80), kNote);
  // Offsets into the message: 3 the version, 4 the width, 5 and 6 the
  // cursor, 7 whether it shows, 12 the activity.
  struct Case {
    const char* what;
    std::size_t at;
    char value;
  };
  static constexpr Case kCases[] = {
      {"another tag", 0, 'K'},      {"another version", 3, 2},    {"a width of 50", 4, 50},
      {"cursor row 0", 5, 0},       {"cursor row 26", 5, 26},     {"cursor column 81", 6, 81},
      {"an activity unknown", 12, 9}, {"a length past the end", 1, '\x7F'},
      {"a cursor shown as 2", 7, 2},
  };
  for (const Case& bad : kCases) {
    std::string bytes = good;
    bytes[bad.at] = bad.value;
    TextScreen got;
    DoorNote note;
    EXPECT_EQ(takeScreen(bytes, got, note), Taken::kBad) << bad.what;
  }
  std::string tooLong = good;
  // Whichever byte comes first, the length now reads 65535. It must be refused at once, since
  // kNeedMore would leave the reader waiting for bytes that never come.
  tooLong[1] = '\xFF';
  tooLong[2] = '\xFF';
  TextScreen got;
  DoorNote note;
  EXPECT_EQ(takeScreen(tooLong, got, note), Taken::kBad) << "longer than any screen";
}

TEST(WatchKeys, KeysComeBackWholeAndByteByByte) {
  // A key is one byte, or a zero byte and one more. The explicit length of 2 keeps the zero from
  // ending the string.
  static const std::string kKeys[] = {"a", "\r", "\x1b", std::string("\0B", 2), std::string("\0#", 2),
                                      std::string("\0-", 2), "\xFF"};
  std::string message;
  for (const std::string& key : kKeys) message += encodeKey(key);
  std::deque<std::string> whole;
  std::string bytes = message;
  ASSERT_TRUE(takeKeys(bytes, whole));
  EXPECT_TRUE(bytes.empty());
  std::deque<std::string> split;
  bytes.clear();
  for (const char byte : message) {
    bytes.push_back(byte);
    // True also covers a key that is still incomplete, so it does not mean that one was added.
    ASSERT_TRUE(takeKeys(bytes, split));
  }
  const std::deque<std::string> expected(std::begin(kKeys), std::end(kKeys));
  EXPECT_EQ(whole, expected);
  EXPECT_EQ(split, expected);
}

TEST(WatchKeys, NothingButKeysIsTaken) {
  static const std::string kNoKeys[] = {"", "ab", std::string(1, '\0'), std::string("\0ab", 3), "\x01\x02"};
  for (const std::string& notAKey : kNoKeys) EXPECT_EQ(encodeKey(notAKey), "") << notAKey;
  // The literals are split because a hex escape would swallow a following letter such as a. The
  // last entry is a whole key followed by a stray byte, which still fails the call.
  static const std::string kRefused[] = {
      "S", "X\x01" "a", "K\x03" "abc", std::string("K\0", 2), "K\x02" "ab", std::string("K\x01\0", 3),
      "K\x01" "aS",
  };
  for (const std::string& bad : kRefused) {
    std::string bytes = bad;
    std::deque<std::string> keys;
    EXPECT_FALSE(takeKeys(bytes, keys)) << bad;
  }
}

}  // namespace
}  // namespace sys::watch
