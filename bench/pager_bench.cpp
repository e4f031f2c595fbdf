// The text-file pager on a file that fills its whole line table (16384
// lines): the file read, its lines indexed and the first page drawn, then Q.
// A file of one page gives the part that does not grow with the file, and
// the indexing alone is timed through the pager's indexing observer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_door.h"
#include "brondex/pager.h"

namespace bench {
namespace {

using scripted::Side;

constexpr int kFullTableLines = 16384;
constexpr int kOnePageLines = 23;
constexpr benchmark::IterationCount kPagesPerMachine = 256;

// Lines of help-file length with CR LF, some with the colour codes and the
// centring a sysop writes into a help file.
std::string helpFileOf(int lines) {
  std::string bytes;
  for (int n = 1; n <= lines; ++n) {
    if (n % 8 == 1) {
      bytes += "@CENTER@@X0FHow to play, part " + std::to_string(n / 8 + 1) + "\r\n";
    } else {
      bytes += "@X07  Line " + std::to_string(n) +
               " of the help text: name a letter, then the letter it stands for.\r\n";
    }
  }
  return bytes;
}

void BM_PagerShowFile(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  BenchDoor door;
  if (!door.startUp()) return state.SkipWithError("the door did not start");
  door.writeFile("BIG.HLP", helpFileOf(lines));
  for (auto _ : state) {
    if (state.iterations() % kPagesPerMachine == 0) {
      state.PauseTiming();
      door.freshMachine();
      state.ResumeTiming();
    }
    door.machine().type(Side::kCaller, "Q", 0);
    brondex::showFile("BIG.HLP");
  }
}
BENCHMARK(BM_PagerShowFile)
    ->Arg(kOnePageLines)
    ->Arg(kFullTableLines)
    ->Unit(benchmark::kMillisecond);

// From the first line taken into the index to the last.
void BM_PagerIndexing(benchmark::State& state) {
  BenchDoor door;
  if (!door.startUp()) return state.SkipWithError("the door did not start");
  door.writeFile("BIG.HLP", helpFileOf(kFullTableLines));
  using Clock = std::chrono::steady_clock;
  Clock::time_point first;
  Clock::time_point last;
  brondex::setIndexingObserver([&](std::int16_t linesIndexed) {
    if (linesIndexed == 1) first = Clock::now();
    if (linesIndexed == kFullTableLines) last = Clock::now();
  });
  for (auto _ : state) {
    if (state.iterations() % kPagesPerMachine == 0) door.freshMachine();
    door.machine().type(Side::kCaller, "Q", 0);
    brondex::showFile("BIG.HLP");
    state.SetIterationTime(std::chrono::duration<double>(last - first).count());
  }
}
BENCHMARK(BM_PagerIndexing)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
