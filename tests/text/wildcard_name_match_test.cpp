// wildcardNameMatch: 8.3 layout of both names, "?" and "*" in the pattern.
#include "text/wildcard_name_match.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

constexpr MatchCase kCases[] = {
    {"*.DAT", "GAME0000.DAT", true},
    {"*.DAT", "GAME0000.DEF", false},
    {"DORINFO?.DEF", "DORINFO1.DEF", true},
    {"DORINFO?.DEF", "dorinfo1.def", false},   // case matters
    {"DORINFO?.DEF", "DORINFO.DEF", false},    // "?" needs a character
    {"DORINFO?.DEF", "DORINFO1", false},
    {"JUMPER??.DAT", "JUMPER12.DAT", true},
    {"JUMPER??.DAT", "JUMPER12XY.DAT", true},  // name cut to 8 bytes
    {"JUMPER??.DAT", "JUMPER1.DAT", false},
    {"DOOR.SYS", "DOOR.SYS", true},
    {"DOOR.SYS", "DOOR.SY", false},
    {"DOOR.SYS", "DOOR.SYSX", true},           // extension cut to 3 bytes
    {"DOOR.SYS", "DOORS.SYS", false},
    {"GA*.DAT", "GAME.DAT", true},
    {"GA*.DAT", "GXME.DAT", false},
    {"G*E.DAT", "GOAT.DAT", true},             // what follows "*" in its field is ignored
    {"*", "GAME", true},
    {"*", "GAME.DAT", false},                  // "*" covers only the name field
    {"*.*", "GAME", true},
    {"*.*", "A.B", true},
    {".DAT", "ANYNAME.DAT", true},             // a leading dot stands for any name
    {"?.DAT", "A.DAT", true},
    {"?.DAT", "AB.DAT", false},
    {"A.DAT", "?.DAT", false},                 // wildcards in the name are plain bytes
    {"GAME.DAT", "*.DAT", false},
    {"", "", true},
    {"?", "", false},
};

TEST(WildcardNameMatchTest, Cases) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " against " + c.name);
    EXPECT_EQ(wildcardNameMatch(c.pattern, c.name), c.matches ? -1 : 0);
  }
}

}  // namespace
}  // namespace text
