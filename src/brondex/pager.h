// The text-file pager, through which the door shows its help file.
#pragma once

#include <string_view>

namespace brondex {

void showFile(std::string_view fileName);
// The caller must have seen the last line before leaving.
void showFileToEnd(std::string_view fileName);

}  // namespace brondex
