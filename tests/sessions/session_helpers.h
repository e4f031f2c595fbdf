// Small helpers for whole-call tests: moves worked out from the puzzle as it
// stands when they are typed, and screens read row by row.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "quirdel/puzzle.h"
#include "support/scripted_machine.h"

namespace scripted {

inline char cipherLetterOf(char plain) {
  const std::size_t at = quirdel::puzzle.saying.find(plain);
  return at == std::string::npos ? '?' : quirdel::puzzle.cipherRow[at];
}

// A cipher letter that occurs nowhere in the cipher row: always a missed move.
inline char absentCipherLetter() {
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (quirdel::puzzle.cipherRow.find(c) == std::string::npos) return c;
  }
  return '?';
}

// The caller names the cipher letter of `plain` and then `plain`, in lower
// case when asked.
inline void typeMove(ScriptedMachine& machine, char plain, bool lowerCase = false) {
  machine.typeChosen(Side::kCaller, [plain, lowerCase] {
    const char cipher = cipherLetterOf(plain);
    return std::string(1, lowerCase ? static_cast<char>(std::tolower(cipher)) : cipher);
  });
  machine.type(Side::kCaller, "\r");
  machine.type(Side::kCaller, std::string(1, lowerCase ? static_cast<char>(std::tolower(plain)) : plain) + "\r");
}

inline void typeMissedMove(ScriptedMachine& machine) {
  machine.typeChosen(Side::kCaller, [] { return std::string(1, absentCipherLetter()); });
  machine.type(Side::kCaller, "\rA\r");
}

// The rows of a screen dump with trailing blanks removed.
inline std::vector<std::string> rowsOf(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream lines(dump);
  for (std::string row; std::getline(lines, row);) {
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

// The rows below the last row that reads `row`, up to the last non-empty one.
inline std::vector<std::string> rowsAfter(const std::vector<std::string>& rows,
                                          const std::string& row) {
  std::size_t found = rows.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == row) found = i;
  }
  if (found == rows.size()) return {"<no row " + row + ">"};
  std::size_t end = rows.size();
  while (end > found + 1 && rows[end - 1].empty()) --end;
  return std::vector<std::string>(rows.begin() + static_cast<long>(found) + 1,
                                  rows.begin() + static_cast<long>(end));
}

// The 1-based row of the screen that reads `row` (trailing blanks aside); 0 if none.
inline int rowNumberOf(const sys::TextScreen& screen, const std::string& row) {
  for (int r = 1; r <= sys::TextScreen::kRows; ++r) {
    std::string text = screen.rowText(r);
    text.erase(text.find_last_not_of(' ') + 1);
    if (text == row) return r;
  }
  return 0;
}

inline std::size_t countOf(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace scripted
