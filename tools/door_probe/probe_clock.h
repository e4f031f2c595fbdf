// Time for the door probe: CLOCK_MONOTONIC, which no clock adjustment moves,
// in nanoseconds, and the sleeps the probe takes between a caller's keys.
#pragma once

#include <cstdint>

namespace probe {

std::int64_t monotonicNanos();
void sleepMillis(double milliseconds);

inline double nanosToMillis(std::int64_t nanos) { return static_cast<double>(nanos) / 1e6; }

}  // namespace probe
