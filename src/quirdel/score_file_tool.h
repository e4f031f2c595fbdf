// A fresh score file (QUIRDEL.SCR) for a new installation: the 20 lines the
// door reads, ended by CR LF. One entry per player, an empty list, both
// bulletins, the list texts of the shipped sample and twelve placeholder
// entries that any real score outranks.
#pragma once

#include <string>

#include "quirdel/tools.h"

namespace quirdel {

// The whole file, byte for byte.
std::string freshScoreFile();

// quirdel --new-score-file OUT: never replaces a file that is there, also
// one whose name differs from OUT only in case, since the door would take
// that file for OUT.
ToolReport newScoreFile(const std::string& out);

}  // namespace quirdel
