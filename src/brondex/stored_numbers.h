// Numbers read from text and stored into the record's integer fields: the
// nearest integer, halves to even; a value outside the field's range is an
// overflow (error 6), as it was for the door's original runtime.
#pragma once

#include <cstdint>
#include <string_view>

namespace brondex {

std::int16_t storeInt16(double value);
std::int32_t storeInt32(double value);

// The numeric value of a text, stored.
std::int16_t int16Value(std::string_view text);
std::int32_t int32Value(std::string_view text);

}  // namespace brondex
