#include "brondex/names.h"

#include "text/bytes.h"

namespace brondex {

std::string capitaliseWords(std::string_view name) {
  std::string result = text::lowerCase(name);
  for (std::size_t i = 0; i < result.size(); ++i) {
    if ((i == 0 || result[i - 1] == ' ') && result[i] >= 'a' && result[i] <= 'z') {
      result[i] = static_cast<char>(result[i] - 'a' + 'A');
    }
  }
  return result;
}

}  // namespace brondex
