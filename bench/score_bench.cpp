// The score keeper's part of recording a finished puzzle, storeResult, the
// path recordGame takes before its messages: the lock, the score file
// read again, the caller's result merged, the score file and both bulletins
// written (each atomically, through the disk). Every iteration starts from
// the sample's score file, and its wall time is what a caller waits.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench_door.h"
#include "brondex/session.h"
#include "brondexh/score_keeper.h"
#include "brondexh/score_state.h"

namespace bench {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void BM_StoreResult(benchmark::State& state) {
  BenchDoor door;
  if (!door.startUp()) return state.SkipWithError("the door did not start");
  const std::string sampleScores = readFile(door.directory() / "QUIRDEL.SCR");
  for (auto _ : state) {
    state.PauseTiming();
    door.writeFile("QUIRDEL.SCR", sampleScores);
    brondex::session.gameScore = 1234;
    brondexh::scoreKeeper.standing.gamesPlayed = 1;
    state.ResumeTiming();
    benchmark::DoNotOptimize(brondexh::storeResult(brondexh::scoreKeeper.standing));
  }
  if (readFile(door.directory() / "QUIRDEL.SCR").find("1234,JOHN SMITH") == std::string::npos) {
    state.SkipWithError("the caller's result is not in the score file");
  }
}
BENCHMARK(BM_StoreResult)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
