// Keys from both sides: what getKey lets through, the sysop's hot keys,
// line input with echo and editing, and the self-erasing pause.
#include "brondex/input.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brondex/output.h"
#include "brondex/session.h"
#include "support/session_fixture.h"
#include "system/key_decoder.h"

namespace brondex {
namespace {

using namespace std::string_view_literals;
using scripted::SessionSetup;
using scripted::Side;

constexpr char kLightGrey[] = "\x1b[0;37;40m";  // 7 on 0
constexpr char kLightCyan[] = "\x1b[0;1;36;40m";  // 11 on 0, the colour of an answer

class InputTest : public scripted::SessionFixture {
 protected:
  std::string sentSince(std::size_t mark) const { return machine.sent().substr(mark); }

  // Polls until a key comes, as every wait for input does.
  std::string nextKey() {
    for (int poll = 0; poll < 10000; ++poll) {
      std::string key = getKey();
      if (!key.empty()) return key;
    }
    ADD_FAILURE() << "no key came";
    return "";
  }
};

struct KeyCase {
  const char* name;
  Side side;
  std::string_view typed;
  std::string_view key;  // what getKey returns
};

constexpr KeyCase kKeyCases[] = {
    {"lower-case letter from the caller", Side::kCaller, "a"sv, "A"sv},
    {"lower-case letter from the sysop", Side::kLocal, "z"sv, "Z"sv},
    {"upper-case letter", Side::kCaller, "Q"sv, "Q"sv},
    {"blank", Side::kCaller, " "sv, " "sv},
    {"tilde", Side::kCaller, "~"sv, "~"sv},
    {"brace", Side::kCaller, "{"sv, "{"sv},
    {"digit", Side::kCaller, "7"sv, "7"sv},
    {"backspace", Side::kCaller, "\b"sv, "\b"sv},
    {"return", Side::kCaller, "\r"sv, "\r"sv},
    {"local backspace", Side::kLocal, "\b"sv, "\b"sv},
    {"local return", Side::kLocal, "\r"sv, "\r"sv},
    {"local escape", Side::kLocal, "\x1b"sv, "\x1b"sv},
    {"tab", Side::kCaller, "\t"sv, ""sv},
    {"line feed", Side::kCaller, "\n"sv, ""sv},
    {"Ctrl-A", Side::kCaller, "\x01"sv, ""sv},
    {"Ctrl-Z", Side::kCaller, "\x1a"sv, ""sv},
    {"unit separator", Side::kCaller, "\x1f"sv, ""sv},
    {"NUL", Side::kCaller, "\0"sv, ""sv},
    {"DEL is Backspace", Side::kCaller, "\x7f"sv, "\b"sv},
    {"byte 128", Side::kCaller, "\x80"sv, ""sv},
    {"byte 255", Side::kCaller, "\xff"sv, ""sv},
    {"local Ctrl-C", Side::kLocal, "\x03"sv, ""sv},
    {"local byte 130", Side::kLocal, "\x82"sv, ""sv},
    {"local up arrow", Side::kLocal, "\0H"sv, ""sv},
    {"local left arrow", Side::kLocal, "\0K"sv, ""sv},
    {"local F1", Side::kLocal, "\0;"sv, ""sv},
    {"local Alt-A", Side::kLocal, "\0\x1e"sv, ""sv},
};

TEST_F(InputTest, GetKeyFilter) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    startSession();
    machine.typeAt(c.side, machine.now(), c.typed);
    EXPECT_EQ(getKey(), c.key);
    EXPECT_TRUE(machine.allKeysTaken()) << "a dropped key is gone, not left for the next poll";
  }
}

TEST_F(InputTest, LocalKeyWinsTheSamePoll) {
  machine.typeAt(Side::kCaller, machine.now(), "c");
  machine.typeAt(Side::kLocal, machine.now(), "s");
  EXPECT_EQ(getKey(), "S");
  EXPECT_EQ(getKey(), "C");
  EXPECT_EQ(getKey(), "");
}

// The sysop's key is taken even when the filter then drops it.
TEST_F(InputTest, DroppedLocalKeyStillHoldsTheCallerByteBack) {
  machine.typeAt(Side::kCaller, machine.now(), "c");
  machine.typeAt(Side::kLocal, machine.now(), "\0H"sv);
  EXPECT_EQ(getKey(), "");
  EXPECT_EQ(getKey(), "C");
}

// The caller's terminal sends its cursor and function keys as escape
// sequences, all at once or split between packets: each is decoded and
// dropped whole, and the key after it comes next.
constexpr std::string_view kCallerSequences[] = {
    "\x1b[A"sv,  "\x1bOA"sv,  "\x1b[B"sv,   "\x1b[C"sv,  "\x1b[D"sv,    "\x1b[5~"sv,
    "\x1b[6~"sv, "\x1b[H"sv,  "\x1b[1~"sv,  "\x1b[F"sv,  "\x1b[4~"sv,   "\x1bOH"sv,
    "\x1bOF"sv,  "\x1b[2~"sv, "\x1b[3~"sv,  "\x1bOP"sv,  "\x1b[1;5A"sv, "\x1b[15;2~"sv,
    "\x1b[19~"sv, "\x1b[[A"sv, "\x1b[?1;2c"sv,
};

TEST_F(InputTest, CallerSequencesAreDroppedWhole) {
  for (const std::string_view sequence : kCallerSequences) {
    for (const bool split : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(std::string(sequence)) + (split ? ", split" : ", whole"));
      startSession();
      const double start = machine.now();
      if (split) {
        // Each byte in a read of its own, well within the escape delay.
        for (std::size_t i = 0; i < sequence.size(); ++i) {
          machine.typeAt(Side::kCaller, start + 0.02 * static_cast<double>(i),
                         sequence.substr(i, 1));
        }
      } else {
        machine.typeAt(Side::kCaller, start, sequence);
      }
      machine.typeAt(Side::kCaller, start + 0.5, "k");
      EXPECT_EQ(nextKey(), "K");
      EXPECT_TRUE(machine.allKeysTaken());
    }
  }
}

// ESC alone is the Escape key once the escape delay has passed, the same
// delay as the sysop's keyboard's; until then no key comes, and the door
// sleeps until that moment instead of polling.
TEST_F(InputTest, ALoneEscFromTheCallerComesAfterTheEscapeDelay) {
  const std::int64_t arrival = machine.microseconds();
  machine.typeAt(Side::kCaller, machine.now(), "\x1b");
  const int slices = machine.timeSlicesReleased();
  EXPECT_EQ(getKey(), "");
  EXPECT_EQ(machine.timeSlicesReleased(), slices) << "the poll that took the ESC took input";
  EXPECT_EQ(getKey(), "");
  EXPECT_EQ(machine.timeSlicesReleased(), slices + 1);
  EXPECT_EQ(machine.timeSlicesWithWakeTime(), 1);
  EXPECT_EQ(machine.microseconds() - arrival, sys::KeyDecoder::kEscapeDelayMicros);
  EXPECT_EQ(getKey(), "\x1b");
  EXPECT_EQ(machine.microseconds() - arrival, sys::KeyDecoder::kEscapeDelayMicros);
}

struct EscCase {
  const char* name;
  double laterSeconds;  // when the second byte comes, after the ESC
  std::string_view second;
  std::vector<std::string> keys;
};

// An ESC before a byte that begins no sequence is Escape and that key at
// once; one before the start of a sequence waits; whatever comes once the
// delay has passed is a key of its own.
TEST_F(InputTest, ACallersEscBeforeAnotherByte) {
  const double delay = static_cast<double>(sys::KeyDecoder::kEscapeDelayMicros) / 1e6;
  const EscCase kEscCases[] = {
      {"ESC x at once", 0, "x"sv, {"\x1b", "X"}},
      {"ESC x after the delay", delay, "x"sv, {"\x1b", "X"}},
      {"ESC h at once is no Alt-H", 0, "h"sv, {"\x1b", "H"}},
      {"ESC [ A after the delay", delay, "[A"sv, {"\x1b", "[", "A"}},
      {"ESC [ A just within the delay", delay - 1e-6, "[A"sv, {}},
      {"ESC O after the delay", delay, "O"sv, {"\x1b", "O"}},
      {"ESC ESC", 0, "\x1b"sv, {"\x1b", "\x1b"}},
  };
  for (const EscCase& c : kEscCases) {
    SCOPED_TRACE(c.name);
    startSession();
    const double start = machine.now();
    machine.typeAt(Side::kCaller, start, "\x1b");
    machine.typeAt(Side::kCaller, start + c.laterSeconds, c.second);
    machine.typeAt(Side::kCaller, start + 0.5, "k");
    std::vector<std::string> keys;
    for (std::string key = nextKey(); key != "K" && keys.size() < 10; key = nextKey()) {
      keys.push_back(key);
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_TRUE(machine.allKeysTaken());
  }
}

constexpr std::string_view kHotKeys[] = {"\0B"sv, "\0#"sv, "\0-"sv};  // F8, Alt-H, Alt-X

TEST_F(InputTest, SysopHotKeysEndTheDoor) {
  for (std::string_view hotKey : kHotKeys) {
    SCOPED_TRACE(static_cast<int>(hotKey[1]));
    startSession();
    machine.typeAt(Side::kLocal, machine.now(), hotKey);
    EXPECT_EQ(expectDoorEnds([] { getKey(); }), 0);
  }
}

TEST_F(InputTest, HotKeyBytesFromTheCallerAreOrdinaryBytes) {
  machine.typeAt(Side::kCaller, machine.now(), "\0B"sv);
  EXPECT_EQ(getKey(), "");
  EXPECT_EQ(getKey(), "B");
}

// The caller's F8 (with and without Shift), and ESC before H or X as a
// terminal sends Alt with them, never end the door: hot keys are the sysop's.
TEST_F(InputTest, TheCallersSequencesForHotKeysAreNotHotKeys) {
  machine.typeAt(Side::kCaller, machine.now(), "\x1b[19~\x1b[19;2~\x1bh\x1bX\x1bOB\x1b[1;3X");
  std::vector<std::string> keys;
  while (!machine.allKeysTaken()) {
    const std::string key = getKey();
    if (!key.empty()) keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"\x1b", "H", "\x1b", "X"}));
}

TEST_F(InputTest, TimeSliceIsGivenUpOnlyByAnEmptyPoll) {
  machine.typeAt(Side::kCaller, machine.now(), "k");
  int slices = machine.timeSlicesReleased();
  EXPECT_EQ(getKey(), "K");
  EXPECT_EQ(machine.timeSlicesReleased(), slices);
  EXPECT_EQ(getKey(), "");
  EXPECT_EQ(machine.timeSlicesReleased(), slices + 1);

  session.multitaskerPresent = 0;
  slices = machine.timeSlicesReleased();
  EXPECT_EQ(getKey(), "");
  EXPECT_EQ(machine.timeSlicesReleased(), slices);
}

// The inactivity clock restarts at the first poll after a key, not at the
// poll that returned it.
TEST_F(InputTest, IdleClockRestartsOnThePollAfterAKey) {
  const std::int32_t start = wholeSecondsNow();
  EXPECT_EQ(getKey(), "");
  EXPECT_EQ(session.lastKeySeconds, start);

  machine.typeAt(Side::kCaller, machine.now() + 100, "k");
  EXPECT_EQ(nextKey(), "K");
  const std::int32_t keyTime = wholeSecondsNow();
  ASSERT_GE(keyTime, start + 100);
  EXPECT_EQ(session.lastKeySeconds, start);
  EXPECT_EQ(session.idleSecondsLeft, 300 - (keyTime - start));

  EXPECT_EQ(getKey(), "");
  EXPECT_EQ(session.lastKeySeconds, keyTime);
  EXPECT_EQ(session.idleSecondsLeft, 300);
}

TEST_F(InputTest, FlushInputThrowsAwayBothSides) {
  machine.typeAt(Side::kCaller, machine.now(), "abc");
  machine.typeAt(Side::kLocal, machine.now(), "x");
  machine.typeAt(Side::kLocal, machine.now(), "y");
  flushInput();
  EXPECT_TRUE(machine.allKeysTaken());
  EXPECT_EQ(getKey(), "");
  EXPECT_EQ(machine.sent(), "");
}

// Bytes and keys that the filter drops, each followed by an answer.
struct DroppedCase {
  const char* name;
  Side side;
  std::string_view dropped;  // one key of this side, sent `count` times
};

const std::string kHighBytes = [] {
  std::string bytes;
  for (int byte = 0x80; byte <= 0xFF; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}();

const DroppedCase kDroppedCases[] = {
    {"NUL", Side::kCaller, "\0"sv},
    {"TAB", Side::kCaller, "\t"sv},
    {"line feed", Side::kCaller, "\n"sv},
    {"the caller's Up", Side::kCaller, "\x1b[A"sv},
    {"the caller's F8", Side::kCaller, "\x1b[19~"sv},
    {"a UTF-8 letter", Side::kCaller, "\xc3\xa9"sv},
    {"every byte from 128 up", Side::kCaller, kHighBytes},
    {"the sysop's up arrow", Side::kLocal, "\0H"sv},
    {"the sysop's F1", Side::kLocal, "\0;"sv},
    {"the sysop's Ctrl-C", Side::kLocal, "\x03"sv},
};

// However many dropped keys come before an answer, it is taken when it
// arrives: no poll that took a key waits for the next second, so neither
// the answer nor the inactivity limit sees them as time.
TEST_F(InputTest, DroppedKeysBeforeAnAnswerCostNoTime) {
  for (const DroppedCase& c : kDroppedCases) {
    for (const int count : {10, 1000}) {
      SCOPED_TRACE(std::string(c.name) + " x " + std::to_string(count));
      startSession();
      const double arrival = machine.now() + 1.0;
      if (c.side == Side::kCaller) {
        std::string burst;
        for (int i = 0; i < count; ++i) burst += c.dropped;
        machine.typeAt(Side::kCaller, arrival, burst + "n\r");
      } else {
        for (int i = 0; i < count; ++i) machine.typeAt(Side::kLocal, arrival, c.dropped);
        machine.typeAt(Side::kLocal, arrival, "n");
        machine.typeAt(Side::kLocal, arrival, "\r");
      }
      session.inputMaxLength = 1;
      EXPECT_EQ(inputLine("Again? "), "N");
      EXPECT_EQ(machine.now(), arrival) << "the answer waited";
      EXPECT_TRUE(machine.allKeysTaken());
    }
  }
}

TEST_F(InputTest, DroppedKeyGivesUpNoTimeSliceWhileMoreMayWait) {
  machine.typeAt(Side::kCaller, machine.now(), "\0k"sv);
  const int slices = machine.timeSlicesReleased();
  EXPECT_EQ(getKey(), "");
  EXPECT_EQ(getKey(), "K");
  EXPECT_EQ(machine.timeSlicesReleased(), slices);
}

// CR LF typed ahead, line noise and the sysop's arrow keys: all of it goes,
// with one time slice given up at the end.
TEST_F(InputTest, FlushInputGoesOnPastDroppedKeys) {
  std::string typedAhead;
  for (int press = 0; press < 2000; ++press) typedAhead += "\r\n";
  machine.typeAt(Side::kCaller, machine.now(), typedAhead + "\0\xff\tx\n");
  machine.typeAt(Side::kLocal, machine.now(), "\0H"sv);
  machine.typeAt(Side::kLocal, machine.now(), "\0P"sv);
  machine.typeAt(Side::kLocal, machine.now(), "y");
  const int slices = machine.timeSlicesReleased();
  flushInput();
  EXPECT_TRUE(machine.allKeysTaken());
  EXPECT_EQ(machine.timeSlicesReleased(), slices + 1) << "only once nothing more waited";
  EXPECT_EQ(machine.sent(), "");
}

// An escape sequence still coming in is type-ahead too: the flush waits for
// it, or for the lone ESC it turns into, and throws it away.
TEST_F(InputTest, FlushInputThrowsAwayASequenceStillComingIn) {
  for (const std::string_view partial : {"\x1b"sv, "\x1b["sv, "\x1bO"sv}) {
    SCOPED_TRACE(testing::PrintToString(std::string(partial)));
    startSession();
    machine.typeAt(Side::kCaller, machine.now(), partial);
    EXPECT_EQ(getKey(), "");
    flushInput();
    machine.typeAt(Side::kCaller, machine.now() + 0.5, "k");
    EXPECT_EQ(nextKey(), "K");
  }
}

// A caller who sends without pause cannot hold the door in a flush: it ends
// after kMostKeysTakenAtOnce keys, and what came after is left for the prompt.
TEST_F(InputTest, FlushInputEndsForACallerWhoSendsWithoutPause) {
  const std::string flood(3 * brondex::kMostKeysTakenAtOnce, '\n');
  machine.typeAt(Side::kCaller, machine.now(), flood + "n");
  flushInput();
  EXPECT_FALSE(machine.allKeysTaken());
  std::string key;
  while (key.empty()) key = getKey();
  EXPECT_EQ(key, "N");
}

struct LineCase {
  const char* name;
  const char* prompt;
  std::int16_t maxLength;
  Side side;
  const char* typed;
  const char* answer;
  std::string toCaller;  // after the pending light grey of the set-up
  int bells;
};

const LineCase kLineCases[] = {
    {"one letter: extra letters ring, BS erases", "Letter: ", 1, Side::kCaller, "ab\bc\r", "C",
     std::string("Letter: ") + kLightCyan + "A" + "\x07" + "\b \b" + "C" + kLightGrey + "\r\n",
     1},
    {"two letters at most", "Two: ", 2, Side::kCaller, "abc\r", "AB",
     std::string("Two: ") + kLightCyan + "AB" + "\x07" + kLightGrey + "\r\n", 1},
    {"BS on an empty line rings and erases nothing", "Name: ", 0, Side::kCaller, "\bjo\r", "JO",
     std::string("Name: ") + "\x07" + kLightCyan + "JO" + kLightGrey + "\r\n", 1},
    {"more BS than letters", "Name: ", 0, Side::kCaller, "ab\b\b\bc\r", "C",
     std::string("Name: ") + kLightCyan + "AB" + "\b \b\b \b" + "\x07" + "C" + kLightGrey +
         "\r\n",
     1},
    {"ESC does nothing", "Name: ", 0, Side::kCaller, "\x1bx\x1b\r", "X",
     std::string("Name: ") + kLightCyan + "X" + kLightGrey + "\r\n", 0},
    {"ESC at the length limit rings no bell", "Letter: ", 1, Side::kCaller, "a\x1b\r", "A",
     std::string("Letter: ") + kLightCyan + "A" + kLightGrey + "\r\n", 0},
    {"ESC, then [ and A long after it, are three keys", "Name: ", 0, Side::kCaller, "\x1b[A\r",
     "[A", std::string("Name: ") + kLightCyan + "[A" + kLightGrey + "\r\n", 0},
    {"DEL erases as BS does", "Name: ", 0, Side::kCaller, "ab\x7f\x7f\x7f" "c\r", "C",
     std::string("Name: ") + kLightCyan + "AB" + "\b \b\b \b" + "\x07" + "C" + kLightGrey +
         "\r\n",
     1},
    {"one letter: DEL erases it", "Letter: ", 1, Side::kCaller, "a\x7f" "c\r", "C",
     std::string("Letter: ") + kLightCyan + "A" + "\b \b" + "C" + kLightGrey + "\r\n", 0},
    {"prompt ending in ; leaves the cursor after the answer", "Move;", 0, Side::kCaller, "q\r",
     "Q", std::string("Move") + kLightCyan + "Q", 0},
    {"a semicolon typed is echoed", "Key: ", 0, Side::kCaller, ";\r", ";",
     std::string("Key: ") + kLightCyan + ";" + kLightGrey + "\r\n", 0},
    {"empty answer", "Name: ", 0, Side::kCaller, "\r", "",
     std::string("Name: ") + kLightGrey + "\r\n", 0},
    {"empty prompt still ends the line", "", 0, Side::kCaller, "\r", "",
     std::string(kLightGrey) + "\r\n", 0},
    {"the sysop answers", "Name: ", 0, Side::kLocal, "hi\r", "HI",
     std::string("Name: ") + kLightCyan + "HI" + kLightGrey + "\r\n", 0},
    {"controls are dropped without a bell", "Name: ", 0, Side::kCaller, "a\t\x01z\r", "AZ",
     std::string("Name: ") + kLightCyan + "AZ" + kLightGrey + "\r\n", 0},
};

TEST_F(InputTest, InputLineCases) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    startSession(SessionSetup{.soundEnabled = 1});
    setColor(7, 0);
    const std::size_t mark = machine.sent().size();
    const std::size_t echoesMark = machine.echoesPlanned().size();
    const int beeps = machine.beeps();
    machine.type(c.side, c.typed);
    session.inputMaxLength = c.maxLength;
    EXPECT_EQ(inputLine(c.prompt), c.answer);
    EXPECT_EQ(sentSince(mark), kLightGrey + c.toCaller);
    // An echo a line sent ahead is the one the door sends.
    for (std::size_t e = echoesMark; e < machine.echoesPlanned().size(); ++e) {
      EXPECT_EQ(machine.echoesPlanned()[e].sent, machine.echoesPlanned()[e].planned);
    }
    EXPECT_EQ(machine.beeps() - beeps, c.bells);
    EXPECT_EQ(session.currentFg, 7) << "the colour before the prompt comes back";
    EXPECT_EQ(session.inputMaxLength, 0) << "the limit is for one line only";
    EXPECT_TRUE(machine.allKeysTaken());
  }
}

// Before each wait for a key, the line is told the echo that key would
// have: none for a key that rings the bell instead, or for the sysop's.
TEST_F(InputTest, InputLinePlansEachEchoBeforeItsKey) {
  struct Case {
    const char* name;
    std::int16_t ansiEnabled;
    std::int16_t maxLength;
    Side side;
    const char* typed;
    std::vector<std::string> planned;
  };
  const std::string cyanA = std::string(kLightCyan) + "A";
  const Case cases[] = {
      {"letters and erasing", 1, 0, Side::kCaller, "ab\b\x7f" "c\r",
       {cyanA, "B", "\b \b", "\b \b", "C"}},
      {"a full line: no letter", 1, 2, Side::kCaller, "abc\b\r", {cyanA, "B", "\b \b"}},
      {"an empty line: no erasing", 1, 0, Side::kCaller, "\ba\r", {cyanA}},
      {"no ANSI: no colour in front", 0, 0, Side::kCaller, "ab\r", {"A", "B"}},
      {"the sysop's keys", 1, 0, Side::kLocal, "ab\r", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startSession(SessionSetup{.ansiEnabled = c.ansiEnabled, .soundEnabled = 1});
    setColor(7, 0);
    const std::size_t mark = machine.echoesPlanned().size();
    machine.type(c.side, c.typed);
    session.inputMaxLength = c.maxLength;
    inputLine("Name: ");
    std::vector<std::string> planned;
    for (std::size_t e = mark; e < machine.echoesPlanned().size(); ++e) {
      planned.push_back(machine.echoesPlanned()[e].planned);
      EXPECT_EQ(machine.echoesPlanned()[e].sent, planned.back());
    }
    EXPECT_EQ(planned, c.planned);
  }
  // Once the line is in, no key is echoed ahead: a single key's prompt
  // shows its own answer.
  machine.type(Side::kCaller, "q");
  const std::size_t mark = machine.echoesPlanned().size();
  EXPECT_EQ(nextKey(), "Q");
  machine.sendString("-");
  EXPECT_EQ(machine.echoesPlanned().size(), mark);
}

TEST_F(InputTest, InputLineThrowsAwayTypeAhead) {
  machine.typeAt(Side::kCaller, machine.now(), "zz\r");
  machine.type(Side::kCaller, "ok\r");
  EXPECT_EQ(inputLine("Name: "), "OK");
  EXPECT_EQ(machine.sent().find('Z'), std::string::npos);
}

// The door may run late, on a busy machine, between showing a prompt and
// looking for type-ahead: what the caller types on seeing the prompt is
// the answer all the same, and only what came before it is thrown away.
TEST_F(InputTest, AnAnswerTypedAsThePromptAppearsIsNoTypeAhead) {
  machine.limitRun(60, 100000);
  machine.typeAt(Side::kCaller, machine.now(), "zz\r");
  machine.typeOnSight(Side::kCaller, "Name: ", "ok\r");
  EXPECT_EQ(inputLine("Name: "), "OK");
  EXPECT_EQ(machine.sent().find('Z'), std::string::npos);
  EXPECT_TRUE(machine.allKeysTaken());
}

TEST_F(InputTest, InputLineKeepsTheBackground) {
  setColor(14, 1);
  machine.type(Side::kCaller, "a\r");
  EXPECT_EQ(inputLine("Name;"), "A");
  EXPECT_EQ(machine.sent(), "\x1b[0;1;33;44mName\x1b[0;1;36;44mA");
  EXPECT_EQ(session.currentFg, 14);
  EXPECT_EQ(session.currentBg, 1);
}

// Message 13 of the test message file, "<Press any key to go on>", is 24
// bytes: centred on 80 columns it gets 28 blanks, 52 bytes in all.
TEST_F(InputTest, PausePromptShowsAndErasesMessage13) {
  setColor(7, 0);
  session.idleSecondsLeft = 1;
  machine.type(Side::kCaller, "x");
  const std::size_t mark = machine.sent().size();
  pausePrompt();

  const std::string lightGreen = "\x1b[0;1;32;40m";
  const std::string white = "\x1b[0;1;37;40m";
  const std::string lightCyanUpper = "\x1b[0;1;36;40m";
  const std::string blinkingMagenta = "\x1b[0;1;5;35;40m";
  const std::string shown = lightGreen + std::string(28, ' ') + white + "<" + lightCyanUpper +
                            "P" + blinkingMagenta + "ress any key to go on" + white + ">" +
                            lightGreen;
  const std::string erase = std::string(52, '\b') + std::string(52, ' ') + std::string(52, '\b');
  EXPECT_EQ(sentSince(mark), shown + erase);
  EXPECT_TRUE(machine.allKeysTaken());
  EXPECT_EQ(session.currentFg, 7);
  EXPECT_EQ(session.currentBg, 0);
  EXPECT_EQ(session.autoColourLower, "0A") << "the blinking colour was for one line";

  // The next text starts where the prompt did, in the colour from before.
  const std::size_t afterPause = machine.sent().size();
  printText("go");
  EXPECT_EQ(sentSince(afterPause), std::string(kLightGrey) + "go\r\n");
  EXPECT_EQ(machine.screen().rowText(1), "go" + std::string(78, ' '));
}

// Before the first inactivity check the seconds left read 0, so a pause
// before any key poll is skipped.
TEST_F(InputTest, PausePromptIsSkippedWhileTheIdleCountIsBelowOne) {
  for (const std::int32_t idleSecondsLeft : {0, -5}) {
    SCOPED_TRACE(idleSecondsLeft);
    startSession();
    session.idleSecondsLeft = idleSecondsLeft;
    const std::size_t sentMark = machine.sent().size();
    const std::size_t localMark = machine.localTranscript().size();
    const double before = machine.now();
    pausePrompt();
    EXPECT_EQ(sentSince(sentMark), "");
    EXPECT_EQ(machine.localTranscript().size(), localMark);
    EXPECT_EQ(machine.now(), before) << "no key was waited for";
  }
}

}  // namespace
}  // namespace brondex
