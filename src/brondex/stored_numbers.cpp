#include "brondex/stored_numbers.h"

#include <limits>

#include "system/failure.h"
#include "text/numbers.h"

namespace brondex {
namespace {

template <typename Integer>
Integer store(double value) {
  const double rounded = text::roundHalfEven(value);
  if (!(rounded >= std::numeric_limits<Integer>::min() &&
        rounded <= std::numeric_limits<Integer>::max())) {
    sys::raiseFailure(sys::kErrorOverflow);
  }
  return static_cast<Integer>(rounded);
}

}  // namespace

std::int16_t storeInt16(double value) { return store<std::int16_t>(value); }
std::int32_t storeInt32(double value) { return store<std::int32_t>(value); }
std::int16_t int16Value(std::string_view text) { return storeInt16(text::numericValue(text)); }
std::int32_t int32Value(std::string_view text) { return storeInt32(text::numericValue(text)); }

}  // namespace brondex
