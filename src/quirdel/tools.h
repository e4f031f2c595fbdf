// The sysop's tools: `quirdel --check CONFIG [WORDS...]` and friends.
#pragma once

#include <string>
#include <vector>

namespace quirdel {

// Runs the tool named by the first argument; returns the exit code.
int runTool(const std::vector<std::string>& arguments);

}  // namespace quirdel
