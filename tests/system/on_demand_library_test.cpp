// A library mapped on demand: found whole, or refused whole with the reason
// said once on standard error.
#include "system/on_demand_library.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace sys {
namespace {

// terminfo, as the sysop's terminal takes it: mapped, or linked into a
// program linked whole.
constexpr std::array<const char*, 4> kPresent = {"setupterm", "tigetnum", "set_curterm",
                                                 "del_curterm"};
constexpr std::array<const char*, 2> kOneMissing = {"setupterm", "quirdel_no_such_function"};

TEST(OnDemandLibrary, FindsALibraryWithEverySymbol) {
  OnDemandLibrary library("libtinfo.so.6", kPresent);
  EXPECT_FALSE(library.loaded());
  ASSERT_TRUE(library.loadOrSay("no terminfo"));
  EXPECT_TRUE(library.loaded());
  // The entries are the functions they are named for: the "dumb" entry that
  // every terminfo database has is 80 columns wide.
  int error = 0;
  const auto setUpTerm = reinterpret_cast<int (*)(const char*, int, int*)>(library.entry(0));
  const auto number = reinterpret_cast<int (*)(const char*)>(library.entry(1));
  ASSERT_EQ(setUpTerm("dumb", -1, &error), 0) << error;
  EXPECT_EQ(number("cols"), 80);
  const auto setCurrent = reinterpret_cast<void* (*)(void*)>(library.entry(2));
  const auto remove = reinterpret_cast<int (*)(void*)>(library.entry(3));
  remove(setCurrent(nullptr));
}

TEST(OnDemandLibrary, RefusesAMissingLibraryOrSymbolAndSaysWhy) {
  const struct {
    const char* soname;
    const char* expectedWhy;
  } cases[] = {
      {"libquirdel-no-such-library.so.9", "libquirdel-no-such-library.so.9"},
      {"libtinfo.so.6", "libtinfo.so.6 has no quirdel_no_such_function"},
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
