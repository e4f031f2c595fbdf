#include "system/failure.h"

namespace sys {
namespace {
std::int32_t markedLocation = 0;
}

void markLocation(std::int32_t location) noexcept { markedLocation = location; }

std::int32_t currentLocation() noexcept { return markedLocation; }

void raise(std::int16_t errorNumber) { throw Failure(errorNumber, markedLocation); }

}  // namespace sys
