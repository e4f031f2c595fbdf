// EXTRACT and fieldText: fields of a text between occurrences of a delimiter
// (which may be longer than one byte); field 1 starts at position 1.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Sets start and length of the field (1-based). An empty delimiter or a
// field number below 1 sets length to -1 and leaves start alone; a field
// that does not exist has length 0.
void EXTRACT(std::string_view text, std::string_view delimiter, int fieldNumber, int& start,
             int& length);

// The field's text; empty for a field that does not exist.
std::string fieldText(std::string_view text, std::string_view delimiter, int fieldNumber);

}  // namespace text
