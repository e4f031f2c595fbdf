#include "system/way_out_warmth.h"

namespace sys {
namespace {

struct Rehearsal {};

// Out of line, so that the compiler keeps a real throw and a real catch.
[[gnu::noinline]] void rehearse() { throw Rehearsal{}; }

bool warmed = false;

}  // namespace

void warmWayOut() {
  if (warmed) return;
  warmed = true;
  try {
    rehearse();
  } catch (const Rehearsal&) {
  }
}

}  // namespace sys
