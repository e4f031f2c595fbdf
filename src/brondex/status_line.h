// The status line on row 25 of the sysop's screen: the caller's name, the
// program's title and version, and the whole minutes left at the right edge.
// The caller never receives it.
#pragma once

namespace brondex {

void drawStatusLine();

}  // namespace brondex
