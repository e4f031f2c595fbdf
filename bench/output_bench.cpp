// One output line, the door's hottest path: a coloured turn-screen line
// through printText to the sysop's screen model and to an ANSI caller, and
// the auto-colouring of a line on its own.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_door.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "brondex/template_codes.h"

namespace bench {
namespace {

using brondex::session;

// The scripted machine keeps every byte; a fresh one this often keeps the
// benchmark's memory flat.
constexpr benchmark::IterationCount kLinesPerMachine = 8192;

// A cipher row as the turn screen shows it: 79 columns of letters and blanks.
const std::string kCipherRow =
    "  X Q Z L R   J O   U Q P K   F Y W C B   D N   S H A M E T   V I G   O W N    ";
// The key help line, its brackets coloured as the game asks for it.
constexpr std::string_view kKeyHelp = "(?)=Help, (!)=Quit, ($)=Scores";

// Each line in a colour other than the last, so that every line carries its
// colour sequence as the turn screen's rows do.
void BM_PrintTextColouredRow(benchmark::State& state) {
  BenchDoor door;
  if (!door.startUp()) return state.SkipWithError("the door did not start");
  std::int16_t colour = 10;
  for (auto _ : state) {
    if (state.iterations() % kLinesPerMachine == 0) {
      state.PauseTiming();
      door.freshMachine();
      state.ResumeTiming();
    }
    colour = colour == 10 ? 11 : 10;
    brondex::setColor(colour, 0);
    brondex::printText(kCipherRow);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintTextColouredRow);

// The key help line as the turn screen prints it: auto-coloured brackets.
void BM_PrintTextAutoColouredKeyHelp(benchmark::State& state) {
  BenchDoor door;
  if (!door.startUp()) return state.SkipWithError("the door did not start");
  for (auto _ : state) {
    if (state.iterations() % kLinesPerMachine == 0) {
      state.PauseTiming();
      door.freshMachine();
      state.ResumeTiming();
    }
    session.autoColourOnce = 1;
    session.autoColourOther = "0E";
    brondex::setColor(11, 0);
    brondex::printText(kKeyHelp);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintTextAutoColouredKeyHelp);

struct AutoColourCase {
  const char* name;
  std::string_view line;
};

constexpr AutoColourCase kAutoColourCases[] = {
    {"key_help", kKeyHelp},
    {"move_prompt", "(60 min. left) Replace which letter: "},
    {"no_brackets", "Nice going... you got one!"},
};

void BM_AutoColourText(benchmark::State& state) {
  const AutoColourCase& c = kAutoColourCases[state.range(0)];
  state.SetLabel(c.name);
  BenchDoor door;
  if (!door.startUp()) return state.SkipWithError("the door did not start");
  std::string line;
  for (auto _ : state) {
    line.assign(c.line);
    session.autoColourOther = "0E";
    brondex::autoColourText(line);
    benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(BM_AutoColourText)->DenseRange(0, std::size(kAutoColourCases) - 1);

}  // namespace
}  // namespace bench
