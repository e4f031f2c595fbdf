// EXTRACT and fieldText: fields between delimiters, empty and missing fields,
// and the invalid requests that leave start alone.
#include "text/extract.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

struct ExtractCase {
  const char* text;
  const char* delimiter;
  int field;
  int start;
  int length;
};

constexpr ExtractCase kExtractCases[] = {
    {"a,b,,d", ",", 1, 1, 1},
    {"a,b,,d", ",", 2, 3, 1},
    {"a,b,,d", ",", 3, 5, 0},   // empty field between two delimiters
    {"a,b,,d", ",", 4, 6, 1},   // last field runs to the end
    {"a,b,,d", ",", 5, 6, 0},   // does not exist
    {"", ",", 1, 1, 0},
    {"", ",", 2, 1, 0},
    {"abc,", ",", 2, 5, 0},     // empty field after a trailing delimiter
    {"abc,", ",", 3, 5, 0},
    {",abc", ",", 1, 1, 0},
    {"one<>two<>three", "<>", 2, 6, 3},
    {"one<>two<>three", "<>", 3, 11, 5},
    {"a<b<>c", "<>", 1, 1, 3},  // a part of the delimiter does not split
    {"ABC", "b", 1, 1, 3},      // delimiters match case
};

TEST(ExtractTest, Cases) {
  for (const auto& c : kExtractCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.delimiter + " field " + std::to_string(c.field));
    int start = 99;
    int length = 99;
    EXTRACT(c.text, c.delimiter, c.field, start, length);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(length, c.length);
  }
}

struct InvalidCase {
  const char* delimiter;
  int field;
};

constexpr InvalidCase kInvalidCases[] = {{"", 1}, {",", 0}, {",", -1}};

TEST(ExtractTest, InvalidRequestSetsLengthMinusOneAndKeepsStart) {
  for (const auto& c : kInvalidCases) {
    SCOPED_TRACE(std::string("delimiter '") + c.delimiter + "' field " + std::to_string(c.field));
    int start = 42;
    int length = 7;
    EXTRACT("a,b", c.delimiter, c.field, start, length);
    EXPECT_EQ(start, 42);
    EXPECT_EQ(length, -1);
  }
}

struct FieldCase {
  const char* text;
  const char* delimiter;
  int field;
  const char* expected;
};

constexpr FieldCase kFieldCases[] = {
    {"a,b,,d", ",", 1, "a"},
    {"a,b,,d", ",", 2, "b"},
    {"a,b,,d", ",", 3, ""},
    {"a,b,,d", ",", 4, "d"},
    {"a,b,,d", ",", 5, ""},
    {"JOHN DOE,1230,03-14-1994", ",", 2, "1230"},
    {"JOHN DOE,1230,03-14-1994", ",", 3, "03-14-1994"},
    {"x::y::", "::", 2, "y"},
};

TEST(FieldTextTest, Cases) {
  for (const auto& c : kFieldCases) {
    SCOPED_TRACE(std::string(c.text) + " field " + std::to_string(c.field));
    EXPECT_EQ(fieldText(c.text, c.delimiter, c.field), c.expected);
  }
}

TEST(FieldTextTest, InvalidRequestGivesEmptyText) {
  EXPECT_EQ(fieldText("a,b", "", 1), "");
  EXPECT_EQ(fieldText("a,b", ",", 0), "");
}

}  // namespace
}  // namespace text
