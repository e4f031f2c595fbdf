#include "system/failure.h"

#include <exception>

namespace sys {
namespace {
std::int32_t markedLocation = 0;
}

void markLocation(std::int32_t location) noexcept { markedLocation = location; }

std::int32_t currentLocation() noexcept { return markedLocation; }

void raise(std::int16_t errorNumber) { throw Failure(errorNumber, markedLocation); }

AtLocation::AtLocation(std::int32_t location) noexcept
    : previous_(markedLocation), failuresInFlight_(std::uncaught_exceptions()) {
  markedLocation = location;
}

AtLocation::~AtLocation() {
  if (std::uncaught_exceptions() == failuresInFlight_) markedLocation = previous_;
}

}  // namespace sys
