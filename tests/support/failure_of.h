// The failure an operation raised, for tests that expect one: its error and
// location numbers, or nothing when the operation returned.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <utility>

#include "system/failure.h"

namespace scripted {

struct Raised {
  std::int16_t errorNumber = 0;
  std::int32_t location = 0;

  friend bool operator==(const Raised&, const Raised&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Raised& raised) {
    return out << "error " << raised.errorNumber << " at location " << raised.location;
  }
};

template <typename Operation>
std::optional<Raised> failureOf(Operation&& operation) {
  try {
    operation();
  } catch (const sys::Failure& failure) {
    return Raised{failure.errorNumber(), failure.location()};
  }
  return std::nullopt;
}

// The error number alone; 0 when the operation returned.
template <typename Operation>
std::int16_t errorOf(Operation&& operation) {
  const std::optional<Raised> raised = failureOf(std::forward<Operation>(operation));
  return raised ? raised->errorNumber : std::int16_t{0};
}

}  // namespace scripted
