// Each drop-file reader on a file of its format: the file found, read and
// taken into the session record, as the start-up does once per call.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_door.h"
#include "brondex/drop_files.h"
#include "brondex/session.h"

namespace bench {
namespace {

using brondex::session;

struct DropCase {
  const char* dropName;  // the name the BBS writes it under, which picks the format
  const char* fixture;   // under tests/data/drop_files/; none: kDoor32Sys below
};

// DOOR32.SYS as a BBS writes it for a caller on serial port 1.
constexpr std::string_view kDoor32Sys =
    "1\r\n1\r\n38400\r\nThe Sample BBS\r\n1\r\nJohn Smith\r\njohn\r\n10\r\n60\r\n1\r\n3\r\n";

constexpr DropCase kCases[] = {
    {"DOOR.SYS", "door_sys-com2-node3-ansi.txt"},
    {"DOOR32.SYS", nullptr},
    {"PCBOARD.SYS", "pcboard_sys-node3-90_minutes.bin"},
    {"AUNTIE.SYS", "pcboard_sys-node3-90_minutes.bin"},
    {"CALLINFO.BBS", "callinfo_bbs-code3-9600.txt"},
    {"SFDOORS.DAT", "sfdoors_dat-2400-node2.txt"},
    {"USERINFO.DAT", "userinfo_dat-9600.txt"},
    {"TRIBBS.SYS", "tribbs_sys-node5-com2.txt"},
    {"CHAIN.TXT", "chain_txt-remote.txt"},
    {"DORINFO1.DEF", "dorinfo_def-com1-john_smith.txt"},
    {"JUMPER00.DAT", "jumper_dat-com1-ansi.txt"},
};

void BM_ReadDropFile(benchmark::State& state) {
  const DropCase& c = kCases[state.range(0)];
  state.SetLabel(c.dropName);
  BenchDoor door;
  if (!door.startUp()) return state.SkipWithError("the door did not start");
  const std::filesystem::path installed = door.directory() / c.dropName;
  if (c.fixture == nullptr) {
    door.writeFile(c.dropName, kDoor32Sys);
  } else {
    std::filesystem::copy_file(testData("drop_files") / c.fixture, installed,
                               std::filesystem::copy_options::overwrite_existing);
  }
  session.dropFilePath = installed.string();
  for (auto _ : state) {
    session.callerName.clear();
    brondex::readDropFile();
  }
  if (session.callerName.empty()) state.SkipWithError("the reader found no caller's name");
}
BENCHMARK(BM_ReadDropFile)->DenseRange(0, std::size(kCases) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
