// The puzzle: drawing sayings from QUIRDEL.DAT (81-byte records), the
// letter-substitution cipher built for each one, and the judging and scoring
// of moves. Each test runs in its own empty directory, since the door reads
// the puzzle file from the current directory.
#include "quirdel/puzzle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "brondex/random.h"
#include "brondex/session.h"
#include "support/failure_of.h"
#include "support/session_fixture.h"
#include "system/failure.h"

namespace quirdel {
namespace {

// Number of random seeds tried on each saying or pangram. A cipher is random, so one seed proves
// little. In the pangram test an even spread would give each of the 25 possible cipher letters
// about 2000 / 25 = 80 hits per plain letter, which leaves a wide margin above the single hit it
// asks for.
constexpr std::uint32_t kCipherSeeds = 2000;

bool isPlainLetter(char c) { return c >= 'A' && c <= 'Z'; }

// Fills a saying with blanks up to the 79 bytes that a record and the game both use, so "A CAT"
// gets 74 blanks. resize also cuts: a longer string loses its tail without a word, so callers have
// to pass at most 79 bytes.
std::string padded(std::string saying) {
  saying.resize(kSayingBytes, ' ');
  return saying;
}

// 79 bytes of saying plus CR LF make the 81 bytes of one record.
std::string record(const std::string& saying) { return padded(saying) + "\r\n"; }

class PuzzleTest : public scripted::SessionFixture {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/quirdel_puzzle_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // Set only once the directory exists. A failed ASSERT above returns early and leaves
    // directory_ empty, which is how TearDown knows that there is nothing to leave or delete.
    directory_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
  }

  void TearDown() override {
    if (directory_.empty()) return;
    // Step out before deleting: the directory about to go is the process's current one, and later
    // tests need a current directory that still exists.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

  static void writePuzzleFile(const std::string& bytes) {
    // Binary mode keeps CR LF and high bytes as given, and trunc lets a second call in one test
    // replace the first file. The stream closes when the function returns, so the bytes are on
    // file before the next draw opens it.
    std::ofstream file("QUIRDEL.DAT", std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  static void writeSayings(const std::vector<std::string>& sayings) {
    std::string bytes;
    for (const std::string& saying : sayings) bytes += record(saying);
    writePuzzleFile(bytes);
  }

  // What a previous puzzle leaves behind, so that every draw has to rebuild it.
  static void leaveStaleState() {
    // Slots 1 to 26 hold the state of the plain letters and slots 65 to 90 that of the cipher
    // letters, indexed by character code. Cycling through 1, 2, 0 puts a mix of values in both
    // ranges, so a slot that a draw forgets to set is likely to show up in cipherHolds.
    for (int i = 1; i <= brondex::OneBased<std::int16_t, 90>::size(); ++i) {
      puzzle.letterState[i] = static_cast<std::int16_t>(i % 3);
    }
    puzzle.guessedLetters = "QX ";
    puzzle.cipherRow = "stale cipher";
    puzzle.progressRow = "stale progress";
  }

  // The failure that drawPuzzle raised, or nothing when it returned.
  static std::int16_t drawFailure() {
    // Error number 0 stands for "no failure", which lets callers compare one value for both
    // outcomes. The location check uses EXPECT because ASSERT can't be used in a function that
    // returns a value.
    const std::optional<scripted::Raised> raised = scripted::failureOf([] { drawPuzzle(); });
    if (!raised) return 0;
    EXPECT_LT(raised->location, 60000) << "reported as a library location";
    return raised->errorNumber;
  }

 private:
  std::filesystem::path directory_;
  std::filesystem::path previous_;
};

// The whole state that encipherSaying leaves, checked against the saying it
// was given: a derangement of its letters, everything else copied.
::testing::AssertionResult cipherHolds(const std::string& saying) {
  if (puzzle.saying != saying) {
    return ::testing::AssertionFailure() << "saying is \"" << puzzle.saying << "\"";
  }
  // Must come before the loop, which indexes both rows with positions taken from the saying.
  if (puzzle.cipherRow.size() != saying.size() || puzzle.progressRow.size() != saying.size()) {
    return ::testing::AssertionFailure() << "row lengths " << puzzle.cipherRow.size() << " and "
                                         << puzzle.progressRow.size();
  }
  // Two maps check the two directions: cipherOf that a plain letter always gets the same cipher
  // letter, plainOf that no two plain letters share one. Either alone would miss a fault: A and C
  // both becoming X satisfies cipherOf, for example.
  std::map<char, char> cipherOf;
  std::map<char, char> plainOf;
  for (std::size_t i = 0; i < saying.size(); ++i) {
    const char c = saying[i];
    const char enciphered = puzzle.cipherRow[i];
    if (!isPlainLetter(c)) {
      if (enciphered != c || puzzle.progressRow[i] != c) {
        return ::testing::AssertionFailure() << "non-letter at " << i << " not copied";
      }
      continue;
    }
    if (puzzle.progressRow[i] != ' ') {
      return ::testing::AssertionFailure() << "letter at " << i << " not hidden";
    }
    if (!isPlainLetter(enciphered)) {
      return ::testing::AssertionFailure() << c << " enciphered as a non-letter";
    }
    if (enciphered == c) return ::testing::AssertionFailure() << c << " stands for itself";
    // emplace leaves an existing entry alone, so mapped->second is the cipher letter from the
    // first time c was seen. In "A CAT" the second A is compared with what the first A became.
    const auto [mapped, newLetter] = cipherOf.emplace(c, enciphered);
    if (mapped->second != enciphered) {
      return ::testing::AssertionFailure()
             << c << " enciphered as both " << mapped->second << " and " << enciphered;
    }
    // Only a letter's first appearance goes into plainOf. A repeat would find its own earlier
    // entry there and be reported as sharing a cipher letter with itself.
    if (newLetter) {
      const auto [shared, newCipher] = plainOf.emplace(enciphered, c);
      if (!newCipher) {
        return ::testing::AssertionFailure()
               << shared->second << " and " << c << " share " << enciphered;
      }
    }
  }
  for (int i = 1; i <= 26; ++i) {
    if (puzzle.letterState[i] != kRemainingLetter) {
      return ::testing::AssertionFailure() << "letter " << i << " not remaining";
    }
  }
  // The keys of plainOf are exactly the cipher letters in use. For "A CAT" three of these slots
  // must be marked used and the other 23 free, whatever the stale state said before.
  for (int k = 'A'; k <= 'Z'; ++k) {
    const int expected = plainOf.count(static_cast<char>(k)) != 0 ? kUsedCipher : kFreeCipher;
    if (puzzle.letterState[k] != expected) {
      return ::testing::AssertionFailure() << "cipher letter " << static_cast<char>(k)
                                           << " marked " << puzzle.letterState[k];
    }
  }
  return ::testing::AssertionSuccess();
}

// One saying in both its forms. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits and underscores. The record may be short, as writeSayings pads it,
// but the saying must already be 79 bytes long.
struct CipherCase {
  std::string name;
  std::string record;  // as stored in the file
  std::string saying;  // as the game must hold it
};

// Sayings with 1 to 26 distinct letters, each letter twice in mixed case,
// between digits, punctuation and bytes above 127.
std::vector<CipherCase> sayingsByLetterCount() {
  const std::string order = "QWERTYUIOPASDFGHJKLZXCVBNM";
  // Ten separators, picked by i % 10, so from ten letters upwards each of them occurs at least
  // once.
  const std::string between = std::string(" 1,-'9.") + "\x81" + "\xe9" + "\xff";
  std::vector<CipherCase> cases;
  for (std::size_t n = 1; n <= order.size(); ++n) {
    std::string stored;
    std::string saying;
    // Builds the stored text and the expected text side by side. For n = 2 this loop gives "Q w1"
    // and the next one adds "Wq", so "Q w1Wq" is stored and "Q W1WQ" expected. The largest case
    // takes 26 * 2 letters and 26 separators, 78 bytes, which still fits a record.
    for (std::size_t i = 0; i < n; ++i) {
      const char letter = order[i];
      const char lower = static_cast<char>(letter - 'A' + 'a');
      stored += i % 2 == 0 ? letter : lower;
      saying += letter;
      stored += between[i % between.size()];
      saying += between[i % between.size()];
    }
    // Walks the letters backwards with the case swapped, so each letter appears once in upper and
    // once in lower case. The test comes before the decrement because i is unsigned and could
    // never drop below zero.
    for (std::size_t i = n; i-- > 0;) {
      const char letter = order[i];
      stored += i % 2 == 0 ? static_cast<char>(letter - 'A' + 'a') : letter;
      saying += letter;
    }
    cases.push_back({"letters_" + std::to_string(n), stored, padded(saying)});
  }
  return cases;
}

std::vector<CipherCase> cipherCases() {
  // Strings with high bytes are joined from pieces because a hex escape takes in every hex digit
  // that follows: "\x81ber" would read b and e as part of the escape. The full_width entry isn't
  // padded, as it fills all 79 bytes by itself.
  std::vector<CipherCase> cases = {
      {"one_letter", "a", padded("A")},
      {"worked_example", "A CAT", padded("A CAT")},
      {"repeats_in_lower_case", "aaaa bbb abab", padded("AAAA BBB ABAB")},
      {"mississippi", "Mississippi", padded("MISSISSIPPI")},
      {"digits_punctuation_high_bytes",
       std::string("\x81") + "ber 42% of caf" + "\x82" + "s, " + "\xe9\xff" + " said Zo" + "\xeb" +
           "!",
       padded(std::string("\x81") + "BER 42% OF CAF" + "\x82" + "S, " + "\xe9\xff" +
              " SAID ZO" + "\xeb" + "!")},
      {"alphabet", "abcdefghijklmnopqrstuvwxyz", padded("ABCDEFGHIJKLMNOPQRSTUVWXYZ")},
      {"alphabet_reversed", "ZYXWVUTSRQPONMLKJIHGFEDCBA", padded("ZYXWVUTSRQPONMLKJIHGFEDCBA")},
      {"quick_brown_fox", "The quick brown fox jumps over the lazy dog.",
       padded("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.")},
      {"full_width",
       "Pack my box with five dozen liquor jugs; sphinx of black quartz, judge my vowsz",
       "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS; SPHINX OF BLACK QUARTZ, JUDGE MY VOWSZ"},
  };
  for (CipherCase& c : sayingsByLetterCount()) cases.push_back(std::move(c));
  return cases;
}

class CipherTest : public PuzzleTest, public ::testing::WithParamInterface<CipherCase> {};

TEST_P(CipherTest, DrawnSayingIsADerangementOfItsLetters) {
  const CipherCase& c = GetParam();
  // Guards the table itself: a literal that was miscounted, such as the unpadded full_width one,
  // fails here and not as a puzzling mismatch 2000 seeds long.
  ASSERT_EQ(c.saying.size(), static_cast<std::size_t>(kSayingBytes));
  writeSayings({c.record});
  for (std::uint32_t seed = 0; seed < kCipherSeeds; ++seed) {
    brondex::seedRandom(seed);
    // Has to come right before the draw. Without it, state left by the previous seed's correct
    // draw could hide a slot or row that drawPuzzle doesn't reset.
    leaveStaleState();
    drawPuzzle();
    ASSERT_TRUE(cipherHolds(c.saying)) << "seed " << seed;
    // cipherHolds doesn't look at guessedLetters, so the stale "QX " is checked for separately.
    ASSERT_EQ(puzzle.guessedLetters, "") << "seed " << seed;
  }
}

TEST_P(CipherTest, EncipheringTheHeldSayingAgainBuildsAFreshCipher) {
  const CipherCase& c = GetParam();
  // Needs no puzzle file: encipherSaying works on the saying already held, which therefore has to
  // be upper case and padded, as a draw would leave it.
  puzzle.saying = c.saying;
  for (std::uint32_t seed = 0; seed < kCipherSeeds; ++seed) {
    brondex::seedRandom(seed);
    leaveStaleState();
    encipherSaying();
    ASSERT_TRUE(cipherHolds(c.saying)) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Sayings, CipherTest, ::testing::ValuesIn(cipherCases()),
                         [](const auto& info) { return info.param.name; });

// A saying that uses every letter must still let each letter take any other
// letter: the last new letter's way out of standing for itself may not pin
// the cipher to a fixed pattern.
class PangramCipherTest : public PuzzleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PangramCipherTest, EveryLetterTakesEveryOtherLetterOverManySeeds) {
  puzzle.saying = padded(GetParam());
  // Counts indexed by plain letter, then cipher letter. Letters that occur several times in a
  // saying are counted each time, which does no harm since only zero or non-zero matters.
  std::array<std::array<int, 26>, 26> seen{};
  for (std::uint32_t seed = 0; seed < kCipherSeeds; ++seed) {
    brondex::seedRandom(seed);
    encipherSaying();
    for (std::size_t i = 0; i < puzzle.saying.size(); ++i) {
      const char c = puzzle.saying[i];
      // Relies on the cipher row having a capital letter wherever the saying has one; otherwise
      // the index would leave the array. CipherTest checks that rule on the same three sayings.
      if (isPlainLetter(c)) ++seen[c - 'A'][puzzle.cipherRow[i] - 'A'];
    }
  }
  for (int plain = 0; plain < 26; ++plain) {
    for (int cipher = 0; cipher < 26; ++cipher) {
      if (plain == cipher) continue;
      EXPECT_GT(seen[plain][cipher], 0) << static_cast<char>('A' + plain) << " never became "
                                        << static_cast<char>('A' + cipher);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pangrams, PangramCipherTest,
                         ::testing::Values("ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                           "ZYXWVUTSRQPONMLKJIHGFEDCBA",
                                           "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG."));

// Records read "RECORD n" so that a draw shows which record it loaded.
std::vector<std::string> numberedSayings(int count) {
  std::vector<std::string> sayings;
  for (int n = 1; n <= count; ++n) sayings.push_back("record " + std::to_string(n));
  return sayings;
}

// The expected form is in capitals while the stored one is in lower case, so comparing the two
// also checks that the draw converts it.
std::string numberedSaying(int n) { return padded("RECORD " + std::to_string(n)); }

class DrawRepeatTest : public PuzzleTest, public ::testing::WithParamInterface<int> {};

TEST_P(DrawRepeatTest, NeverGivesTheSameRecordTwiceInARowAndReachesEveryRecord) {
  const int count = GetParam();
  writeSayings(numberedSayings(count));
  std::set<int> drawn;
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    startSession();
    brondex::seedRandom(seed);
    // No record has number 0, so the first draw after startSession may give any record. The counts
    // tested start at 2, because with a single record a repeat can't be avoided;
    // OneRecordIsGivenAgainWithAFreshCipher covers that.
    int previous = 0;
    for (int draw = 0; draw < 20; ++draw) {
      drawPuzzle();
      ASSERT_EQ(puzzle.puzzleCount, count);
      ASSERT_GE(puzzle.puzzleNumber, 1);
      ASSERT_LE(puzzle.puzzleNumber, count);
      ASSERT_NE(puzzle.puzzleNumber, previous) << "seed " << seed << " draw " << draw;
      ASSERT_EQ(puzzle.lastPuzzleNumber, puzzle.puzzleNumber);
      ASSERT_EQ(puzzle.saying, numberedSaying(puzzle.puzzleNumber));
      previous = puzzle.puzzleNumber;
      drawn.insert(previous);
    }
  }
  // 200 seeds of 20 draws make 4000 draws, about 40 for each record even with 100 of them, so a
  // record that is missing here is one the draw can't reach.
  EXPECT_EQ(drawn.size(), static_cast<std::size_t>(count));
}

INSTANTIATE_TEST_SUITE_P(RecordCounts, DrawRepeatTest, ::testing::Values(2, 3, 7, 100));

// A trailing piece shorter than a record, up to a last line that lacks only
// its line end, is never drawn.
class PartialRecordTest : public PuzzleTest, public ::testing::WithParamInterface<int> {};

TEST_P(PartialRecordTest, OnlyWholeRecordsAreDrawn) {
  std::string bytes;
  for (const std::string& saying : numberedSayings(3)) bytes += record(saying);
  // The three whole records take 243 bytes. With 80 more the file has 323, and 323 / 81 is still
  // 3, so rounding up would show as a count of 4 or a saying of Z's.
  bytes += std::string(static_cast<std::size_t>(GetParam()), 'z');
  writePuzzleFile(bytes);
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    startSession();
    brondex::seedRandom(seed);
    for (int draw = 0; draw < 10; ++draw) {
      drawPuzzle();
      ASSERT_EQ(puzzle.puzzleCount, 3);
      ASSERT_GE(puzzle.puzzleNumber, 1);
      ASSERT_LE(puzzle.puzzleNumber, 3);
      ASSERT_EQ(puzzle.saying, numberedSaying(puzzle.puzzleNumber));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TrailingBytes, PartialRecordTest, ::testing::Values(1, 40, 79, 80));

TEST_F(PuzzleTest, OneRecordIsGivenAgainWithAFreshCipher) {
  writePuzzleFile(record("A cat") + std::string(80, 'z'));
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    startSession();
    brondex::seedRandom(seed);
    for (int draw = 0; draw < 5; ++draw) {
      // A letter found in the previous puzzle must not stay found.
      const std::string cipherOfA(1, puzzle.cipherRow.empty() ? 'B' : puzzle.cipherRow[0]);
      // The result is ignored on purpose; the call is made for its side effect on letterState and
      // guessedLetters. The saying starts with A, so cipherRow[0] is the cipher letter for A, and
      // the guess marks A as found before the next draw has to undo it.
      checkGuess(cipherOfA, "A");
      drawPuzzle();
      ASSERT_EQ(puzzle.puzzleCount, 1);
      ASSERT_EQ(puzzle.puzzleNumber, 1);
      ASSERT_EQ(puzzle.lastPuzzleNumber, 1);
      ASSERT_TRUE(cipherHolds(padded("A CAT"))) << "seed " << seed << " draw " << draw;
      ASSERT_EQ(puzzle.guessedLetters, "");
    }
  }
}

struct ShortFileCase {
  const char* name;
  std::size_t bytes;
};

constexpr ShortFileCase kShortFiles[] = {
    {"empty", 0},
    {"one_byte", 1},
    {"saying_without_line_end", 79},
    {"one_byte_short", 80},
};

class ShortFileTest : public PuzzleTest, public ::testing::WithParamInterface<ShortFileCase> {};

TEST_P(ShortFileTest, FileWithoutAWholeRecordRaisesInputPastEnd) {
  // Cuts one good record after 0, 1, 79 or 80 bytes. Even 79 bytes, which hold the complete
  // saying, must fail, because the line end counts as part of the record.
  writePuzzleFile(record("a cat").substr(0, GetParam().bytes));
  EXPECT_EQ(drawFailure(), sys::kErrorInputPastEnd);
}

INSTANTIATE_TEST_SUITE_P(Files, ShortFileTest, ::testing::ValuesIn(kShortFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PuzzleTest, OneWholeRecordIsEnough) {
  writePuzzleFile(record("a cat"));
  brondex::seedRandom(1);
  EXPECT_EQ(drawFailure(), 0);
  EXPECT_EQ(puzzle.saying, padded("A CAT"));
}

TEST_F(PuzzleTest, MissingPuzzleFileIsFileNotFound) {
  // The test's directory is empty at this point. A missing file has to give a different error from
  // a file that is there but too short.
  EXPECT_EQ(drawFailure(), sys::kErrorFileNotFound);
}

// The record count is a 16-bit signed number.
TEST_F(PuzzleTest, RecordCountStopsAt32767) {
  const std::string one = record("a cat");
  std::string bytes;
  bytes.reserve(one.size() * 32768);
  // 32767 copies of 81 bytes are the largest file whose count fits in 16 signed bits. One more
  // record must raise an overflow and not wrap round to a negative count.
  for (int n = 0; n < 32767; ++n) bytes += one;
  writePuzzleFile(bytes);
  brondex::seedRandom(3);
  EXPECT_EQ(drawFailure(), 0);
  EXPECT_EQ(puzzle.puzzleCount, 32767);

  bytes += one;
  writePuzzleFile(bytes);
  EXPECT_EQ(drawFailure(), sys::kErrorOverflow);
}

TEST_F(PuzzleTest, SayingIsUpperCasedAndKeepsEveryOtherByte) {
  // Two records filling all 79 bytes, so that a byte of the line end or of
  // the neighbouring record would show at either end of the saying.
  const std::string first = std::string("a") + std::string(76, '\x82') + "~z";
  // The bytes @ [ ` and { sit just outside the ranges A to Z and a to z, so a range check that is
  // off by one would change them. The high bytes must also pass through unchanged. The parts add
  // up to 8 + 4 + 66 + 1 = 79.
  const std::string second = std::string("Zz 0@[`{") + "\x81\x9a\xe1\xff" + std::string(66, '.') + "q";
  writeSayings({first, second});
  const std::string expected[] = {
      std::string("A") + std::string(76, '\x82') + "~Z",
      std::string("ZZ 0@[`{") + "\x81\x9a\xe1\xff" + std::string(66, '.') + "Q",
  };
  brondex::seedRandom(5);
  // With two records and no immediate repeats the draws alternate, so six of them load each record
  // three times, whichever comes first.
  for (int draw = 0; draw < 6; ++draw) {
    drawPuzzle();
    ASSERT_TRUE(cipherHolds(expected[puzzle.puzzleNumber - 1])) << "draw " << draw;
  }
}

// How a move names its cipher letter.
enum class Named {
  kCipherOf,      // the cipher letter that stands for `letter`
  kItself,        // `letter` as it stands
  kAbsentCipher,  // a letter that does not occur in the cipher row
};

// One move and what it should do: right is the answer of checkGuess, points and solved are what
// revealLetter adds and returns. A wrong move never reaches revealLetter, so its points and solved
// are 0 and false.
struct Move {
  Named named;
  char letter;
  char plain;
  bool right;
  int points;
  bool solved;
};

struct MoveCase {
  const char* name;
  const char* record;
  std::vector<Move> moves;
};

// Each place where a letter occurs is worth 10 points and solving adds 200. In "A CAT" the A gives
// 2 * 10 = 20, the C 10 and the final T 10 + 200 = 210. A non-letter can be named once as itself
// for no points, then counts as already guessed. Naming A as A is wrong because no letter stands
// for itself.
const MoveCase kMoveCases[] = {
    {"worked_example",
     "A CAT",
     {{Named::kCipherOf, 'A', 'A', true, 20, false},
      {Named::kCipherOf, 'C', 'C', true, 10, false},
      {Named::kCipherOf, 'T', 'T', true, 210, true}}},
    {"found_letter_named_again",
     "A CAT",
     {{Named::kCipherOf, 'A', 'A', true, 20, false},
      {Named::kCipherOf, 'A', 'A', false, 0, false},
      {Named::kCipherOf, 'C', 'C', true, 10, false},
      {Named::kCipherOf, 'C', 'C', false, 0, false},
      {Named::kCipherOf, 'T', 'T', true, 210, true}}},
    {"wrong_plain_letter",
     "A CAT",
     {{Named::kCipherOf, 'A', 'C', false, 0, false},
      {Named::kCipherOf, 'A', 'Z', false, 0, false},
      {Named::kCipherOf, 'C', 'A', false, 0, false},
      {Named::kCipherOf, 'T', ' ', false, 0, false},
      {Named::kAbsentCipher, 0, 'A', false, 0, false},
      {Named::kCipherOf, 'A', 'A', true, 20, false}}},
    {"non_letters_named_as_themselves",
     "A CAT, 42!",
     {{Named::kItself, ' ', ' ', true, 0, false},
      {Named::kItself, ',', ',', true, 0, false},
      {Named::kItself, '4', '4', true, 0, false},
      {Named::kItself, '!', '!', true, 0, false},
      {Named::kItself, ' ', ' ', false, 0, false},
      {Named::kItself, '2', '3', false, 0, false},
      {Named::kItself, ' ', 'A', false, 0, false},
      {Named::kItself, 'A', 'A', false, 0, false},
      {Named::kCipherOf, 'A', 'A', true, 20, false},
      {Named::kCipherOf, 'C', 'C', true, 10, false},
      {Named::kItself, '2', '2', true, 0, false},
      {Named::kCipherOf, 'T', 'T', true, 210, true}}},
    {"high_byte_named_as_itself",
     "\x82t\x82",
     {{Named::kItself, '\x82', '\x82', true, 0, false},
      {Named::kItself, '\x82', '\x82', false, 0, false},
      {Named::kCipherOf, 'T', 'T', true, 210, true}}},
    {"repeated_letters",
     "Mississippi",
     {{Named::kCipherOf, 'S', 'S', true, 40, false},
      {Named::kCipherOf, 'I', 'I', true, 40, false},
      {Named::kCipherOf, 'P', 'P', true, 20, false},
      {Named::kCipherOf, 'M', 'M', true, 210, true}}},
    {"lower_case_record",
     "a Cat",
     {{Named::kCipherOf, 'A', 'A', true, 20, false},
      {Named::kCipherOf, 'T', 'T', true, 10, false},
      {Named::kCipherOf, 'C', 'C', true, 210, true}}},
};

// Turns a move into a real cipher letter, which differs from seed to seed. Call it after the draw,
// since it reads the current rows. Every kCipherOf move in the table names a letter of its own
// record, so find always has a position to return.
std::string nameOf(const Move& move) {
  switch (move.named) {
    case Named::kCipherOf:
      return std::string(1, puzzle.cipherRow[puzzle.saying.find(move.letter)]);
    case Named::kItself:
      return std::string(1, move.letter);
    case Named::kAbsentCipher:
      for (char k = 'A'; k <= 'Z'; ++k) {
        // Falls through to the failure below if the saying uses all 26 letters, since then no
        // cipher letter is absent.
        if (puzzle.cipherRow.find(k) == std::string::npos) return std::string(1, k);
      }
  }
  ADD_FAILURE() << "no name for the move";
  return "?";
}

class MoveTest : public PuzzleTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, JudgesRevealsAndScoresEachMove) {
  const MoveCase& c = GetParam();
  writeSayings({c.record});
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    brondex::seedRandom(seed);
    drawPuzzle();
    // A starting score that isn't zero and has a fraction shows that points are added to it and
    // that nothing is rounded or reset.
    brondex::session.gameScore = 1234.5;
    for (std::size_t m = 0; m < c.moves.size(); ++m) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " move " << m);
      const Move& move = c.moves[m];
      // A full copy, taken before the guess, so that each later check can tell what changed from
      // what had to stay the same.
      const PuzzleState before = puzzle;
      const double scoreBefore = brondex::session.gameScore;
      const std::string plain(1, move.plain);

      ASSERT_EQ(checkGuess(nameOf(move), plain), move.right ? 1 : 0);
      if (!move.right) {
        EXPECT_EQ(puzzle.guessedLetters, before.guessedLetters);
        EXPECT_EQ(puzzle.progressRow, before.progressRow);
        for (int i = 1; i <= 26; ++i) EXPECT_EQ(puzzle.letterState[i], before.letterState[i]);
        EXPECT_DOUBLE_EQ(brondex::session.gameScore, scoreBefore);
        continue;
      }
      EXPECT_EQ(puzzle.guessedLetters, before.guessedLetters + plain);
      for (int i = 1; i <= 26; ++i) {
        // For a move that isn't a letter this index falls outside 1 to 26, for example ' ' gives
        // 32 - 65 + 1 = -32. No slot then matches, and all 26 must keep their value.
        const int expected = i == move.plain - 'A' + 1 ? 0 : before.letterState[i];
        EXPECT_EQ(puzzle.letterState[i], expected) << "letter " << i;
      }

      // checkGuess only judges the move and records it; the progress row and the score change
      // here. The calls must come in this order, and only after a right guess.
      ASSERT_EQ(revealLetter(plain), move.solved ? 1 : 0);
      EXPECT_DOUBLE_EQ(brondex::session.gameScore, scoreBefore + move.points);
      for (std::size_t i = 0; i < puzzle.saying.size(); ++i) {
        // Only places that hold the guessed letter may change. Non-letters have been visible since
        // the draw, so naming one leaves the row as it was.
        const char shown = isPlainLetter(move.plain) && puzzle.saying[i] == move.plain
                               ? move.plain
                               : before.progressRow[i];
        EXPECT_EQ(puzzle.progressRow[i], shown) << "position " << i;
      }
      if (move.solved) {
        EXPECT_EQ(puzzle.progressRow, puzzle.saying);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PuzzleTest, CipherLettersMissingFromTheCipherRowAreAlwaysWrong) {
  writeSayings({"A CAT, 42!"});
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    brondex::seedRandom(seed);
    drawPuzzle();
    for (char cipher = 'A'; cipher <= 'Z'; ++cipher) {
      if (puzzle.cipherRow.find(cipher) != std::string::npos) continue;
      // Looping over a std::string visits just these eight characters; a plain literal would add
      // its terminating zero byte. The Z is not in the saying, the others are.
      for (const char plain : std::string("ACTZ ,4!")) {
        ASSERT_EQ(checkGuess(std::string(1, cipher), std::string(1, plain)), 0)
            << cipher << " as " << plain << ", seed " << seed;
      }
    }
    EXPECT_EQ(puzzle.guessedLetters, "");
    for (int i = 1; i <= 26; ++i) EXPECT_EQ(puzzle.letterState[i], kRemainingLetter);
  }
}

TEST_F(PuzzleTest, GameScoreGrowsAcrossPuzzlesAndIsNeverReset) {
  writeSayings({"A CAT", "tooth"});
  brondex::session.gameScore = 1000.5;
  brondex::seedRandom(11);
  double expected = 1000.5;
  for (int game = 0; game < 4; ++game) {
    drawPuzzle();
    EXPECT_DOUBLE_EQ(brondex::session.gameScore, expected) << "game " << game;
    std::set<char> letters;
    for (const char c : puzzle.saying) {
      if (isPlainLetter(c)) letters.insert(c);
    }
    // A wrong move first: it must cost nothing.
    const char first = *letters.begin();
    const std::string cipherOfFirst(1, puzzle.cipherRow[puzzle.saying.find(first)]);
    // Z is in neither saying, so this guess is wrong whichever record was drawn.
    ASSERT_EQ(checkGuess(cipherOfFirst, std::string(1, first == 'Z' ? 'Y' : 'Z')), 0);
    std::int16_t solved = 0;
    for (const char letter : letters) {
      const std::string cipher(1, puzzle.cipherRow[puzzle.saying.find(letter)]);
      ASSERT_EQ(checkGuess(cipher, std::string(1, letter)), 1);
      // Overwritten on each pass, so after the loop it holds the result for the last letter, the
      // one that completes the saying.
      solved = revealLetter(std::string(1, letter));
    }
    EXPECT_EQ(solved, 1);
    // "A CAT" has four letters and "TOOTH" five, so solving them is worth 40 + 200 and 50 + 200.
    // Over four alternating games the score climbs from 1000.5 to 1980.5.
    expected += puzzle.puzzleNumber == 1 ? 240 : 250;
    EXPECT_DOUBLE_EQ(brondex::session.gameScore, expected) << "game " << game;
  }
}

}  // namespace
}  // namespace quirdel
