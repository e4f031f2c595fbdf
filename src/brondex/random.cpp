#include "brondex/random.h"

#include <cmath>

#include "brondex/call_state.h"

namespace brondex {

// A seed below 2^32 gives the sequence it always gave.
void seedRandom(std::uint64_t seed) { callState.random.seed(seed); }

// The top 53 bits as a fraction: never 1.0, unlike some library distributions.
double randomUnit() { return std::ldexp(static_cast<double>(callState.random() >> 11), -53); }

}  // namespace brondex
