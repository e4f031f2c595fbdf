/*
 * Checks what a failure carries, and that the marked location outlasts a scope left by an
 * exception but is put back when a scope ends normally.
 */
#include "system/failure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FailureTest, WhatNamesTheErrorAndTheLocation) {
  EXPECT_STREQ(sys::Failure(53, 60100).what(), "door failure: error 53 at location 60100");
  const sys::Failure withDetail(70, 60100, "cannot open /dev/ttyS0 (COM1): Permission denied");
  EXPECT_STREQ(withDetail.what(), "door failure: error 70 at location 60100");
  EXPECT_EQ(withDetail.detail(), "cannot open /dev/ttyS0 (COM1): Permission denied");
}

TEST(FailureTest, RaisedAtTheMarkedLocationWhichStaysWhileItUnwinds) {
  sys::markLocation(100);
  try {
    const sys::AtLocation here(60500);
    // The detail is cut to 240 bytes, so 300 go in to pass that limit.
    sys::raiseFailure(sys::kErrorFileNotFound, std::string(300, 'x'));
  } catch (const sys::Failure& failure) {
    EXPECT_EQ(failure.errorNumber(), 53);
    EXPECT_EQ(failure.location(), 60500);
    EXPECT_EQ(failure.detail().size(), 240u);
    // `here` is already destroyed when the handler runs, yet the mark has not gone back to 100.
    EXPECT_EQ(sys::currentLocation(), 60500);
  }
  {
    const sys::AtLocation here(60600);
  }
  EXPECT_EQ(sys::currentLocation(), 60500);
  // The mark outlives the test, so it is cleared for whatever runs next.
  sys::markLocation(0);
}

}  // namespace
