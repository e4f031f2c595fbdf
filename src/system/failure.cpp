#include "system/failure.h"

#include <cstdio>
#include <exception>

namespace sys {
namespace {
std::int32_t markedLocation = 0;
}

void markLocation(std::int32_t location) noexcept { markedLocation = location; }

std::int32_t currentLocation() noexcept { return markedLocation; }

Failure::Failure(std::int16_t errorNumber, std::int32_t location, std::string_view detail) noexcept
    : errorNumber_(errorNumber), location_(location) {
  detailSize_ = detail.size() < kDetailBytes ? detail.size() : kDetailBytes;
  detail.copy(detail_, detailSize_);
  std::snprintf(what_, kWhatBytes, "door failure: error %d at location %ld",
                static_cast<int>(errorNumber), static_cast<long>(location));
}

void raiseFailure(std::int16_t errorNumber) { throw Failure(errorNumber, markedLocation); }

void raiseFailure(std::int16_t errorNumber, std::string_view detail) {
  throw Failure(errorNumber, markedLocation, detail);
}

AtLocation::AtLocation(std::int32_t location) noexcept
    : previous_(markedLocation), failuresInFlight_(std::uncaught_exceptions()) {
  markedLocation = location;
}

AtLocation::~AtLocation() {
  if (std::uncaught_exceptions() == failuresInFlight_) markedLocation = previous_;
}

}  // namespace sys
