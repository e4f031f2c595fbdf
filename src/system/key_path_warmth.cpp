#include "system/key_path_warmth.h"

#include <cstddef>

// Defined by the linker script around the key path's section; weak, so that
// a program linked without it has them as null.
extern "C" {
extern const char quirdel_key_path_begin[] __attribute__((weak, visibility("hidden")));
extern const char quirdel_key_path_end[] __attribute__((weak, visibility("hidden")));
}

namespace sys {
namespace {

constexpr std::ptrdiff_t kCacheLineBytes = 64;

}  // namespace

void warmKeyPath() {
  const char* line = quirdel_key_path_begin;
  const char* const end = quirdel_key_path_end;
  if (line == nullptr || end == nullptr) return;
  for (; line < end; line += kCacheLineBytes) __builtin_prefetch(line, 0, 3);
}

}  // namespace sys
