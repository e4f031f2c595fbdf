#include "brondex/random.h"

#include "brondex/call_state.h"

namespace brondex {

// A seed below 2^32 gives the sequence it always gave.
void seedRandom(std::uint64_t seed) { callState.random.seed(seed); }

// The top 53 bits as a fraction: never 1.0, unlike some library distributions.
// A 53-bit whole number times 2^-53 is exact.
double randomUnit() { return static_cast<double>(callState.random() >> 11) * 0x1p-53; }

}  // namespace brondex
