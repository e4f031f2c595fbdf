// The game's drawing of the whole turn screen, as the caller and the sysop
// get it. The game runs on the scripted machine, and at its move prompt the
// caller keeps pressing Enter alone, which the game answers by drawing the
// turn screen again: one iteration is one Enter, one full redraw and the
// move prompt.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "bench_door.h"
#include "brondex/door_ended.h"
#include "quirdel/game.h"

namespace bench {
namespace {

using scripted::Side;

// The scripted machine keeps every byte of every redraw, so the count is
// fixed to keep the benchmark's memory small.
constexpr benchmark::IterationCount kRedraws = 4000;

void BM_TurnScreenRedraw(benchmark::State& state) {
  BenchDoor door;
  scripted::ScriptedMachine& machine = door.machine();
  std::size_t redrawBytes = 0;
  std::size_t sentBefore = 0;
  bool finished = false;
  // Each Enter at the move prompt is chosen when it is due, that is once the
  // screen and the prompt stand: the timing runs from one to the next.
  std::function<std::string()> nextKey = [&]() -> std::string {
    redrawBytes = machine.sent().size() - sentBefore;
    sentBefore = machine.sent().size();
    if (state.KeepRunning()) {
      machine.typeChosen(Side::kCaller, nextKey, 0);
      return "\r";
    }
    finished = true;
    machine.type(Side::kCaller, "Y\r", 0);
    return "!";
  };
  machine.type(Side::kCaller, "N\r", 0);
  machine.typeChosen(Side::kCaller, nextKey, 0);
  try {
    quirdel::runGame();
  } catch (const brondex::DoorEnded&) {
  }
  if (!finished) return state.SkipWithError("the game ended before the benchmark did");
  state.counters["bytes_per_redraw"] = static_cast<double>(redrawBytes);
}
BENCHMARK(BM_TurnScreenRedraw)->Iterations(kRedraws)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
