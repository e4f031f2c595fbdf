// The sample installation in sample/: the puzzle file must hold whole 81-byte
// records of printable sayings, the message file exactly the 100 numbered
// lines the door library reads, and the door configuration file its five
// lines. The files are read from the source tree as they are shipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "text/bytes.h"

namespace {

constexpr std::size_t kRecordBytes = 81;
constexpr std::size_t kSayingBytes = 79;
constexpr std::size_t kMinimumSayings = 300;
constexpr std::size_t kMessageLines = 100;
constexpr std::size_t kClosingLineLimit = 73;

std::string readSampleFile(const char* name) {
  const std::filesystem::path path = std::filesystem::path(QUIRDEL_SAMPLE_DIR) / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a file in which every line ends in CR LF; a lone CR or LF, or
// bytes after the last line end, fail the test.
std::vector<std::string> crLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "bytes after the last CR LF at offset " << start;
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "lone CR or LF in: " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::string withoutTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? "" : text.substr(0, last + 1));
}

bool isPrintableAscii(char c) { return c >= ' ' && c <= '~'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

TEST(SamplePuzzleFile, HoldsWholeRecordsEndingInCrLf) {
  const std::string bytes = readSampleFile("QUIRDEL.DAT");
  ASSERT_EQ(bytes.size() % kRecordBytes, 0u);
  EXPECT_GE(bytes.size() / kRecordBytes, kMinimumSayings);
  for (std::size_t offset = 0; offset < bytes.size(); offset += kRecordBytes) {
    EXPECT_EQ(bytes.substr(offset + kSayingBytes, 2), "\r\n")
        << "record " << offset / kRecordBytes + 1;
  }
}

TEST(SamplePuzzleFile, EverySayingIsPrintableAndHasALetter) {
  const std::string bytes = readSampleFile("QUIRDEL.DAT");
  for (std::size_t offset = 0; offset + kRecordBytes <= bytes.size(); offset += kRecordBytes) {
    const std::string field = bytes.substr(offset, kSayingBytes);
    const std::size_t number = offset / kRecordBytes + 1;
    for (char c : field) EXPECT_TRUE(isPrintableAscii(c)) << "record " << number;
    const std::string saying = withoutTrailingBlanks(field);
    EXPECT_FALSE(saying.empty()) << "record " << number;
    EXPECT_NE(std::find_if(saying.begin(), saying.end(), isLetter), saying.end())
        << "record " << number << ": " << saying;
  }
}

// A repeated saying would let the door draw the same puzzle twice in a row
// under another record number.
TEST(SamplePuzzleFile, NoSayingOccursTwiceIgnoringCase) {
  const std::string bytes = readSampleFile("QUIRDEL.DAT");
  std::set<std::string> seen;
  for (std::size_t offset = 0; offset + kRecordBytes <= bytes.size(); offset += kRecordBytes) {
    const std::string saying = text::upperCase(withoutTrailingBlanks(bytes.substr(offset, kSayingBytes)));
    EXPECT_TRUE(seen.insert(saying).second) << "record " << offset / kRecordBytes + 1 << ": " << saying;
  }
}

TEST(SampleMessageFile, HasExactlyTheNumberedLines) {
  EXPECT_EQ(crLfLines(readSampleFile("BRONDEX.TXT")).size(), kMessageLines);
}

TEST(SampleMessageFile, OperandLinesCarryTheOperand) {
  const std::vector<std::string> lines = crLfLines(readSampleFile("BRONDEX.TXT"));
  ASSERT_EQ(lines.size(), kMessageLines);
  // Time left, missing file, BBS name, line 1's text, the caller's score.
  constexpr std::size_t kCases[] = {17, 24, 27, 28, 29};
  for (std::size_t number : kCases) {
    EXPECT_NE(lines[number - 1].find("@OPTEXT@"), std::string::npos) << "line " << number;
  }
}

// The closing screen puts lines 27 and 28 on one row when they fit in 73
// characters; the sample wording is meant to fit.
TEST(SampleMessageFile, ClosingLinesFitOneRow) {
  const std::vector<std::string> lines = crLfLines(readSampleFile("BRONDEX.TXT"));
  ASSERT_EQ(lines.size(), kMessageLines);
  EXPECT_LE(lines[26].size() + lines[27].size(), kClosingLineLimit);
}

// The error trap shows one of lines 36 to 90 next to every error number.
TEST(SampleMessageFile, EveryErrorHasADescription) {
  const std::vector<std::string> lines = crLfLines(readSampleFile("BRONDEX.TXT"));
  ASSERT_EQ(lines.size(), kMessageLines);
  for (std::size_t number = 36; number <= 90; ++number) {
    EXPECT_FALSE(lines[number - 1].empty()) << "line " << number;
  }
}

TEST(SampleDoorConfiguration, HasItsFiveLines) {
  EXPECT_GE(crLfLines(readSampleFile("QUIRDEL.CFG")).size(), 5u);
}

}  // namespace

namespace {

// The score file: 20 lines, a header of seven numbers and a text, both
// bulletin names, and twelve entry lines of ten comma-separated fields.
TEST(SampleScoreFile, HasTheTwentyLineLayout) {
  const std::vector<std::string> lines = crLfLines(readSampleFile("QUIRDEL.SCR"));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0].rfind(" 1, 1, 0, 0, 0,", 0), 0u) << lines[0];
  EXPECT_FALSE(lines[1].empty());
  EXPECT_FALSE(lines[2].empty());
  for (std::size_t entry = 7; entry < 19; ++entry) {
    EXPECT_EQ(std::count(lines[entry].begin(), lines[entry].end(), ','), 9) << lines[entry];
  }
}

}  // namespace
