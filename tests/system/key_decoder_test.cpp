// The key decoder: each terminal's key sequences fed whole and again one
// byte per read, since a read from the terminal may end anywhere; the escape
// delay on its boundary; Alt keys; sequences the door has no key for.
#include "system/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sys {
namespace {

using namespace std::string_literals;

// Taken from the decoder itself, so the checks one microsecond before the boundary and exactly on
// it still hold if the delay is changed.
constexpr std::int64_t kDelay = KeyDecoder::kEscapeDelayMicros;
// The clock is a plain argument to the decoder, so nothing here sleeps; the moments in the tests
// are offsets from this one.
constexpr std::int64_t kStart = 7'000'000;

// An extended key is two characters, NUL and then the scan code: ext(0x3B) is 00h 3Bh. The braces
// pick the character-list constructor, which keeps the NUL, where a C string would end at it. The
// cast lets codes above 7Fh, such as 85h for F11, into a char.
std::string ext(int scanCode) { return {'\0', static_cast<char>(scanCode)}; }

// Asks for keys at one fixed moment until the empty string comes back. Empty means that no key is
// ready at that moment, not that nothing is held: after a lone ESC it returns no keys before the
// deadline and the ESC from the deadline on.
std::vector<std::string> drain(KeyDecoder& decoder, std::int64_t nowMicros) {
  std::vector<std::string> keys;
  for (std::string key = decoder.next(nowMicros); !key.empty(); key = decoder.next(nowMicros)) {
    keys.push_back(key);
  }
  return keys;
}

// Both ways of feeding stamp all the bytes with the same time. The escape delay counts from the
// latest byte, so a split input has the same deadline as a whole one and the tests can expect the
// same results from both.
void feed(KeyDecoder& decoder, std::string_view bytes, bool oneByteAtATime, std::int64_t nowMicros) {
  if (!oneByteAtATime) {
    decoder.feed(bytes, nowMicros);
    return;
  }
  // The view covers a loop variable that is gone after this step, so the decoder has to take the
  // byte during the call. The explicit length of 1 makes a NUL count as a byte like the others.
  for (const char byte : bytes) decoder.feed(std::string_view(&byte, 1), nowMicros);
}

constexpr bool kFeedings[] = {false, true};

const char* feedingName(bool oneByteAtATime) { return oneByteAtATime ? "one byte per read" : "whole"; }

// One table row: what the terminal sends and the keys that must come out, in order. A plain key is
// a one-character string and an extended key is NUL and a scan code, so "\0B"s is the same key as
// ext(0x42).
struct Case {
  // More than a label for failure messages: a row in kCallerCases takes the place of the kCases
  // row with exactly the same name, so renaming one of them without the other changes what is
  // tested.
  const char* name;
  // An owning string with a length, since inputs may contain NUL. Such a literal needs the s
  // suffix; without it the string would end before the NUL.
  std::string bytes;
  std::vector<std::string> keys;
};

// Inputs that decode completely at once: nothing is left waiting for the
// escape delay.
const Case kCases[] = {
    {"printable bytes", "aZ5 ~", {"a", "Z", "5", " ", "~"}},
    {"CR is Enter", "\r", {"\r"}},
    {"LF stays LF", "\n", {"\n"}},
    {"other control bytes stay", "\t\x03\x1a", {"\t", "\x03", "\x1a"}},
    {"DEL is Backspace", "\x7f", {"\b"}},
    {"BS is Backspace", "\b", {"\b"}},
    {"NUL is Ctrl+2", "\0"s, {ext(0x03)}},
    {"bytes above 7Fh stay", "\xc3\xa9", {"\xc3", "\xa9"}},

    {"F1 xterm", "\x1bOP", {ext(0x3B)}},
    {"F2 xterm", "\x1bOQ", {ext(0x3C)}},
    {"F3 xterm", "\x1bOR", {ext(0x3D)}},
    {"F4 xterm", "\x1bOS", {ext(0x3E)}},
    {"F1 rxvt", "\x1b[11~", {ext(0x3B)}},
    {"F2 rxvt", "\x1b[12~", {ext(0x3C)}},
    {"F3 rxvt", "\x1b[13~", {ext(0x3D)}},
    {"F4 rxvt", "\x1b[14~", {ext(0x3E)}},
    {"F1 Linux console", "\x1b[[A", {ext(0x3B)}},
    {"F2 Linux console", "\x1b[[B", {ext(0x3C)}},
    {"F3 Linux console", "\x1b[[C", {ext(0x3D)}},
    {"F4 Linux console", "\x1b[[D", {ext(0x3E)}},
    {"F5 Linux console", "\x1b[[E", {ext(0x3F)}},
    {"F5", "\x1b[15~", {ext(0x3F)}},
    {"F6", "\x1b[17~", {ext(0x40)}},
    {"F7", "\x1b[18~", {ext(0x41)}},
    {"F8", "\x1b[19~", {"\0B"s}},
    {"F9", "\x1b[20~", {ext(0x43)}},
    {"F10", "\x1b[21~", {ext(0x44)}},
    {"F11", "\x1b[23~", {ext(0x85)}},
    {"F12", "\x1b[24~", {ext(0x86)}},

    {"Up", "\x1b[A", {ext(0x48)}},
    {"Down", "\x1b[B", {ext(0x50)}},
    {"Right", "\x1b[C", {ext(0x4D)}},
    {"Left", "\x1b[D", {ext(0x4B)}},
    {"Up application mode", "\x1bOA", {ext(0x48)}},
    {"Down application mode", "\x1bOB", {ext(0x50)}},
    {"Right application mode", "\x1bOC", {ext(0x4D)}},
    {"Left application mode", "\x1bOD", {ext(0x4B)}},
    {"Home xterm", "\x1b[H", {ext(0x47)}},
    {"End xterm", "\x1b[F", {ext(0x4F)}},
    {"Home application mode", "\x1bOH", {ext(0x47)}},
    {"End application mode", "\x1bOF", {ext(0x4F)}},
    {"Home tmux", "\x1b[1~", {ext(0x47)}},
    {"End tmux", "\x1b[4~", {ext(0x4F)}},
    {"Home rxvt", "\x1b[7~", {ext(0x47)}},
    {"End rxvt", "\x1b[8~", {ext(0x4F)}},
    {"Insert", "\x1b[2~", {ext(0x52)}},
    {"Delete", "\x1b[3~", {ext(0x53)}},
    {"Page Up", "\x1b[5~", {ext(0x49)}},
    {"Page Down", "\x1b[6~", {ext(0x51)}},
    {"Shift+Tab", "\x1b[Z", {ext(0x0F)}},

    {"Ctrl+Up xterm", "\x1b[1;5A", {ext(0x48)}},
    {"Shift+End xterm", "\x1b[1;2F", {ext(0x4F)}},
    {"Alt+Home xterm", "\x1b[1;3H", {ext(0x47)}},
    {"Shift+F1 xterm", "\x1b[1;2P", {ext(0x3B)}},
    {"Ctrl+F4 xterm", "\x1b[1;5S", {ext(0x3E)}},
    {"Shift+F5 xterm", "\x1b[15;2~", {ext(0x3F)}},
    {"Ctrl+Alt+F12 xterm", "\x1b[24;7~", {ext(0x86)}},
    {"Ctrl+Delete xterm", "\x1b[3;5~", {ext(0x53)}},
    {"Shift+F1 old xterm", "\x1bO2P", {ext(0x3B)}},
    {"Ctrl+Insert rxvt", "\x1b[2^", {ext(0x52)}},
    {"Shift+Page Up rxvt", "\x1b[5$", {ext(0x49)}},
    {"Ctrl+Shift+F8 rxvt", "\x1b[19@", {"\0B"s}},
    {"Shift+Up rxvt", "\x1b[a", {ext(0x48)}},
    {"Ctrl+Left rxvt", "\x1bOd", {ext(0x4B)}},

    {"keypad Enter", "\x1bOM", {"\r"}},
    {"keypad digits", "\x1bOp\x1bOu\x1bOy", {"0", "5", "9"}},
    {"keypad operators", "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn", {"+", "-", "*", "/", "."}},

    {"Alt+h", "\x1bh", {"\0#"s}},
    {"Alt+X", "\x1bX", {"\0-"s}},
    {"Alt+x", "\x1bx", {"\0-"s}},
    {"Alt+1", "\x1b" "1", {ext(0x78)}},
    {"Alt+0", "\x1b" "0", {ext(0x81)}},

    {"ESC before a byte that is no key for Alt", "\x1b.", {"\x1b", "."}},
    {"ESC before Enter", "\x1b\r", {"\x1b", "\r"}},
    {"ESC before DEL", "\x1b\x7f", {"\x1b", "\b"}},
    {"ESC before a sequence", "\x1b\x1b[A", {"\x1b", ext(0x48)}},
    {"a sequence cut short by Enter", "\x1b[1\r", {"\x1b", "[", "1", "\r"}},
    {"ESC O cut short is Alt+O", "\x1bO\r", {ext(0x18), "\r"}},
    {"ESC O before a byte that ends no sequence", "\x1bO ", {ext(0x18), " "}},

    {"unknown CSI swallowed", "\x1b[99~a", {"a"}},
    {"unknown CSI letter swallowed", "\x1b[Eb", {"b"}},
    {"unknown modified key swallowed", "\x1b[1;5Ec", {"c"}},
    {"unknown SS3 swallowed", "\x1bOEd", {"d"}},
    {"terminal report swallowed", "\x1b[?1;2ce", {"e"}},
    {"mouse report swallowed", "\x1b[<0;12;5Mf", {"f"}},
    {"a too long sequence is no key", "\x1b[" + std::string(40, '1') + "A",
     [] {
       // A sequence that grows too long is handed back byte by byte instead of being swallowed
       // like a complete but unknown one: ESC, [, forty times 1 and A make 43 keys.
       std::vector<std::string> keys{"\x1b", "["};
       keys.insert(keys.end(), 40, "1");
       keys.push_back("A");
       return keys;
     }()},

    {"keys in a row", "q\x1b[A\x1b[B\x1bOP\x7fz", {"q", ext(0x48), ext(0x50), ext(0x3B), "\b", "z"}},
};

// Keys are read at the very moment the bytes were fed, so a key that needed the escape delay would
// be missing. The absent deadline then shows that no byte is still held. An input that ends in a
// lone ESC would fail here and belongs in the deadline tests below.
TEST(KeyDecoder, DecodesEachCaseWholeAndSplit) {
  for (const Case& c : kCases) {
    for (const bool split : kFeedings) {
      // A fresh decoder for each run, so that bytes left over from one case cannot complete or
      // spoil the next.
      KeyDecoder decoder;
      feed(decoder, c.bytes, split, kStart);
      EXPECT_EQ(drain(decoder, kStart), c.keys) << c.name << ", " << feedingName(split);
      EXPECT_EQ(decoder.deadline(), std::nullopt) << c.name << ", " << feedingName(split);
    }
  }
}

// The caller's decoder has the same table; only an ESC before a byte that
// begins no sequence differs: it is the Escape key, then that byte.
const Case kCallerCases[] = {
    {"Alt+h", "\x1bh", {"\x1b", "h"}},
    {"Alt+X", "\x1bX", {"\x1b", "X"}},
    {"Alt+x", "\x1bx", {"\x1b", "x"}},
    {"Alt+1", "\x1b" "1", {"\x1b", "1"}},
    {"Alt+0", "\x1b" "0", {"\x1b", "0"}},
    {"ESC O cut short is Alt+O", "\x1bO\r", {"\x1b", "O", "\r"}},
    {"ESC O before a byte that ends no sequence", "\x1bO ", {"\x1b", "O", " "}},
    {"ESC and a letter before a sequence", "\x1bx\x1b[A", {"\x1b", "x", ext(0x48)}},
    {"F8 is only a key", "\x1b[19~", {"\0B"s}},
};

// Runs the common table with the caller's row in place of the row of the same name, and adds the
// caller's own rows so that those without a namesake, such as the F8 one, run as well. A new
// sequence in kCases is thereby checked in both modes.
TEST(KeyDecoder, ACallersKeysDecodeWithTheSameTableButWithoutAltKeys) {
  // The reference return type is needed: the loops below take the result's address, store it and
  // compare it, which must be the address of the table's own row and not of a copy.
  const auto callerCase = [](const Case& c) -> const Case& {
    for (const Case& caller : kCallerCases) {
      // One side is a string_view, so this compares the text of the names; two plain char pointers
      // would compare addresses.
      if (std::string_view(caller.name) == c.name) return caller;
    }
    return c;
  };
  std::vector<const Case*> cases;
  for (const Case& c : kCases) cases.push_back(&callerCase(c));
  for (const Case& c : kCallerCases) {
    if (&callerCase(c) == &c) cases.push_back(&c);
  }
  for (const Case* c : cases) {
    for (const bool split : kFeedings) {
      KeyDecoder decoder(KeyDecoder::EscBeforeKey::kEscapeKey);
      feed(decoder, c->bytes, split, kStart);
      EXPECT_EQ(drain(decoder, kStart), c->keys) << c->name << ", " << feedingName(split);
      EXPECT_EQ(decoder.deadline(), std::nullopt) << c->name << ", " << feedingName(split);
    }
  }
}

// take() is feed() of one byte and next(): every case, a byte at a time,
// and every byte on its own, give the same keys either way. Given a clock to
// ask, take() asks it only for a byte that is not a key on its own.
TEST(KeyDecoder, TakingOneByteAtATimeIsFeedingItAndAskingForTheNextKey) {
  std::vector<std::string> inputs;
  for (const Case& c : kCases) inputs.emplace_back(c.bytes);
  for (const Case& c : kCallerCases) inputs.emplace_back(c.bytes);
  // The count-and-character constructor makes a one-byte string even for byte 0.
  for (int byte = 0; byte < 256; ++byte) inputs.emplace_back(1, static_cast<char>(byte));
  // Plain keys on both sides of a sequence: of these eight bytes ESC, [ and A should ask the
  // clock, while a, b, c, d and DEL should not.
  inputs.emplace_back("ab\x1b[Acd\x7f");
  for (const auto escBeforeKey : {KeyDecoder::EscBeforeKey::kAltKey, KeyDecoder::EscBeforeKey::kEscapeKey}) {
    for (const std::string& input : inputs) {
      KeyDecoder fed(escBeforeKey);
      KeyDecoder taken(escBeforeKey);
      KeyDecoder asking(escBeforeKey);
      std::vector<std::string> fedKeys;
      std::vector<std::string> takenKeys;
      std::vector<std::string> askingKeys;
      for (const char byte : input) {
        // Must be read before the feed, which changes it: it tells whether this byte joins bytes
        // that are already held.
        const bool waitingBefore = !fed.empty();
        fed.feed(std::string_view(&byte, 1), kStart);
        // At most one key is taken per byte, though a byte can free several: the CR after ESC [ 1
        // makes four keys ready. The others come out with later bytes or in the final drain, in
        // the same way for all three decoders.
        if (std::string key = fed.next(kStart); !key.empty()) fedKeys.push_back(key);
        if (std::string key = taken.take(byte, kStart); !key.empty()) takenKeys.push_back(key);
        // Compared after each byte, so a take() that returns the right key but leaves a different
        // state behind is caught where it happens.
        EXPECT_EQ(taken.deadline(), fed.deadline());
        int asked = 0;
        // Counts its calls and gives the same time as the other two decoders get, so the keys can
        // be compared as well.
        const auto clock = [&asked] {
          ++asked;
          return kStart;
        };
        if (std::string key = asking.take(byte, clock); !key.empty()) askingKeys.push_back(key);
        // The whole || expression is the condition, so the clock is asked exactly once for an ESC
        // or a byte that joins held ones, and otherwise not at all. NUL and DEL need no clock
        // although they are translated.
        EXPECT_EQ(asked, waitingBefore || byte == '\x1b' ? 1 : 0) << testing::PrintToString(input);
      }
      // Releases what still waits: the input of a single ESC gives its key only here.
      for (const std::string& key : drain(fed, kStart + kDelay)) fedKeys.push_back(key);
      for (const std::string& key : drain(taken, kStart + kDelay)) takenKeys.push_back(key);
      for (const std::string& key : drain(asking, kStart + kDelay)) askingKeys.push_back(key);
      EXPECT_EQ(takenKeys, fedKeys) << testing::PrintToString(input);
      EXPECT_EQ(askingKeys, fedKeys) << testing::PrintToString(input);
      EXPECT_TRUE(taken.empty());
    }
  }
}

TEST(KeyDecoder, ACallersEscBeforeEachLetterAndDigitIsEscapeAndThatKey) {
  std::string keys = "0123456789";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // Appends two characters, "Aa" first and "Zz" last, which with the ten digits makes 62 keys.
    keys += {letter, static_cast<char>(letter - 'A' + 'a')};
  }
  for (const char key : keys) {
    for (const bool split : kFeedings) {
      KeyDecoder decoder(KeyDecoder::EscBeforeKey::kEscapeKey);
      // Braces make the two-character string ESC, key. Parentheses would mean a count and a
      // character: 27 copies of the key.
      feed(decoder, std::string{'\x1b', key}, split, kStart);
      // ESC O waits: it may begin a sequence.
      const std::int64_t readAt = key == 'O' ? kStart + kDelay : kStart;
      if (key == 'O') {
        // One microsecond early neither the ESC nor the O may come out. Lower-case o begins no
        // sequence and is read at once.
        EXPECT_EQ(drain(decoder, readAt - 1), std::vector<std::string>{});
      }
      EXPECT_EQ(drain(decoder, readAt), (std::vector<std::string>{"\x1b", std::string(1, key)}))
          << "ESC " << key << ", " << feedingName(split);
    }
  }
}

// Each prefix could still grow into a sequence, so nothing comes out until the delay is over; then
// all held bytes come out together, one key each. Unlike in the default mode, ESC O ends as two
// keys and not as Alt+O.
TEST(KeyDecoder, ACallersUnfinishedSequencesAreGivenUpAtTheSameDeadline) {
  const Case kUnfinished[] = {
      {"ESC", "\x1b", {"\x1b"}},
      {"ESC [", "\x1b[", {"\x1b", "["}},
      {"ESC [ 5", "\x1b[5", {"\x1b", "[", "5"}},
      {"ESC O", "\x1bO", {"\x1b", "O"}},
      {"ESC O 2", "\x1bO2", {"\x1b", "O", "2"}},
  };
  for (const Case& c : kUnfinished) {
    for (const bool split : kFeedings) {
      KeyDecoder decoder(KeyDecoder::EscBeforeKey::kEscapeKey);
      feed(decoder, c.bytes, split, kStart);
      const std::string where = std::string(c.name) + ", " + feedingName(split);
      ASSERT_EQ(decoder.deadline(), kStart + kDelay) << where;
      EXPECT_EQ(drain(decoder, kStart + kDelay - 1), std::vector<std::string>{}) << where;
      EXPECT_EQ(drain(decoder, kStart + kDelay), c.keys) << where;
    }
  }
}

TEST(KeyDecoder, AltWithEachLetterAndDigitGivesItsPcScanCode) {
  struct AltCase {
    char key;
    int scanCode;
  };
  // The codes follow the rows of the keyboard, not the alphabet: Q to P are 10h to 19h, A to L 1Eh
  // to 26h, Z to M 2Ch to 32h, and 1 to 0 are 78h to 81h. They cannot be computed from the letter.
  static constexpr AltCase kAltCases[] = {
      {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14}, {'Y', 0x15}, {'U', 0x16},
      {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21},
      {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {'Z', 0x2C}, {'X', 0x2D},
      {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32}, {'1', 0x78}, {'2', 0x79},
      {'3', 0x7A}, {'4', 0x7B}, {'5', 0x7C}, {'6', 0x7D}, {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80},
      {'0', 0x81},
  };
  for (const AltCase& c : kAltCases) {
    std::vector<char> spellings{c.key};
    // Both cases of a letter must give the same code; a digit has one spelling.
    if (c.key >= 'A' && c.key <= 'Z') spellings.push_back(static_cast<char>(c.key - 'A' + 'a'));
    for (const char key : spellings) {
      for (const bool split : kFeedings) {
        KeyDecoder decoder;
        feed(decoder, std::string{'\x1b', key}, split, kStart);
        // ESC O waits: it may begin a sequence. Every other Alt key is there at once.
        const std::int64_t readAt = key == 'O' ? kStart + kDelay : kStart;
        // The whole list is compared with a single key, so an ESC that came out in front of the
        // Alt key would fail too.
        EXPECT_EQ(drain(decoder, readAt), std::vector{ext(c.scanCode)}) << "Alt+" << key << ", " << feedingName(split);
      }
    }
  }
}

// The deadline itself counts as passed: nothing at kDelay - 1, the ESC at kDelay. Asking too early
// neither loses the ESC nor moves its deadline, and once it is out the deadline is gone.
TEST(KeyDecoder, LoneEscIsReleasedWhenTheDelayHasPassed) {
  KeyDecoder decoder;
  decoder.feed("\x1b", kStart);
  EXPECT_EQ(decoder.deadline(), kStart + kDelay);
  EXPECT_EQ(decoder.next(kStart), "");
  EXPECT_EQ(decoder.next(kStart + kDelay - 1), "");
  EXPECT_EQ(decoder.next(kStart + kDelay), "\x1b");
  EXPECT_EQ(decoder.next(kStart + kDelay), "");
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

TEST(KeyDecoder, KeysBeforeAWaitingEscComeOutAtOnce) {
  KeyDecoder decoder;
  decoder.feed("ab\x1b", kStart);
  EXPECT_EQ(drain(decoder, kStart), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(drain(decoder, kStart + kDelay), (std::vector<std::string>{"\x1b"}));
}

// The second ESC shows that the first begins no sequence, so the first need not wait. The second
// may still begin one and is held until its own deadline.
TEST(KeyDecoder, AnEscBeforeAnotherEscComesOutAtOnce) {
  KeyDecoder decoder;
  decoder.feed("\x1b\x1b", kStart);
  EXPECT_EQ(drain(decoder, kStart), (std::vector<std::string>{"\x1b"}));
  EXPECT_EQ(decoder.deadline(), kStart + kDelay);
  EXPECT_EQ(drain(decoder, kStart + kDelay), (std::vector<std::string>{"\x1b"}));
}

TEST(KeyDecoder, TheDelayCountsFromTheLatestByte) {
  KeyDecoder decoder;
  decoder.feed("\x1b", kStart);
  // One microsecond before the ESC would be given up, two more bytes move the deadline from kStart
  // + kDelay to kStart + 2 * kDelay - 1.
  decoder.feed("[1", kStart + kDelay - 1);
  EXPECT_EQ(decoder.deadline(), kStart + 2 * kDelay - 1);
  EXPECT_EQ(decoder.next(kStart + 2 * kDelay - 2), "");
  // Again one microsecond early: ESC [ 1 5 ~ is complete and is F5, although nearly two delays
  // have passed since its ESC.
  decoder.feed("5~", kStart + 2 * kDelay - 2);
  EXPECT_EQ(drain(decoder, kStart + 2 * kDelay - 2), std::vector{ext(0x3F)});
}

// The deadline moves with bytes, not with calls; otherwise repeated empty reads could hold an ESC
// back without end.
TEST(KeyDecoder, AnEmptyReadDoesNotMoveTheDeadline) {
  KeyDecoder decoder;
  decoder.feed("\x1b", kStart);
  decoder.feed("", kStart + kDelay - 1);
  EXPECT_EQ(decoder.deadline(), kStart + kDelay);
  EXPECT_EQ(decoder.next(kStart + kDelay), "\x1b");
}

TEST(KeyDecoder, BytesJustBeforeTheDeadlineCompleteTheSequence) {
  KeyDecoder decoder;
  decoder.feed("\x1b", kStart);
  decoder.feed("[A", kStart + kDelay - 1);
  EXPECT_EQ(drain(decoder, kStart + kDelay - 1), std::vector{ext(0x48)});
}

// At the deadline the held bytes are given up before the new ones are looked at, and feed() must
// see to that itself, as no key is asked for in between. So [A arriving now is two plain keys,
// while one microsecond earlier it completed Up, and x is not Alt+x.
TEST(KeyDecoder, BytesAtTheDeadlineAreDecodedAfreshAfterTheEsc) {
  struct LateCase {
    const char* name;
    std::string_view first;
    std::string_view late;
    std::vector<std::string> keys;
  };
  const LateCase kLateCases[] = {
      {"ESC then [A", "\x1b", "[A", {"\x1b", "[", "A"}},
      {"ESC then x", "\x1b", "x", {"\x1b", "x"}},
      {"ESC [ then A", "\x1b[", "A", {"\x1b", "[", "A"}},
      {"ESC O then P", "\x1bO", "P", {ext(0x18), "P"}},
      {"ESC then a whole sequence", "\x1b", "\x1b[B", {"\x1b", ext(0x50)}},
  };
  for (const LateCase& c : kLateCases) {
    for (const bool split : kFeedings) {
      KeyDecoder decoder;
      feed(decoder, c.first, split, kStart);
      feed(decoder, c.late, split, kStart + kDelay);
      EXPECT_EQ(drain(decoder, kStart + kDelay), c.keys) << c.name << ", " << feedingName(split);
    }
  }
}

// In the default mode an ESC O that is given up becomes one key, Alt+O, and a byte held after it
// follows on its own: ESC O 2 is Alt+O and 2. Given-up ESC [ sequences come out byte by byte.
TEST(KeyDecoder, UnfinishedSequencesGivenUpAtTheDeadline) {
  const Case kUnfinished[] = {
      {"ESC [", "\x1b[", {"\x1b", "["}},
      {"ESC [ 1 5", "\x1b[15", {"\x1b", "[", "1", "5"}},
      {"ESC [ 1 ;", "\x1b[1;", {"\x1b", "[", "1", ";"}},
      {"ESC [ [", "\x1b[[", {"\x1b", "[", "["}},
      {"ESC O is Alt+O", "\x1bO", {ext(0x18)}},
      {"ESC O 2 is Alt+O and 2", "\x1bO2", {ext(0x18), "2"}},
  };
  for (const Case& c : kUnfinished) {
    for (const bool split : kFeedings) {
      KeyDecoder decoder;
      feed(decoder, c.bytes, split, kStart);
      const std::string where = std::string(c.name) + ", " + feedingName(split);
      // Fatal when it fails, because the two drains below are timed on this deadline.
      ASSERT_EQ(decoder.deadline(), kStart + kDelay) << where;
      EXPECT_EQ(drain(decoder, kStart + kDelay - 1), std::vector<std::string>{}) << where;
      EXPECT_EQ(drain(decoder, kStart + kDelay), c.keys) << where;
      EXPECT_EQ(decoder.deadline(), std::nullopt) << where;
    }
  }
}

// The reads end inside sequences and no key is asked for until the last one, so finished keys must
// queue up behind each other: a, then ESC [ B as Down, b, and ESC O c as Right. The gaps of 10
// microseconds have to stay shorter than the escape delay.
TEST(KeyDecoder, KeysComeOutInOrderAcrossReads) {
  KeyDecoder decoder;
  decoder.feed("a\x1b[", kStart);
  decoder.feed("Bb\x1b", kStart + 10);
  decoder.feed("Oc", kStart + 20);
  EXPECT_EQ(drain(decoder, kStart + 20), (std::vector<std::string>{"a", ext(0x50), "b", ext(0x4D)}));
}

}  // namespace
}  // namespace sys
