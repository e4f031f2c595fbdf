// The door's uniform random source, seeded by the start-up from the time of day.
#pragma once

#include <cstdint>

namespace brondex {

void seedRandom(std::uint32_t seed);
// r with 0 <= r < 1.
double randomUnit();

}  // namespace brondex
