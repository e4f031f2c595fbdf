// A fixed table indexed from 1, as the door's records number their tables.
// An index outside 1..N is a failure of the program, not of the caller, so it
// raises error 9 (index out of range) through the error trap.
#pragma once

#include <array>
#include <cstddef>

#include "system/failure.h"

namespace brondex {

template <typename T, int N>
class OneBased {
 public:
  T& operator[](int index) { return slots_[checked(index)]; }
  const T& operator[](int index) const { return slots_[checked(index)]; }
  static constexpr int size() { return N; }
  void fill(const T& value) { slots_.fill(value); }

 private:
  static std::size_t checked(int index) {
    if (index < 1 || index > N) sys::raiseFailure(sys::kErrorIndexOutOfRange);
    return static_cast<std::size_t>(index - 1);
  }
  std::array<T, N> slots_{};
};

}  // namespace brondex
