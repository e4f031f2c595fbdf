// The puzzle: sayings drawn from the puzzle file, the letter-substitution
// cipher built for each one, the judging of a move and the points it earns.
//
// The puzzle file holds fixed records of 81 bytes: a saying of 79 bytes
// padded with blanks, then a line end that is not used.
#pragma once

#include <cstdint>
#include <string>

#include "brondex/one_based.h"

namespace quirdel {

inline constexpr int kRecordBytes = 81;
inline constexpr int kSayingBytes = 79;
inline constexpr int kPointsPerPosition = 10;
inline constexpr int kPointsPerSolvedSaying = 200;

// One table in two ranges: 1..26 per plain letter A..Z (1 still remaining,
// 0 found); 65..90 per cipher letter by its code (1 free, 0 used, 2 held
// back while the letter with that code is enciphered).
inline constexpr int kRemainingLetter = 1;
inline constexpr int kFreeCipher = 1;
inline constexpr int kUsedCipher = 0;
inline constexpr int kHeldCipher = 2;

struct PuzzleState {
  std::int16_t puzzleCount = 0;
  std::int16_t puzzleNumber = 0;
  std::int16_t lastPuzzleNumber = 0;
  std::string saying;
  std::string cipherRow;
  std::string progressRow;
  std::string guessedLetters;
  brondex::OneBased<std::int16_t, 90> letterState;
  std::int16_t movesLeft = 0;
};

extern PuzzleState puzzle;

// The puzzle file's path.
std::string puzzleFilePath();

// Draws a saying other than the previous one (a file of one record gives it
// again), loads it upper-cased and enciphers it. An empty puzzle file raises
// error 62, a file of more than 32767 records error 6.
void drawPuzzle();

// A derangement of the letters that occur in the saying: no letter stands
// for itself, no two share a cipher letter, every occurrence of a letter has
// the same cipher letter.
void encipherSaying();

// Whether the cipher letter stands for the plain letter and the letter was
// not already found; records a right move.
std::int16_t checkGuess(const std::string& cipherLetter, const std::string& plainLetter);

// Shows the letter wherever it stands and scores it; 1 when the saying is
// now solved.
std::int16_t revealLetter(const std::string& plainLetter);

}  // namespace quirdel
