// A library mapped on demand: found whole, or refused whole with the reason
// said once on standard error.
#include "system/on_demand_library.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace sys {
namespace {

constexpr std::array<const char*, 2> kPresent = {"getpid", "strlen"};
constexpr std::array<const char*, 2> kOneMissing = {"getpid", "quirdel_no_such_function"};

TEST(OnDemandLibrary, MapsALibraryWithEverySymbol) {
  OnDemandLibrary library("libc.so.6", kPresent);
  EXPECT_FALSE(library.loaded());
  ASSERT_TRUE(library.loadOrSay("no libc"));
  EXPECT_TRUE(library.loaded());
  EXPECT_NE(library.entry(0), nullptr);
  EXPECT_NE(library.entry(1), nullptr);
}

TEST(OnDemandLibrary, RefusesAMissingLibraryOrSymbolAndSaysWhy) {
  const struct {
    const char* soname;
    const char* expectedWhy;
  } cases[] = {
      {"libquirdel-no-such-library.so.9", "libquirdel-no-such-library.so.9"},
      {"libc.so.6", "libc.so.6 has no quirdel_no_such_function"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soname);
    OnDemandLibrary library(c.soname, kOneMissing);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(library.loadOrSay("no test library"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(library.loaded());
    EXPECT_NE(library.failure().find(c.expectedWhy), std::string::npos) << library.failure();
    EXPECT_EQ(said, "no test library: " + library.failure() + "\n");
  }
}

}  // namespace
}  // namespace sys
