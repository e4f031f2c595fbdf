#include "quirdel/puzzle.h"

#include <algorithm>
#include <vector>

#include "brondex/random.h"
#include "brondex/session.h"
#include "system/failure.h"
#include "system/files.h"
#include "text/bytes.h"

namespace quirdel {
namespace {

constexpr int kLetterA = 'A';
constexpr int kLetters = 26;
constexpr std::int32_t kLocationDrawPuzzle = 4200;
// One record more than the door can count: a longer file is still error 6,
// whatever its length.
constexpr std::size_t kPuzzleFileBytes = std::size_t{32767 + 1} * kRecordBytes;

bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }

int code(char c) { return static_cast<unsigned char>(c); }

int freeCipherLettersOtherThan(int letterCode) {
  int free = 0;
  for (int k = kLetterA; k < kLetterA + kLetters; ++k) {
    if (k != letterCode && puzzle.letterState[k] == kFreeCipher) ++free;
  }
  return free;
}

void putCipher(char plain, char cipher) {
  for (std::size_t j = 0; j < puzzle.saying.size(); ++j) {
    if (puzzle.saying[j] == plain) puzzle.cipherRow[j] = cipher;
  }
}

// The last new letter of a saying that uses every letter can find only
// itself free. It then takes the cipher letter of an earlier letter, which
// takes this letter's own: both still differ from themselves, and the
// mapping stays one to one.
void exchangeWithEarlierLetter(char letter, const std::vector<char>& earlier) {
  const char partner = earlier[static_cast<std::size_t>(brondex::randomUnit() *
                                                        static_cast<double>(earlier.size()))];
  const char partnerCipher = puzzle.cipherRow[puzzle.saying.find(partner)];
  puzzle.letterState[code(letter)] = kUsedCipher;
  putCipher(partner, letter);
  putCipher(letter, partnerCipher);
}

}  // namespace

PuzzleState puzzle;

std::string puzzleFilePath() { return brondex::session.programBaseName + ".DAT"; }

void drawPuzzle() {
  const sys::AtLocation here(kLocationDrawPuzzle);
  // Only the drawn record is read: a sysop's puzzle file may hold 32767
  // sayings, 2.6 MB, and every game would hold all of it for a moment.
  const sys::FileForReading records(puzzleFilePath());
  const std::size_t count = std::min(records.size(), kPuzzleFileBytes) / kRecordBytes;
  if (count == 0) sys::raiseFailure(sys::kErrorInputPastEnd);
  if (count > 32767) sys::raiseFailure(sys::kErrorOverflow);
  puzzle.puzzleCount = static_cast<std::int16_t>(count);
  // With one record the rule against repeats cannot be met; it then repeats.
  do {
    puzzle.puzzleNumber =
        static_cast<std::int16_t>(brondex::randomUnit() * puzzle.puzzleCount) + 1;
  } while (puzzle.puzzleCount > 1 && puzzle.puzzleNumber == puzzle.lastPuzzleNumber);
  puzzle.lastPuzzleNumber = puzzle.puzzleNumber;
  const std::size_t offset = static_cast<std::size_t>(puzzle.puzzleNumber - 1) * kRecordBytes;
  puzzle.saying = text::upperCase(records.read(offset, kSayingBytes));
  puzzle.guessedLetters.clear();
  encipherSaying();
}

void encipherSaying() {
  const std::size_t length = puzzle.saying.size();
  puzzle.progressRow.assign(length, ' ');
  puzzle.cipherRow.assign(length, ' ');
  puzzle.letterState.fill(1);
  std::vector<char> enciphered;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = puzzle.saying[i];
    if (!isLetter(c)) {
      puzzle.cipherRow[i] = c;
      puzzle.progressRow[i] = c;
      continue;
    }
    if (puzzle.cipherRow[i] != ' ') continue;
    if (freeCipherLettersOtherThan(code(c)) == 0) {
      exchangeWithEarlierLetter(c, enciphered);
      enciphered.push_back(c);
      continue;
    }
    if (puzzle.letterState[code(c)] == kFreeCipher) puzzle.letterState[code(c)] = kHeldCipher;
    int k = 0;
    do {
      k = static_cast<int>(brondex::randomUnit() * kLetters) + kLetterA;
    } while (puzzle.letterState[k] != kFreeCipher);
    if (puzzle.letterState[code(c)] == kHeldCipher) puzzle.letterState[code(c)] = kFreeCipher;
    puzzle.letterState[k] = kUsedCipher;
    putCipher(c, static_cast<char>(k));
    enciphered.push_back(c);
  }
}

std::int16_t checkGuess(const std::string& cipherLetter, const std::string& plainLetter) {
  const int at = text::positionOf(puzzle.cipherRow, cipherLetter);
  if (at == 0) return 0;
  if (puzzle.saying.substr(static_cast<std::size_t>(at - 1), 1) != plainLetter) return 0;
  if (text::positionOf(puzzle.guessedLetters, plainLetter) != 0) return 0;
  puzzle.guessedLetters += plainLetter;
  if (plainLetter.size() == 1 && isLetter(plainLetter[0])) {
    puzzle.letterState[code(plainLetter[0]) - kLetterA + 1] = 0;
  }
  return 1;
}

std::int16_t revealLetter(const std::string& plainLetter) {
  if (plainLetter.size() == 1 && isLetter(plainLetter[0])) {
    for (std::size_t i = 0; i < puzzle.saying.size(); ++i) {
      if (puzzle.saying[i] == plainLetter[0]) {
        puzzle.progressRow[i] = plainLetter[0];
        brondex::session.gameScore += kPointsPerPosition;
      }
    }
  }
  if (puzzle.progressRow != puzzle.saying) return 0;
  brondex::session.gameScore += kPointsPerSolvedSaying;
  return 1;
}

}  // namespace quirdel
