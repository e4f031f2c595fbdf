// The text-file pager, through which the door shows its help file: 23 lines
// a page with a status line below, moved through with single keys, each line
// shown with its template codes applied.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace brondex {

void showFile(std::string_view fileName);
// The caller must have seen the last line before leaving.
void showFileToEnd(std::string_view fileName);

// One page row made from a line of the file: its codes applied, cut or
// padded to 80 columns as they will show (more bytes when it holds colour
// codes). Exposed for the fuzz targets.
std::string pageRow(std::string_view fileLine);

// Runs after each line the pager's index takes in, with the number of lines
// indexed so far. Reading costs no time on the scripted machine, so a test
// lets the clock run here as a slow disk would; the door sets none.
using IndexingObserver = std::function<void(std::int16_t linesIndexed)>;
void setIndexingObserver(IndexingObserver observer);

}  // namespace brondex
