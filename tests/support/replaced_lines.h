// A file of lines with some of them replaced, as a sysop's edit or a BBS's
// odd field would leave it, for tests that vary one fixture line at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "text/lines.h"

namespace scripted {

// The lines of `bytes`, the numbered ones (1-based) replaced, each ended by
// CR LF as DOS writes them.
inline std::string withLinesReplaced(std::string_view bytes,
                                     const std::map<std::size_t, std::string>& replaced) {
  std::vector<std::string> lines = text::splitLines(bytes);
  for (const auto& [number, line] : replaced) {
    if (number < 1 || number > lines.size()) {
      ADD_FAILURE() << "the file has no line " << number;
      continue;
    }
    lines[number - 1] = line;
  }
  std::string changed;
  for (const std::string& line : lines) changed.append(line).append("\r\n");
  return changed;
}

}  // namespace scripted
